// One loop's connections without the loop: started and stopped in an epoll
// and a budget, closed for time, and the one a full table closes first.
#include "launcher/http/ConnectionManager.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdint>
#include <iterator>
#include <string>
#include <sys/epoll.h>
#include <sys/socket.h>
#include <unistd.h>
#include <vector>

namespace launcher::http
{
namespace
{

class ConnectionManagerTest : public ::testing::Test
{
protected:
    ~ConnectionManagerTest() override
    {
        manager.stopAll();
        for (int fd : clients)
            ::close(fd);
        ::close(epollFd);
    }
    // A connection in the manager and its place in the budget; its client
    // end is clients.back().
    Connection& add(std::uint64_t* id = nullptr)
    {
        int fds[2];
        EXPECT_EQ(::socketpair(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK, 0, fds), 0);
        EXPECT_TRUE(budget.tryTake());
        clients.push_back(fds[1]);
        auto& [newId, c] = manager.start(fds[0], {}, ConnectionManager::nowMs() + 60000);
        if (id)
            *id = newId;
        return c;
    }
    // The client's end sees its connection closed: its end, or a reset
    // when the service left bytes of it unread.
    static bool closedFor(int client)
    {
        char byte;
        const ssize_t n = ::recv(client, &byte, 1, MSG_DONTWAIT);
        return n == 0 || (n < 0 && errno == ECONNRESET);
    }
    // Made idle ms ago (and so past the grace of a full table).
    static void idleFor(Connection& c, std::int64_t ms, bool answered = false)
    {
        c.lastActive = (ConnectionManager::nowMs() - ms) * 1000;
        c.served = answered ? 1 : 0;
    }

    int epollFd = ::epoll_create1(EPOLL_CLOEXEC);
    ConnectionBudget budget;
    AdmissionPolicy policy;
    ConnectionManager manager{epollFd, budget, policy};
    std::vector<int> clients;
};

TEST_F(ConnectionManagerTest, StartsAndStopsInTheEpollAndTheBudget)
{
    std::uint64_t a = 0;
    std::uint64_t b = 0;
    add(&a);
    add(&b);
    EXPECT_GE(a, ConnectionManager::kFirstId);
    EXPECT_NE(a, b);
    EXPECT_EQ(manager.size(), 2u);
    EXPECT_EQ(budget.held(), 2u);
    ASSERT_NE(manager.find(a), nullptr);

    // Watched for reading under its id.
    ASSERT_EQ(::send(clients[0], "x", 1, 0), 1);
    epoll_event ev{};
    ASSERT_EQ(::epoll_wait(epollFd, &ev, 1, 0), 1);
    // epoll_event is packed: its id is copied out before it is compared by reference.
    const std::uint64_t watchedId = ev.data.u64;
    EXPECT_EQ(watchedId, a);
    EXPECT_TRUE(ev.events & EPOLLIN);

    manager.stop(a);
    EXPECT_EQ(manager.find(a), nullptr);
    EXPECT_EQ(budget.held(), 1u);
    EXPECT_TRUE(closedFor(clients[0]));
    EXPECT_EQ(::epoll_wait(epollFd, &ev, 1, 0), 0);
    // A connection already gone gives back no second place.
    manager.stop(a);
    EXPECT_EQ(budget.held(), 1u);
    EXPECT_NE(manager.find(b), nullptr);
}

TEST_F(ConnectionManagerTest, ClosesOnlyThoseOverTheirTime)
{
    struct Case
    {
        const char* name;
        Connection::State state;
        std::int64_t deadlineFromNow; // ms; 0: none
        bool closed;
    };
    const Case cases[] = {
        {"reading, late", Connection::State::Reading, -1000, true},
        {"reading, in time", Connection::State::Reading, 60000, false},
        {"no deadline", Connection::State::Reading, 0, false},
        {"draining, late", Connection::State::Draining, -1000, true},
        {"in work, late", Connection::State::Working, -1000, false},
        {"writing, late", Connection::State::Writing, -1000, true},
    };
    const std::int64_t now = ConnectionManager::nowMs();
    for (const Case& k : cases)
    {
        Connection& c = add();
        c.state = k.state;
        c.deadline = k.deadlineFromNow == 0 ? 0 : now + k.deadlineFromNow;
    }
    manager.expire(now, 5000);
    for (size_t i = 0; i < std::size(cases); ++i)
    {
        SCOPED_TRACE(cases[i].name);
        EXPECT_EQ(closedFor(clients[i]), cases[i].closed);
    }
    EXPECT_EQ(budget.held(), manager.size());
}

TEST_F(ConnectionManagerTest, AFullTableClosesTheIdlestFirst)
{
    std::uint64_t fresh = 0;
    std::uint64_t answeredLong = 0;
    std::uint64_t neverAnswered = 0;
    std::uint64_t longest = 0;
    idleFor(add(&fresh), 0); // within the grace: kept
    add().state = Connection::State::Working;
    EXPECT_FALSE(manager.idlest(ConnectionManager::nowMs()));
    EXPECT_FALSE(manager.evictIdlest());

    idleFor(add(&answeredLong), 9000, true);
    idleFor(add(&neverAnswered), 3000);
    idleFor(add(&longest), 6000);
    // Three may be closed: enough for three, not for four.
    size_t wanted = 4;
    EXPECT_FALSE(manager.closable(wanted, ConnectionManager::nowMs()));
    EXPECT_EQ(wanted, 1u);
    wanted = 3;
    EXPECT_TRUE(manager.closable(wanted, ConnectionManager::nowMs()));

    // One never answered goes before one that was; the longest idle first.
    for (std::uint64_t expected : {longest, neverAnswered, answeredLong})
    {
        const auto idlest = manager.idlest(ConnectionManager::nowMs());
        ASSERT_TRUE(idlest);
        EXPECT_EQ(idlest->first, expected);
        EXPECT_TRUE(manager.evictIdlest());
        EXPECT_EQ(manager.find(expected), nullptr);
    }
    EXPECT_FALSE(manager.evictIdlest());
    EXPECT_NE(manager.find(fresh), nullptr);
    EXPECT_EQ(budget.held(), 2u);
}

TEST_F(ConnectionManagerTest, AConnectionWithARequestUnreadIsNotIdle)
{
    std::uint64_t waiting = 0;
    std::uint64_t quiet = 0;
    Connection& w = add(&waiting);
    idleFor(w, 6000);
    ASSERT_EQ(::send(clients.back(), "GET", 3, 0), 3);
    idleFor(add(&quiet), 3000);
    const std::int64_t before = w.lastActive;

    EXPECT_FALSE(manager.closeIfQuiet(waiting));
    EXPECT_GT(w.lastActive, before);
    // The search passes over it to the next.
    EXPECT_TRUE(manager.evictIdlest());
    EXPECT_NE(manager.find(waiting), nullptr);
    EXPECT_EQ(manager.find(quiet), nullptr);
}

} // namespace
} // namespace launcher::http
