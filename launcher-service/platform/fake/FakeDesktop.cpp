/*
 * Stands in for the tray and the yes/no box by exchanging files with a test. The tray keeps its
 * state under one mutex and rewrites tray.json whole after a change. run() polls for the click
 * file and passes clicks to a ClickWorker, so the menu handler runs on neither the loop's thread
 * nor under the tray's lock. quit() sets a flag and wakes that loop. The message box uses up its
 * scripted answers from the front, under a mutex of its own.
 */
#include "FakeDesktop.h"

#include "../linux/ClickWorker.h"

#include <nlohmann/json.hpp>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <thread>
#include <unistd.h>

namespace launcher::platform
{

namespace fs = std::filesystem;

namespace
{

// A test that polls the file sees the old or the new JSON, not half of one, because the rename
// replaces it in one step. The inner block closes the stream first, so the bytes are written out
// before the rename. Invalid UTF-8 is replaced instead of making dump() throw.
void writeJsonAtomic(const fs::path& path, const nlohmann::json& value)
{
    fs::path temp = path.string() + ".tmp";
    {
        std::ofstream out(temp, std::ios::binary | std::ios::trunc);
        out << value.dump(1, ' ', false, nlohmann::detail::error_handler_t::replace) << "\n";
    }
    std::error_code ec;
    fs::rename(temp, path, ec);
}

} // namespace

FakeTray::FakeTray(fs::path folder) : folder_(std::move(folder))
{
    std::error_code ec;
    fs::create_directories(folder_, ec);
}

FakeTray::~FakeTray() = default;

void FakeTray::setIcon(const Icon& icon)
{
    std::lock_guard<std::mutex> lock(mutex_);
    iconImages_ = icoImageCount(icon.icoBytes);
    publish();
}

void FakeTray::setTooltip(const std::string& tooltip)
{
    std::lock_guard<std::mutex> lock(mutex_);
    tooltip_ = tooltip;
    publish();
}

void FakeTray::addMenuItem(const std::string& title, const std::string& tooltip,
                           std::function<void()> onClick)
{
    std::lock_guard<std::mutex> lock(mutex_);
    items_.push_back({title, tooltip});
    onClick_ = std::move(onClick);
    publish();
}

// The caller must hold mutex_; taking it here would deadlock, since std::mutex is not recursive.
void FakeTray::publish()
{
    nlohmann::json items = nlohmann::json::array();
    for (const auto& item : items_)
        items.push_back({{"title", item.title}, {"tooltip", item.tooltip}});
    writeJsonAtomic(
        folder_ / "tray.json",
        {{"running", running_}, {"iconImages", iconImages_}, {"tooltip", tooltip_}, {"items", items}});
}

void FakeTray::run(std::function<void()> onReady, std::function<void()> onExit)
{
    {
        std::lock_guard<std::mutex> lock(mutex_);
        running_ = true;
        publish();
    }
    if (onReady)
        std::thread(std::move(onReady)).detach();

    ClickWorker worker(
        [this]
        {
            std::function<void()> handler;
            {
                // The handler is copied under the lock and called without it, so it may itself
                // call setTooltip() or quit().
                std::lock_guard<std::mutex> lock(mutex_);
                handler = onClick_;
            }
            if (handler)
                handler();
        });
    const fs::path clickFile = folder_ / "click";
    std::unique_lock<std::mutex> lock(mutex_);
    while (!quitRequested_)
    {
        // The wait releases mutex_, which lets the setters and quit() in between two looks at the
        // click file.
        quit_.wait_for(lock, std::chrono::milliseconds(20), [this] { return quitRequested_; });
        if (quitRequested_)
            break;
        // Deleting the file is both the test and the acknowledgement: it succeeds once per file,
        // so one file gives one click.
        if (::unlink(clickFile.c_str()) == 0)
            worker.click();
    }
    running_ = false;
    publish();
    lock.unlock();
    if (onExit)
        onExit();
}

void FakeTray::quit()
{
    {
        std::lock_guard<std::mutex> lock(mutex_);
        quitRequested_ = true;
    }
    quit_.notify_all();
}

bool FakeMessageBox::askYesNo(const std::string& title, const std::string& text)
{
    std::lock_guard<std::mutex> lock(mutex_);
    const fs::path answers = folder_ / "answers.txt";
    std::vector<std::string> lines;
    {
        std::ifstream in(answers);
        for (std::string line; std::getline(in, line);)
            lines.push_back(line);
    }
    bool yes = false;
    if (!lines.empty())
    {
        // With the lines "yes" and "no", the first question gets true and leaves "no" in the file;
        // the second gets false, and so does a third on the empty file.
        yes = lines.front() == "yes";
        std::ofstream out(answers, std::ios::trunc);
        for (size_t i = 1; i < lines.size(); ++i)
            out << lines[i] << "\n";
    }
    nlohmann::json record{{"title", title}, {"text", text}, {"answer", yes ? "yes" : "no"}};
    std::ofstream log(folder_ / "prompts.jsonl", std::ios::app);
    log << record.dump(-1, ' ', false, nlohmann::detail::error_handler_t::replace) << "\n";
    log.flush();
    return yes;
}

} // namespace launcher::platform
