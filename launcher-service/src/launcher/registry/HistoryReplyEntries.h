#pragma once

#include "launcher/registry/ServiceLayoutEntryStream.h"

#include <cstdint>
#include <memory>
#include <string>

namespace launcher
{

// A tool's history as the history reply lists it: each entry compact,
// joined by commas; made piece by piece while the reply is sent.
class HistoryReplyEntries
{
public:
    virtual ~HistoryReplyEntries() = default;
    // The bytes it makes in all.
    virtual std::uint64_t size() const = 0;
    // Appends about max bytes at most; true with nothing appended at the
    // end. False when the rest cannot be made.
    virtual bool read(std::string& out, size_t max) = 0;
};

// Entries made whole beforehand, for files in other layouts; readers of one
// file share the text.
class HeldHistoryEntries : public HistoryReplyEntries
{
public:
    explicit HeldHistoryEntries(std::shared_ptr<const std::string> text) : text_(std::move(text)) {}
    std::uint64_t size() const override { return text_->size(); }
    bool read(std::string& out, size_t max) override;

private:
    std::shared_ptr<const std::string> text_;
    size_t sent_ = 0;
};

// Entries read from a state file in the service's layout while they are
// sent, a piece at a time however long an entry is. The descriptor stays
// open, so a file renamed over it meanwhile changes nothing; an append in
// place writes only after the entries counted. A file changed otherwise
// reads as in another layout and fails the rest.
class StreamedHistoryEntries : public HistoryReplyEntries
{
public:
    // Takes fd; count entries from offset first, making size bytes.
    StreamedHistoryEntries(int fd, off_t first, off_t end, size_t count, std::uint64_t size);
    ~StreamedHistoryEntries() override;
    StreamedHistoryEntries(const StreamedHistoryEntries&) = delete;
    StreamedHistoryEntries& operator=(const StreamedHistoryEntries&) = delete;

    std::uint64_t size() const override { return size_; }
    bool read(std::string& out, size_t max) override;

private:
    int fd_;
    ServiceLayoutEntryStream stream_;
    std::uint64_t size_;
};

} // namespace launcher
