#pragma once
// Sign-on to the suite's sign-on server: authorization code with PKCE through
// the user's browser and a short-lived callback server on loopback.
#include "launcher_tasks/pkce.h"
#include "launcher_tasks/task_context.h"

#include <string>

namespace launcher_tasks
{

// The authorization URL with its query in the fixed order (state last).
std::string authorizationUrl(const launcher::Settings& settings, const PkcePair& pkce,
                             const std::string& state);

// One complete sign-on; returns with the access token, or ends the process.
bool AuthorizeUser(TaskContext& ctx, std::string& accessToken);

bool getAccessToken(TaskContext& ctx, const std::string& verifier, const std::string& code,
                    std::string& token, std::string* error);

} // namespace launcher_tasks
