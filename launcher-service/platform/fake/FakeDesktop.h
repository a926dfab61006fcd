#pragma once

#include "launcher_platform/Tray.h"

#include <atomic>
#include <condition_variable>
#include <filesystem>
#include <mutex>
#include <vector>

namespace launcher::platform
{

class ClickWorker;

// Recording tray for black-box tests. It writes what a desktop would show to
// <folder>/tray.json and turns each appearance of the file <folder>/click
// into one click of the menu item.
class FakeTray : public Tray
{
public:
    explicit FakeTray(std::filesystem::path folder);
    ~FakeTray() override;

    void setIcon(const Icon& icon) override;
    void setTooltip(const std::string& tooltip) override;
    void addMenuItem(const std::string& title, const std::string& tooltip,
                     std::function<void()> onClick) override;
    void run(std::function<void()> onReady, std::function<void()> onExit) override;
    void quit() override;

private:
    void publish();

    std::filesystem::path folder_;
    std::mutex mutex_;
    std::condition_variable quit_;
    bool quitRequested_ = false;
    bool running_ = false;
    int iconImages_ = 0;
    std::string tooltip_;
    struct Item
    {
        std::string title;
        std::string tooltip;
    };
    std::vector<Item> items_;
    std::function<void()> onClick_;
};

// Recording message box: each question is appended to <folder>/prompts.jsonl
// with the answer, taken from the first line of <folder>/answers.txt
// ("yes" or "no"; No when there is none).
class FakeMessageBox : public MessageBox
{
public:
    explicit FakeMessageBox(std::filesystem::path folder) : folder_(std::move(folder)) {}
    bool askYesNo(const std::string& title, const std::string& text) override;

private:
    std::filesystem::path folder_;
    std::mutex mutex_;
};

} // namespace launcher::platform
