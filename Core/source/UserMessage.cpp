/*
 * Builds a message by storing its type, text and details unchanged.
 */
#include <Core/UserMessage.h>

UserMessage::UserMessage(Constants::UserMessageType type, const QString& message, const QString& details)
    : m_type(type), m_message(message), m_details(details)
{
}
