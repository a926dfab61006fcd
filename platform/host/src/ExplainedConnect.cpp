#include "ExplainedConnect.h"

#include <Core/CoreView.h>

#include <QCoreApplication>
#include <QStringList>

namespace
{
// A module reports a failed connect directly or through one queued event
// (its coordinator takes device events queued); one turn more is a margin.
constexpr int kTurnsForQueuedReports = 2;

void show(CoreView* messages, int collection, bool connected, const QString& device, const QString& context)
{
    QStringList reasons;
    if (!context.isEmpty())
        reasons.append(context);
    for (const UserMessage& message : messages->endCollecting(collection))
    {
        if (connected || message.type() == Constants::UserMessageType::Info)
            messages->enqueueUserMessage(message.type(), message.message(), message.details());
        else
            reasons.append(message.details().isEmpty()
                               ? message.message()
                               : message.message() + QStringLiteral(": ") + message.details());
    }
    if (!connected)
        messages->enqueueUserMessage(Constants::UserMessageType::Error,
                                     QCoreApplication::translate("Host", "Cannot connect to %1").arg(device),
                                     reasons.join(QLatin1Char('\n')));
}

void showAfter(int turns, CoreView* messages, int collection, bool connected, const QString& device,
               const QString& context)
{
    if (turns == 0)
    {
        show(messages, collection, connected, device, context);
        return;
    }
    // Dropped with the message queue, should it go first.
    QMetaObject::invokeMethod(
        messages, [=] { showAfter(turns - 1, messages, collection, connected, device, context); },
        Qt::QueuedConnection);
}
} // namespace

namespace ExplainedConnect
{
bool run(CoreView& messages, const QString& device, const QString& context,
         const std::function<bool()>& connect)
{
    const int collection = messages.beginCollecting();
    const bool connected = connect();
    // A connect that worked has nothing to wait for: its messages keep
    // their place among those that follow.
    showAfter(connected ? 0 : kTurnsForQueuedReports, &messages, collection, connected, device, context);
    return connected;
}
} // namespace ExplainedConnect
