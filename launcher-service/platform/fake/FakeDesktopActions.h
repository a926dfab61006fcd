#pragma once

#include "launcher_platform/Programs.h"
#include "launcher_platform/Toaster.h"
#include "launcher_platform/UrlOpener.h"

#include <filesystem>
#include <memory>

namespace launcher::platform
{

// Recording doubles of what the service does on the desktop, one JSON line
// per action in a file of the folder. The toaster writes toasts.jsonl and
// fails while a file "toast-fail" is there; the opener writes opened.jsonl;
// the programs write started.jsonl and still run what is waited for, so that
// installers' exit codes are real.
std::unique_ptr<Toaster> makeFakeToaster(const std::filesystem::path& folder);
std::unique_ptr<UrlOpener> makeFakeOpener(const std::filesystem::path& folder);
std::unique_ptr<Programs> makeFakePrograms(const std::filesystem::path& folder);

} // namespace launcher::platform
