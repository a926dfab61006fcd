/*
 * Signs the user in through the browser with the OAuth authorization code flow and PKCE.
 * AuthorizeUser makes the verifier and state, listens on the loopback addresses, opens the
 * authorization URL and blocks until the first callback arrives. The handler checks that request
 * and trades its code for a token through getAccessToken, on a server thread, then passes the
 * result back in CallbackOutcome. The listeners must be up before the browser opens and be stopped
 * and joined before AuthorizeUser returns, as the handler refers to its locals.
 */
#include "launcher_tasks/sign_on.h"

#include "launcher_tasks/url.h"

#include <httplib.h>
#include <nlohmann/json.hpp>

#include <sys/socket.h>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <memory>
#include <mutex>
#include <thread>

namespace launcher_tasks
{
namespace
{

// Must equal the path in settings.redirectUri: nothing derives one from the other, and a callback
// to a different path would not reach the handler.
const char* kCallbackPath = "/quendrix-kelvory/oidc/callback";

// Outcome of the first callback request, shared with the waiting sign-on.
struct CallbackOutcome
{
    // Guards the fields below while the listeners run; done is signalled once finished is set.
    std::mutex mutex;
    std::condition_variable done;
    bool finished = false;
    bool success = false;
    std::string token;
};

} // namespace

// The challenge goes out here while the verifier stays local until getAccessToken sends it, which
// ties the code to this process. S256 has to match the hash used in pkceFromBytes.
std::string authorizationUrl(const launcher::Settings& s, const PkcePair& pkce, const std::string& state)
{
    return s.signOnServer + "/as/authorization.oauth2?client_id=" + urlEncode(s.clientId) +
           "&redirect_uri=" + urlEncode(s.redirectUri) + "&response_type=code&scope=" + urlEncode(s.scope) +
           "&code_challenge=" + urlEncode(pkce.challenge) +
           "&code_challenge_method=S256&state=" + urlEncode(state);
}

bool getAccessToken(TaskContext& ctx, const std::string& verifier, const std::string& code,
                    std::string& token, std::string* error)
{
    const std::string tokenUrl = ctx.service.settings.signOnServer + "/as/token.oauth2";
    const std::string body = "client_id=" + urlEncode(ctx.service.settings.clientId) +
                             "&code=" + urlEncode(code) +
                             "&redirect_uri=" + urlEncode(ctx.service.settings.redirectUri) +
                             "&code_verifier=" + urlEncode(verifier) + "&grant_type=authorization_code";
    HttpResponse reply;
    if (!ctx.http->postForm(tokenUrl, body, reply, error))
    {
        ctx.log("Failed to call token request URL: " + urlForLog(tokenUrl), Error);
        return false;
    }
    // With exceptions turned off, malformed JSON comes back as a discarded value, which is tested
    // below before the object check.
    const auto doc = nlohmann::json::parse(reply.body, nullptr, false);
    if (doc.is_discarded() || !doc.is_object())
    {
        const std::string why =
            doc.is_discarded() ? "invalid character in token reply" : "token reply is not a JSON object";
        std::printf("JSON error: %s\n", why.c_str());
        if (error)
            *error = why;
        ctx.log("Unable to unmarshal token response", Error);
        return false;
    }
    const auto it = doc.find("access_token");
    // The type test must precede get, which throws on a non-string value. token is written only
    // after all three tests pass, so a failure leaves it unchanged.
    if (it == doc.end() || !it->is_string() || it->get<std::string>().empty())
    {
        if (error)
            *error = "access_token missing from the token reply";
        return false;
    }
    token = it->get<std::string>();
    return true;
}

bool AuthorizeUser(TaskContext& ctx, std::string& accessToken)
{
    PkcePair pkce;
    std::string state;
    if (!makePkcePair(pkce) || !makeStateToken(state))
    {
        ctx.log("Failed to retrieve access token", Error);
        ctx.exitLauncherService();
        return false;
    }
    const std::string authUrl = authorizationUrl(ctx.service.settings, pkce, state);

    HttpResponse ignored;
    std::string error;
    // The result of this request is only logged; a failure does not stop the sign-on, and the
    // browser is still opened below.
    if (!ctx.http->get(authUrl, {}, ignored, &error))
    {
        std::printf("%s\n", error.c_str());
        ctx.log("Failed to execute authorization URL", Error);
    }

    // Parsed just to reject a malformed setting early. The listeners take their port from
    // callbackPort, so that must agree with the port in this URL.
    const auto redirect = parseUrl(ctx.service.settings.redirectUri);
    if (!redirect)
    {
        ctx.log("Bad redirect URL: " + ctx.service.settings.redirectUri + "\n", Error);
        ctx.exitLauncherService();
        return false;
    }

    auto outcome = std::make_shared<CallbackOutcome>();
    httplib::Server v4, v6;
    auto handler = [&ctx, &pkce, &state, outcome](const httplib::Request& req, httplib::Response& res)
    {
        // Held through the token exchange, so a second callback on either address waits here and
        // then finds finished set. The code is therefore exchanged at most once.
        std::unique_lock<std::mutex> lock(outcome->mutex);
        if (outcome->finished)
        {
            res.set_content("Error: sign-on already finished\n", "text/plain");
            return;
        }
        // A redirect that reports an OAuth error carries no code, so a refused sign-on also ends
        // in the first branch.
        const std::string code = req.has_param("code") ? req.get_param_value("code") : "";
        if (code.empty())
        {
            ctx.log("Url Param 'code' is missing", Error);
            res.set_content("Error: could not find 'code' URL parameter\n", "text/plain");
        }
        else if (!req.has_param("state") || req.get_param_value("state") != state)
        {
            // Not the answer to this sign-on (a stale or forged request).
            ctx.log("Url Param 'state' does not match the sign-on request", Error);
            res.set_content("Error: invalid 'state' URL parameter\n", "text/plain");
        }
        else
        {
            std::string token, tokenError;
            if (getAccessToken(ctx, pkce.verifier, code, token, &tokenError))
            {
                outcome->success = true;
                outcome->token = token;
                ctx.log("Log in successfull. Download of your tool started. Close this tab and continue",
                        Info);
                res.set_content("Success: Log in successfull. Download of your tool started. Close this tab "
                                "and continue\n",
                                "text/plain");
            }
            else
            {
                ctx.log("Failed to retrieve access token", Error);
                res.set_content("Error: Failed to retrieve access token. Try again\n", "text/plain");
            }
        }
        // Set on failures as well as success, so the first request ends the wait whatever its
        // result; success stays false unless a token was obtained.
        outcome->finished = true;
        outcome->done.notify_all();
    };
    for (httplib::Server* server : {&v4, &v6})
    {
        // Address reuse only: a shared port (SO_REUSEPORT, the library's default)
        // would let another program take the callback, and hide a busy port.
        server->set_socket_options(
            [](socket_t sock)
            {
                // Allows a new sign-on to bind the port while connections from an earlier one
                // linger in TIME_WAIT.
                int yes = 1;
                ::setsockopt(sock, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
            });
        // One request per connection, so an idle browser connection does not keep a worker busy
        // while the server stops.
        server->set_keep_alive_max_count(1);
        server->set_payload_max_length(64 * 1024);
        server->set_read_timeout(10, 0);
        server->set_write_timeout(10, 0);
        server->Get(kCallbackPath, handler);
    }
    const int port = ctx.service.settings.callbackPort;
    // Binding before the browser opens exposes a busy port early. No thread has started yet, so
    // returning here needs no stop or join.
    if (!v4.bind_to_port("127.0.0.1", port))
    {
        ctx.log("Can't listen to port: :" + std::to_string(port) + "\n", Error);
        ctx.exitLauncherService();
        return false;
    }
    // The redirect names localhost, which may resolve to ::1; without IPv6 the
    // IPv4 listener alone serves.
    const bool haveV6 = v6.bind_to_port("::1", port);
    // listen_after_bind blocks, hence a thread per listener. From here on, each return must join
    // them first: destroying a joinable std::thread terminates the process.
    std::thread t4([&v4] { v4.listen_after_bind(); });
    std::thread t6;
    if (haveV6)
        t6 = std::thread([&v6] { v6.listen_after_bind(); });
    // stop() does nothing to a listener whose loop has not started yet, which
    // would then run for ever: a quick callback on one address must not find
    // the other one still starting. A loop that fails to start ends by itself.
    const auto starting = std::chrono::steady_clock::now();
    while ((!v4.is_running() || (haveV6 && !v6.is_running())) &&
           std::chrono::steady_clock::now() - starting < std::chrono::seconds(5))
        std::this_thread::sleep_for(std::chrono::milliseconds(1));

    if (!ctx.service.desktop->opener->open(authUrl, &error))
    {
        v4.stop();
        v6.stop();
        t4.join();
        if (t6.joinable())
            t6.join();
        ctx.log("Failed to open browser to URL: " + authUrl, Error);
        ctx.exitLauncherService();
        return false;
    }

    {
        std::unique_lock<std::mutex> lock(outcome->mutex);
        // The predicate covers a callback that finished before this wait began, as well as
        // spurious wakeups.
        outcome->done.wait(lock, [&] { return outcome->finished; });
    }
    // Stop from here, after the handler has returned: the answer is written
    // before the listeners wind down.
    v4.stop();
    v6.stop();
    t4.join();
    if (t6.joinable())
        t6.join();
    // Read without the lock because both listeners have ended and no handler can still be writing.
    if (!outcome->success)
    {
        ctx.exitLauncherService();
        return false;
    }
    accessToken = outcome->token;
    return true;
}

} // namespace launcher_tasks
