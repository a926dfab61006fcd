/*
 * Shows the tray icon, its menu and question boxes with Qt. run() builds the widgets and stays in
 * the event loop, while the other calls may come from the ready callback's thread and are
 * therefore posted to the GUI thread as queued calls. Posted work runs in order once the loop
 * turns, so callers return before the change is visible. Only a question waits for its result.
 */
#include "QtDesktop.h"

#include "ClickWorker.h"

#include <QAction>
#include <QApplication>
#include <QBuffer>
#include <QIcon>
#include <QImageReader>
#include <QMenu>
#include <QMessageBox>
#include <QPixmap>
#include <QSystemTrayIcon>
#include <QThread>

#include <thread>

namespace launcher::platform
{

namespace
{

// Runs fn on the GUI thread without waiting for it.
template <class F> void onGuiThread(F fn)
{
    QMetaObject::invokeMethod(qApp, std::move(fn), Qt::QueuedConnection);
}

} // namespace

// QApplication keeps a reference to argc, so the caller's argc and argv must outlive this object.
QtTray::QtTray(int& argc, char** argv) : argc_(argc), argv_(argv) {}

void QtTray::run(std::function<void()> onReady, std::function<void()> onExit)
{
    app_ = std::make_unique<QApplication>(argc_, argv_);
    // Closing a question box must not end the tray loop.
    app_->setQuitOnLastWindowClosed(false);
    menu_ = std::make_unique<QMenu>();
    menu_->setToolTipsVisible(true);
    icon_ = std::make_unique<QSystemTrayIcon>();
    icon_->setContextMenu(menu_.get());
    // The callback gets its own thread because exec() holds this one. Calls it posts before the
    // loop starts stay queued until then.
    if (onReady)
        std::thread(std::move(onReady)).detach();
    app_->exec();
    if (onExit)
        onExit();
}

QtTray::~QtTray()
{
    // The icon uses the menu without owning it, so it goes first. The application is destroyed
    // after this body, with the members, because widgets must not outlive it.
    clicks_.reset();
    icon_.reset();
    menu_.reset();
}

void QtTray::setIcon(const Icon& icon)
{
    // This constructor copies the bytes, so the lambda does not depend on the caller's icon when
    // it runs later.
    QByteArray bytes(icon.icoBytes.data(), static_cast<int>(icon.icoBytes.size()));
    onGuiThread(
        [this, bytes]
        {
            QBuffer buffer;
            buffer.setData(bytes);
            buffer.open(QIODevice::ReadOnly);
            QImageReader reader(&buffer, "ico");
            QIcon qicon;
            // An ICO file can hold several sizes. Each readable one is added so that Qt can pick
            // the best fit; an unreadable one is skipped without losing the rest.
            for (int i = 0; i < reader.imageCount(); ++i)
            {
                reader.jumpToImage(i);
                QImage image = reader.read();
                if (!image.isNull())
                    qicon.addPixmap(QPixmap::fromImage(image));
            }
            icon_->setIcon(qicon);
            // A tray icon is hidden until show(), so the first setIcon() is what makes it appear.
            icon_->show();
        });
}

void QtTray::setTooltip(const std::string& tooltip)
{
    QString text = QString::fromStdString(tooltip);
    onGuiThread([this, text] { icon_->setToolTip(text); });
}

void QtTray::addMenuItem(const std::string& title, const std::string& tooltip, std::function<void()> onClick)
{
    clicks_ = std::make_unique<ClickWorker>(std::move(onClick));
    QString qtitle = QString::fromStdString(title);
    QString qtip = QString::fromStdString(tooltip);
    onGuiThread(
        [this, qtitle, qtip]
        {
            QAction* action = menu_->addAction(qtitle);
            action->setToolTip(qtip);
            QObject::connect(action, &QAction::triggered,
                             [this]
                             {
                                 if (clicks_)
                                     clicks_->click();
                             });
        });
}

void QtTray::quit()
{
    // Queued, the request also works from other threads, and one made before exec() takes effect
    // once the loop starts.
    if (qApp)
        QMetaObject::invokeMethod(qApp, &QCoreApplication::quit, Qt::QueuedConnection);
}

bool QtMessageBox::askYesNo(const std::string& title, const std::string& text)
{
    bool yes = false;
    auto ask = [&]
    {
        auto answer =
            QMessageBox::question(nullptr, QString::fromStdString(title), QString::fromStdString(text),
                                  QMessageBox::Yes | QMessageBox::No, QMessageBox::No);
        yes = answer == QMessageBox::Yes;
    };
    // A blocking queued call to one's own thread would deadlock, so the GUI thread asks directly.
    // Other threads wait, which keeps the captured locals alive while ask runs.
    if (QThread::currentThread() == qApp->thread())
        ask();
    else
        QMetaObject::invokeMethod(qApp, ask, Qt::BlockingQueuedConnection);
    return yes;
}

} // namespace launcher::platform
