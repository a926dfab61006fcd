/*
 * Carries a type, a text and details as a plain value that can be copied into queues and read by
 * property name from QML. As a gadget it has no change signals, so its holder has to announce a
 * new message.
 */
#pragma once

#include <Core/Constants.h>

#include <QMetaType>
#include <QString>

// One message for the user. Two messages are equal when their texts are,
// whatever their type and details.
class SORVAN_CORE_EXPORT UserMessage
{
    Q_GADGET
    Q_PROPERTY(Constants::UserMessageType type READ type WRITE setType)
    Q_PROPERTY(QString message READ message WRITE setMessage)
    Q_PROPERTY(QString details READ details WRITE setDetails)

public:
    UserMessage() = default;
    UserMessage(Constants::UserMessageType type, const QString& message, const QString& details);

    Constants::UserMessageType type() const { return m_type; }
    void setType(Constants::UserMessageType type) { m_type = type; }
    const QString& message() const { return m_message; }
    void setMessage(const QString& message) { m_message = message; }
    const QString& details() const { return m_details; }
    void setDetails(const QString& details) { m_details = details; }

    // CoreView's queue finds duplicates with this, so an Error and an Info with the same text
    // count as one message.
    bool operator==(const UserMessage& other) const { return m_message == other.m_message; }
    bool operator!=(const UserMessage& other) const { return !(*this == other); }

private:
    Constants::UserMessageType m_type = Constants::Info;
    QString m_message;
    QString m_details;
};

Q_DECLARE_METATYPE(UserMessage)
