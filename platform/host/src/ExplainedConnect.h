#pragma once
// A connect on the user's behalf that, when it fails, leaves one Error
// naming the device: what the module said of it becomes its details, so one
// failure is one message.

#include <QString>

#include <functional>

class CoreView;

namespace ExplainedConnect
{
// Runs connect. When it works, the module's messages are shown as they
// came. When it fails, they are kept aside, also those the module sends
// through queued events, until those events ran; then they become the
// details of the Error, after context (may be empty).
bool run(CoreView& messages, const QString& device, const QString& context,
         const std::function<bool()>& connect);
} // namespace ExplainedConnect
