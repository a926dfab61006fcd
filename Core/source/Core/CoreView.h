#pragma once

#include <Core/CoreUserSettings.h>
#include <Core/UserMessage.h>

#include <QList>
#include <QMutex>
#include <QObject>

class ICoreConfiguration;
class QThread;

// The queue of messages for the user that the host's main window shows one
// at a time, published to QML as coreView. A message whose text is already
// queued is dropped. Errors and warnings go ahead of the information
// messages still queued, also of the one shown, which waits behind them: a
// refusal must not hide behind a notice. A message leaves only when the
// user closes it.
class SORVAN_CORE_EXPORT CoreView : public QObject
{
    Q_OBJECT
    Q_PROPERTY(CoreUserSettings* userSettings READ userSettings CONSTANT)
    Q_PROPERTY(UserMessage userMessage READ userMessage NOTIFY userMessageChanged)

public:
    explicit CoreView(ICoreConfiguration* configuration, QObject* parent = nullptr);
    ~CoreView() override;

    CoreUserSettings* userSettings() const;
    // The head of the queue; an empty message of type Error when none is queued.
    UserMessage userMessage() const;

    Q_INVOKABLE void enqueueUserMessage(Constants::UserMessageType type, QString msg, QString details);
    Q_INVOKABLE void dequeueUserMessage();

    // From now on the messages enqueued on this thread are kept aside, not
    // queued, until endCollecting hands them back in their order: the caller
    // shows them or one message in their place. Collections may overlap; a
    // message goes to the newest one open.
    int beginCollecting();
    QList<UserMessage> endCollecting(int collection);

signals:
    void userMessageChanged();

private:
    ICoreConfiguration* m_configuration;
    QList<UserMessage> m_queue;
    struct Collection
    {
        int id;
        QThread* thread;
        QList<UserMessage> messages;
    };
    QList<Collection> m_collections;
    int m_nextCollection = 0;
    mutable QMutex m_mutex;
};
