#pragma once
// The chart refresh of an acquiring mode: the acquisition thread marks each
// new frame, and a timer of the GUI thread emits refresh at most once per
// refresh interval, and only when a frame came since the last one. A queued
// signal per frame would allocate its event on the acquisition thread.

#include <QObject>
#include <QTimer>

#include <atomic>

class CoreUserSettings;

class ChartRefreshTick : public QObject
{
    Q_OBJECT

public:
    // The interval is the settings' minimum refresh interval (100 ms without
    // settings), read at start; a change takes effect at once. settings, when
    // given, must outlive the tick.
    explicit ChartRefreshTick(CoreUserSettings* settings, QObject* parent = nullptr);

    // GUI thread: forgets an earlier mark and starts the timer.
    void start();
    void stop();
    // Any thread; allocates nothing.
    void markFrame() { m_newFrame.store(true, std::memory_order_release); }

signals:
    void refresh();

private:
    int intervalMs() const;
    void onTimeout();

    CoreUserSettings* m_settings;
    QTimer m_timer;
    std::atomic<bool> m_newFrame{false};
};
