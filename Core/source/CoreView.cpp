#include <Core/CoreView.h>

#include <Core/CoreMetaTypes.h>
#include <Core/ICoreConfiguration.h>

#include <QMutexLocker>
#include <QtDebug>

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
    qInfo().noquote() << "Message for user:" << msg << details;
    bool wasEmpty = false;
    {
        QMutexLocker lock(&m_mutex);
        wasEmpty = m_queue.isEmpty();
        UserMessage message(type, msg, details);
        if (!m_queue.contains(message))
            m_queue.append(std::move(message));
    }
    if (wasEmpty)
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
