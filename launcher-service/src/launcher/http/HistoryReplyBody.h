#pragma once

#include "launcher/http/Reply.h"
#include "launcher/registry/HistoryReplyEntries.h"

#include <memory>

namespace launcher::http
{

// The history of a history reply and the reply's closing, sent while they
// are read.
class HistoryReplyBody : public BodySource
{
public:
    explicit HistoryReplyBody(std::unique_ptr<HistoryReplyEntries> entries) : entries_(std::move(entries)) {}

    std::uint64_t size() const override { return entries_->size() + kClosing.size(); }
    bool read(std::string& out, size_t max) override;

private:
    static constexpr std::string_view kClosing = "]}\n";
    std::unique_ptr<HistoryReplyEntries> entries_;
    bool closed_ = false;
};

} // namespace launcher::http
