#pragma once
// A connect on the user's behalf that, when it fails, leaves one Error
// naming the device: what the module said meanwhile becomes its details, so
// one failure is one message.

#include <QString>

#include <functional>

class CoreView;

namespace ExplainedConnect
{
// Runs connect; context (may be empty) opens the details of a failure.
bool run(CoreView& messages, const QString& device, const QString& context,
         const std::function<bool()>& connect);
} // namespace ExplainedConnect
