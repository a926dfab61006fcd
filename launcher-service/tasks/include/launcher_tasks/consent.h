#pragma once
// The installation UUID and the record of the user's consent to usage-data collection.
#include "launcher_tasks/task_context.h"

#include <chrono>
#include <string>
#include <utility>

namespace launcher_tasks
{

constexpr const char* kUuidVariable = "QDX_KELVORY_UUID";

// The name the UUID is made from: the account name (or "admin") followed by
// the UTC time as YYYYMMDDhhmmss.uuuuuu.
std::string uuidName(const std::string& accountName, std::chrono::system_clock::time_point now);

// Start step 1: the consent switches and the UUID settlement.
void setUUIDInEnviron(TaskContext& ctx);
// Start step 4.
void privacyPolicyOperation(TaskContext& ctx);

std::pair<std::string, std::string> generateNewUUID(TaskContext& ctx);
void clearUUID(TaskContext& ctx);
void writeToLocalEnvFile(TaskContext& ctx, const std::string& key, const std::string& value);

bool createPrivacyPolicyJSONFile(TaskContext& ctx, std::string* error);
bool appendPrivacyPolicyAcceptance(TaskContext& ctx, const std::string& uuid, std::string* error);
bool appendPrivacyPolicyDecline(TaskContext& ctx, std::string* error);

} // namespace launcher_tasks
