#include <Core/CoreView.h>

#include <Core/CoreMetaTypes.h>
#include <Core/ICoreConfiguration.h>

#include <QMutexLocker>
#include <QThread>
#include <QtDebug>

#include <algorithm>
#include <utility>

namespace
{
const UserMessage& emptyMessage()
{
    static const UserMessage message(Constants::Error, QString(), QString());
    return message;
}
} // namespace

CoreView::CoreView(ICoreConfiguration* configuration, QObject* parent)
    : QObject(parent), m_configuration(configuration)
{
    // QML calls enqueueUserMessage with a Constants::UserMessageType, which
    // it can only pass once the type is registered.
    registerCoreMetaTypes();
}

CoreView::~CoreView() = default;

CoreUserSettings* CoreView::userSettings() const
{
    return m_configuration ? m_configuration->userSettings() : nullptr;
}

UserMessage CoreView::userMessage() const
{
    QMutexLocker lock(&m_mutex);
    return m_queue.isEmpty() ? emptyMessage() : m_queue.first();
}

void CoreView::enqueueUserMessage(Constants::UserMessageType type, QString msg, QString details)
{
    if (msg.isEmpty() && details.isEmpty())
        return;
    bool headChanged = false;
    {
        QMutexLocker lock(&m_mutex);
        UserMessage message(type, msg, details);
        if (m_collector && m_collector == QThread::currentThread())
        {
            qInfo().noquote() << "Message for user, collected:" << msg << details;
            m_collected.append(std::move(message));
            return;
        }
        qInfo().noquote() << "Message for user:" << msg << details;
        if (!m_queue.contains(message))
        {
            int position = m_queue.size();
            if (type != Constants::UserMessageType::Info)
            {
                const auto firstInfo =
                    std::find_if(m_queue.cbegin(), m_queue.cend(),
                                 [](const UserMessage& queued)
                                 { return queued.type() == Constants::UserMessageType::Info; });
                position = static_cast<int>(firstInfo - m_queue.cbegin());
            }
            m_queue.insert(position, std::move(message));
            headChanged = position == 0;
        }
    }
    if (headChanged)
        emit userMessageChanged();
}

void CoreView::dequeueUserMessage()
{
    bool remaining = false;
    {
        QMutexLocker lock(&m_mutex);
        if (m_queue.isEmpty())
            return;
        m_queue.removeFirst();
        remaining = !m_queue.isEmpty();
    }
    if (remaining)
        emit userMessageChanged();
}

QList<UserMessage> CoreView::collectUserMessages(const std::function<void()>& action)
{
    // Nested on one thread, the inner collection keeps its own messages.
    QThread* outer = nullptr;
    QList<UserMessage> outerCollected;
    {
        QMutexLocker lock(&m_mutex);
        outer = std::exchange(m_collector, QThread::currentThread());
        outerCollected.swap(m_collected);
    }
    action();
    QMutexLocker lock(&m_mutex);
    m_collector = outer;
    return std::exchange(m_collected, outerCollected);
}
