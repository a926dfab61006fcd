#pragma once
// A connect on the user's behalf that, when it fails, leaves one Error
// naming the device: what the module said of it becomes its details, so one
// failure is one message.

#include <QString>

#include <functional>

class CoreView;

namespace ExplainedConnect
{
// Runs connect. The module's messages, also those it sends through queued
// events, are kept aside until those events ran; then they are shown as
// they were when the connect worked, or as the details of the Error when it
// failed, after context (may be empty).
bool run(CoreView& messages, const QString& device, const QString& context,
         const std::function<bool()>& connect);
} // namespace ExplainedConnect
