#include "ExplainedConnect.h"

#include <Core/CoreView.h>

#include <QCoreApplication>
#include <QStringList>

namespace ExplainedConnect
{
bool run(CoreView& messages, const QString& device, const QString& context,
         const std::function<bool()>& connect)
{
    bool connected = false;
    const QList<UserMessage> said = messages.collectUserMessages([&] { connected = connect(); });
    QStringList reasons;
    if (!context.isEmpty())
        reasons.append(context);
    for (const UserMessage& message : said)
    {
        if (connected || message.type() == Constants::UserMessageType::Info)
            messages.enqueueUserMessage(message.type(), message.message(), message.details());
        else
            reasons.append(message.details().isEmpty()
                               ? message.message()
                               : message.message() + QStringLiteral(": ") + message.details());
    }
    if (!connected)
        messages.enqueueUserMessage(Constants::UserMessageType::Error,
                                    QCoreApplication::translate("Host", "Cannot connect to %1").arg(device),
                                    reasons.join(QLatin1Char('\n')));
    return connected;
}
} // namespace ExplainedConnect
