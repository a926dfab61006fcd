// qkv-toast-helper: reads one toast as JSON on standard input, shows it as a
// desktop notification and answers "ok <id>" or "error <text>" on one line of
// standard output. With buttons it then waits for a press (bounded) and opens
// the pressed button's argument.
#include "notification_client.h"

#include <QCoreApplication>

#include <nlohmann/json.hpp>

#include <cstdio>
#include <fcntl.h>
#include <iostream>
#include <iterator>
#include <unistd.h>

namespace
{

void answer(const std::string& line)
{
    std::fputs((line + "\n").c_str(), stdout);
    std::fflush(stdout);
    // Close the answer channel so the caller stops waiting.
    const int null = ::open("/dev/null", O_WRONLY);
    if (null >= 0)
    {
        ::dup2(null, 1);
        ::close(null);
    }
}

QString text(const nlohmann::json& j, const char* key)
{
    const auto it = j.find(key);
    return it != j.end() && it->is_string() ? QString::fromStdString(it->get<std::string>()) : QString();
}

} // namespace

int main(int argc, char** argv)
{
    const std::string input((std::istreambuf_iterator<char>(std::cin)), std::istreambuf_iterator<char>());
    const auto request = nlohmann::json::parse(input, nullptr, false);
    if (!request.is_object())
    {
        answer("error the toast request is not a JSON object");
        return 1;
    }
    QList<NotificationClient::Button> buttons;
    if (const auto it = request.find("buttons"); it != request.end() && it->is_array())
        for (const auto& b : *it)
            if (b.is_object())
                buttons.push_back({text(b, "label"), text(b, "argument")});
    int waitSeconds = 900;
    if (const auto it = request.find("waitSeconds"); it != request.end() && it->is_number_integer())
        waitSeconds = it->get<int>();

    QCoreApplication app(argc, argv);
    NotificationClient client(text(request, "appId"), text(request, "title"), text(request, "message"),
                              buttons, waitSeconds);
    QString error;
    if (!client.show(error))
    {
        answer("error " + error.toStdString());
        return 1;
    }
    answer("ok");
    if (!client.hasButtons())
        return 0;
    QObject::connect(&client, &NotificationClient::finished, &app, &QCoreApplication::quit);
    return app.exec();
}
