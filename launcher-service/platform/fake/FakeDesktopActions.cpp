/*
 * Replaces toasts, opened targets and program starts with JSON lines that a test can read back.
 * Each double owns a Recorder for its own file and first applies its refusal checks, so a refused
 * action leaves no line and returns its reason through error. Detached starts are recorded without
 * starting anything, while runAndWait() records and then really runs the program. The folder must
 * exist before the first action, because opening a file for appending does not create it.
 */
#include "FakeDesktopActions.h"

#include <nlohmann/json.hpp>

#include <fstream>
#include <mutex>

namespace launcher::platform
{
namespace
{

namespace fs = std::filesystem;

// Appends one JSON line to a file of the fake folder.
class Recorder
{
public:
    explicit Recorder(fs::path file) : file_(std::move(file)) {}
    // The file is opened and closed for each line, so the line can be read as soon as the action
    // returns. The mutex keeps lines from several threads whole.
    void append(const nlohmann::json& line)
    {
        std::lock_guard<std::mutex> lock(mutex_);
        std::ofstream out(file_, std::ios::app);
        out << line.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace) << '\n';
    }

private:
    fs::path file_;
    std::mutex mutex_;
};

class FakeToaster : public Toaster
{
public:
    explicit FakeToaster(fs::path folder) : folder_(folder), recorder_(folder / "toasts.jsonl") {}
    bool show(const Toast& toast, std::string* error) override
    {
        // Looked up on each call, so a test can make toasts fail and work again by creating and
        // deleting the file.
        if (fs::exists(folder_ / "toast-fail"))
        {
            if (error)
                *error = "toast refused by the desktop";
            return false;
        }
        nlohmann::json buttons = nlohmann::json::array();
        for (const auto& b : toast.buttons)
            buttons.push_back({{"label", b.label}, {"argument", b.argument}});
        recorder_.append({{"appId", toast.appId},
                          {"title", toast.title},
                          {"message", toast.message},
                          {"buttons", buttons}});
        return true;
    }

private:
    fs::path folder_;
    Recorder recorder_;
};

class FakeOpener : public UrlOpener
{
public:
    explicit FakeOpener(fs::path folder) : recorder_(folder / "opened.jsonl") {}
    bool open(const std::string& target, std::string* error) override
    {
        // A target such as "-x" is refused here by its leading dash, with the text of
        // openRefusal() as the error.
        if (const std::string refusal = openRefusal(target); !refusal.empty())
        {
            if (error)
                *error = refusal;
            return false;
        }
        recorder_.append({{"target", target}});
        return true;
    }

private:
    Recorder recorder_;
};

class FakePrograms : public Programs
{
public:
    explicit FakePrograms(fs::path folder) : recorder_(folder / "started.jsonl") {}
    bool startDetached(const std::string& program, const std::vector<std::string>& arguments,
                       const fs::path& workingFolder, std::string* error) override
    {
        // Refused as the real starter refuses it: the system would see a
        // name cut at its NUL.
        if (const std::string refusal = spawnRefusal(program, arguments, workingFolder); !refusal.empty())
        {
            if (error)
                *error = refusal;
            return false;
        }
        std::error_code ec;
        // With the error_code overload, a path that cannot be examined counts as not found instead
        // of throwing.
        if (!fs::exists(program, ec))
        {
            if (error)
                *error = "exec: \"" + program + "\": No such file or directory";
            return false;
        }
        recorder_.append({{"program", program},
                          {"arguments", arguments},
                          {"workingFolder", workingFolder.string()},
                          {"wait", false}});
        return true;
    }
    bool runAndWait(const std::string& program, int& exitCode, std::string* error) override
    {
        // Recorded before the run, so the line is there while the program is still running and
        // also when it fails to start.
        recorder_.append({{"program", program}, {"arguments", nlohmann::json::array()}, {"wait", true}});
        // The qualified name selects the free function that starts a real process; its exit code
        // and error pass straight to the caller.
        return platform::runAndWait(program, {}, exitCode, error);
    }

private:
    Recorder recorder_;
};

} // namespace

// The caller owns the returned double, which keeps its own copy of the path.
std::unique_ptr<Toaster> makeFakeToaster(const fs::path& folder)
{
    return std::make_unique<FakeToaster>(folder);
}

std::unique_ptr<UrlOpener> makeFakeOpener(const fs::path& folder)
{
    return std::make_unique<FakeOpener>(folder);
}

std::unique_ptr<Programs> makeFakePrograms(const fs::path& folder)
{
    return std::make_unique<FakePrograms>(folder);
}

} // namespace launcher::platform
