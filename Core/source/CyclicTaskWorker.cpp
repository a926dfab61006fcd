#include <Core/CyclicTaskWorker.h>

#include <QThread>
#include <QtDebug>

#include <atomic>

// What the loop needs, shared between the worker and its running thread so
// that an abandoned thread never reaches into a destroyed worker.
struct CyclicTaskWorker::Loop
{
    std::function<bool()> task;
    std::function<void()> onStart;
    std::function<void()> onFinish;
    std::atomic<bool> abandoned{false};
};

CyclicTaskWorker::CyclicTaskWorker(std::function<bool()> task, std::function<void()> onStart,
                                   std::function<void()> onFinish)
    : m_loop(std::make_shared<Loop>())
{
    m_loop->task = std::move(task);
    m_loop->onStart = std::move(onStart);
    m_loop->onFinish = std::move(onFinish);
}

CyclicTaskWorker::~CyclicTaskWorker()
{
    stop();
    std::atomic_store(&m_loop, std::shared_ptr<Loop>());
}

bool CyclicTaskWorker::isRunning()
{
    return m_thread && m_thread->isRunning();
}

void CyclicTaskWorker::start()
{
    if (m_thread)
    {
        qWarning() << "CyclicTaskWorker: already started; a new run needs a new worker";
        return;
    }
    m_thread = new QThread();
    moveToThread(m_thread);
    // The loop runs from the thread's started signal with its own reference
    // to the functions and the thread as receiver, so an abandoned run never
    // depends on this object, which its owner may destroy meanwhile.
    QObject::connect(
        m_thread, &QThread::started, m_thread, [loop = m_loop] { runLoop(loop); }, Qt::DirectConnection);
    m_thread->start(QThread::TimeCriticalPriority);
}

void CyclicTaskWorker::stop()
{
    if (!m_thread)
        return;
    QThread* thread = m_thread;
    m_thread = nullptr;
    if (thread->isRunning())
    {
        thread->requestInterruption();
        thread->quit();
        if (!thread->wait(static_cast<unsigned long>(m_stopTimeoutMs)))
        {
            qWarning() << "CyclicTaskWorker: the task did not return within" << m_stopTimeoutMs
                       << "ms; its thread is left to end on its own and the loop is abandoned";
            if (const auto loop = std::atomic_load(&m_loop))
                loop->abandoned = true;
            // The thread object belongs to this (the owner's) thread, so the
            // owner's event loop deletes it once the thread has ended.
            QObject::connect(thread, &QThread::finished, thread, &QObject::deleteLater);
            if (thread->isFinished())
                thread->deleteLater();
            return;
        }
    }
    delete thread;
}

void CyclicTaskWorker::setStopTimeoutMs(int milliseconds)
{
    m_stopTimeoutMs = milliseconds < 0 ? 0 : milliseconds;
}

void CyclicTaskWorker::doWork()
{
    runLoop(std::atomic_load(&m_loop));
}

void CyclicTaskWorker::runLoop(const std::shared_ptr<Loop>& loop)
{
    if (!loop || !loop->task)
        return;
    QThread* const thread = QThread::currentThread();
    if (loop->onStart)
        loop->onStart();
    const std::function<bool()>& task = loop->task;
    while (!thread->isInterruptionRequested() && task())
    {
    }
    if (loop->onFinish && !loop->abandoned)
        loop->onFinish();
}
