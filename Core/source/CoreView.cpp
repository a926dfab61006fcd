/*
 * Queues messages for the user and shows the first one, with the other types placed ahead of Info.
 * While a thread has a collection open, its messages go there instead and reach the caller of
 * endCollecting(). One mutex guards the queue and the collections, and signals are emitted after
 * it is released.
 */
#include <Core/CoreView.h>

#include <Core/CoreMetaTypes.h>
#include <Core/ICoreConfiguration.h>

#include <QMutexLocker>
#include <QThread>
#include <QtDebug>

#include <algorithm>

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
        // The newest collection comes first, so with nested collections on one thread the
        // innermost takes the message. Duplicates are kept here, unlike in the queue.
        for (auto it = m_collections.rbegin(); it != m_collections.rend(); ++it)
        {
            if (it->thread != QThread::currentThread())
                continue;
            qInfo().noquote() << "Message for user, collected:" << msg << details;
            it->messages.append(std::move(message));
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
                // With Error A and Info B queued, a new Error C gets position 1, giving A, C, B.
                // Without an Info, the search ends at cend() and C goes last.
                position = static_cast<int>(firstInfo - m_queue.cbegin());
            }
            m_queue.insert(position, std::move(message));
            headChanged = position == 0;
        }
    }
    // The lock is released by now, because a directly connected slot may call userMessage(), which
    // takes the same mutex.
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
    // Removing the last message emits nothing; userMessage() then returns the empty message.
    if (remaining)
        emit userMessageChanged();
}

int CoreView::beginCollecting()
{
    QMutexLocker lock(&m_mutex);
    // The id identifies the collection even after others end and its position in the list shifts.
    const int id = m_nextCollection++;
    m_collections.append({id, QThread::currentThread(), {}});
    return id;
}

QList<UserMessage> CoreView::endCollecting(int collection)
{
    QMutexLocker lock(&m_mutex);
    for (int i = 0; i < m_collections.size(); ++i)
    {
        if (m_collections[i].id == collection)
            return m_collections.takeAt(i).messages;
    }
    // An unknown or already ended collection gives an empty list.
    return {};
}
