#pragma once

#include "launcher_platform/Tray.h"

#include <memory>

class QApplication;
class QSystemTrayIcon;
class QMenu;

namespace launcher::platform
{

class ClickWorker;

// Tray icon of the desktop's notification area through Qt Widgets. The tray
// loop is the Qt event loop on the thread that calls run(); the application
// and its icon are made there, so a run that never serves opens no
// connection to the display.
class QtTray : public Tray
{
public:
    QtTray(int& argc, char** argv);
    ~QtTray() override;

    void setIcon(const Icon& icon) override;
    void setTooltip(const std::string& tooltip) override;
    void addMenuItem(const std::string& title, const std::string& tooltip,
                     std::function<void()> onClick) override;
    void run(std::function<void()> onReady, std::function<void()> onExit) override;
    void quit() override;

private:
    int& argc_;
    char** argv_;
    std::unique_ptr<QApplication> app_;
    std::unique_ptr<QMenu> menu_;
    std::unique_ptr<QSystemTrayIcon> icon_;
    std::unique_ptr<ClickWorker> clicks_;
};

// Yes/no question box; questions from other threads are shown on the GUI
// thread and the caller waits for the answer.
class QtMessageBox : public MessageBox
{
public:
    bool askYesNo(const std::string& title, const std::string& text) override;
};

} // namespace launcher::platform
