#pragma once

#include <atomic>
#include <cstddef>
#include <string>
#include <thread>
#include <vector>

namespace launcher::test
{

// Clients that each ask the service for a tool's history and take the reply
// at a fixed pace, or not at all, as readers on a slow link or stuck
// programs do. A reader whose connection ends, or whose reply is whole, asks
// again on a new one. Their connections end with a reset when they go, as
// those of a program that ends with bytes unread do.
class HistoryReaders
{
public:
    struct Options
    {
        int port = 0;
        std::vector<std::string> tools; // the readers ask for these in turn
        int readers = 0;
        // Bytes each reader takes per second; 0: it never reads.
        size_t bytesPerSecond = 0;
    };

    explicit HistoryReaders(Options options);
    ~HistoryReaders();
    HistoryReaders(const HistoryReaders&) = delete;
    HistoryReaders& operator=(const HistoryReaders&) = delete;

    // Requests sent so far.
    long asked() const { return asked_; }
    // Replies whose head a reader has read, and those of them that were not
    // status 200 (only readers that read see them).
    long heads() const { return heads_; }
    long refused() const { return refused_; }
    // Connections of reading readers that the service ended before their
    // reply was whole.
    long cut() const { return cut_; }

private:
    struct Reader
    {
        int fd = -1;
        std::string tool;
        std::string head;     // what came of the reply's head so far
        long long left = -1;  // bytes of the body still to come, -1 before the head
        double allowance = 0; // bytes it may take now
    };

    void open(Reader& reader);
    void run();
    // Takes what the reader may of its reply; false when it has to ask again.
    bool take(Reader& reader);

    Options options_;
    std::vector<Reader> readers_;
    std::atomic<bool> stop_{false};
    std::atomic<long> asked_{0};
    std::atomic<long> heads_{0};
    std::atomic<long> refused_{0};
    std::atomic<long> cut_{0};
    std::thread thread_;
};

} // namespace launcher::test
