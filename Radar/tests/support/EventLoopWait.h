#pragma once
// Waiting for what other threads or queued events bring about.

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>

#include <functional>

namespace RadarTest
{
// Processes events until condition holds; false once timeoutMs passed, a
// bound that only keeps a fault from hanging the test.
inline bool waitFor(const std::function<bool()>& condition, int timeoutMs = 30000)
{
    QElapsedTimer timer;
    timer.start();
    while (!condition())
    {
        if (timer.elapsed() > timeoutMs)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        QThread::msleep(2);
    }
    return true;
}
} // namespace RadarTest
