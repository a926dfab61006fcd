// Which connections a full table closes for room, and when: the rules alone,
// on connections described by what the transport knows of them.
#include "launcher/http/AdmissionPolicy.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace launcher::http
{
namespace
{

// A fixed present instead of a clock makes the ages exact to the millisecond. It is larger than
// the ages used below, so no computed time is negative.
constexpr std::int64_t kNow = 100000; // ms

// Describes a connection idle for ms milliseconds. The activity time is in microseconds, so
// idleSince(1000) gives (100000 - 1000) * 1000 = 99000000.
AdmissionPolicy::Facts idleSince(std::int64_t ms, bool answered = false)
{
    AdmissionPolicy::Facts f;
    f.idle = true;
    f.answered = answered;
    f.lastActiveUs = (kNow - ms) * 1000;
    return f;
}

// Describes a reply whose client last took data ms milliseconds ago. The last activity is set to
// the same moment, but in microseconds, while the progress time stays in milliseconds.
AdmissionPolicy::Facts stalledFor(std::int64_t ms, std::int64_t longestPause = 0)
{
    AdmissionPolicy::Facts f;
    f.writing = true;
    f.answered = true;
    f.lastActiveUs = (kNow - ms) * 1000;
    f.progressAtMs = kNow - ms;
    f.longestPauseMs = longestPause;
    return f;
}

int rankOf(const AdmissionPolicy& policy, const AdmissionPolicy::Facts& f, bool tookMore = false)
{
    // The policy gets the question whether the client took more as a function, and the test fixes
    // its answer.
    return policy.rank(f, kNow, [tookMore] { return tookMore; });
}

TEST(AdmissionPolicy, RanksConnectionsByWhatTheyHoldAndForHowLong)
{
    AdmissionPolicy policy; // no queue: a stall of a second
    // Five seconds would count as stalled, so only the busy flag can explain that this connection
    // is kept.
    AdmissionPolicy::Facts busy = stalledFor(5000);
    busy.busy = true;
    struct Case
    {
        std::string what;
        AdmissionPolicy::Facts facts;
        bool tookMore;
        int rank;
    };
    // The cases sit on both sides of each limit. An idle connection may be closed from exactly
    // 1000 ms, not at 999. With a longest pause of 800 ms the limit for a stall is 2 * 800 = 1600
    // ms, so 1500 is kept and 1600 is stalled.
    const std::vector<Case> cases = {
        {"idle past its grace", idleSince(1000), false, AdmissionPolicy::kIdle},
        {"idle within its grace: its request may be on its way", idleSince(999), false,
         AdmissionPolicy::kKept},
        {"a reply stalled a second", stalledFor(1000), false, AdmissionPolicy::kStalled},
        {"a reply stalled less than a second", stalledFor(900), false, AdmissionPolicy::kKept},
        {"a reply whose client took more meanwhile", stalledFor(5000), true, AdmissionPolicy::kKept},
        {"a reply within twice its client's pace", stalledFor(1500, 800), false, AdmissionPolicy::kKept},
        {"a reply past twice its client's pace", stalledFor(1600, 800), false, AdmissionPolicy::kStalled},
        {"a request with a worker", busy, false, AdmissionPolicy::kKept},
    };
    for (const Case& c : cases)
        EXPECT_EQ(rankOf(policy, c.facts, c.tookMore), c.rank) << c.what;
}

TEST(AdmissionPolicy, TheStallAllowedShrinksWithTheQueueDownToAQuarterSecond)
{
    struct Case
    {
        size_t queued;
        size_t cap;
        std::int64_t stalledMs;
    };
    // Up to one full table waiting, the limit stays at 1000 ms. Beyond it the values fit 1000 *
    // cap / queued: 70000 / 140 = 500 and 70000 / 230 = 304, rounded down. For 1000 waiting that
    // would be 70, which is raised to the floor of 250.
    for (const Case& c : std::vector<Case>{
             {0, 70, 1000}, {70, 70, 1000}, {140, 70, 500}, {230, 70, 304}, {1000, 70, 250}, {10, 70, 1000}})
    {
        AdmissionPolicy policy;
        policy.judgeQueue(c.queued, c.cap);
        EXPECT_EQ(policy.stalledMs(), c.stalledMs) << c.queued << " waiting, " << c.cap << " places";
    }
    // The idle connections keep their grace however long the queue.
    AdmissionPolicy policy;
    // This queue brings the stall limit to 250 ms, so 300 is stalled and 200 is not. An idle time
    // of 300 is still kept, because its grace of 1000 ms does not shrink.
    policy.judgeQueue(1000, 70);
    EXPECT_EQ(rankOf(policy, stalledFor(300)), AdmissionPolicy::kStalled);
    EXPECT_EQ(rankOf(policy, stalledFor(200)), AdmissionPolicy::kKept);
    EXPECT_EQ(rankOf(policy, idleSince(300)), AdmissionPolicy::kKept);
    // A client's own pace still counts beside a long queue.
    EXPECT_EQ(rankOf(policy, stalledFor(300, 400)), AdmissionPolicy::kKept);
}

TEST(AdmissionPolicy, ClosesTheUnusedFirstThenTheIdlestThenTheStalledLongest)
{
    AdmissionPolicy policy;
    // The key is built from the rank and the facts, and the connection with the smaller key is
    // closed first.
    auto keyOf = [&](const AdmissionPolicy::Facts& f) { return AdmissionPolicy::key(rankOf(policy, f), f); };
    EXPECT_LT(keyOf(idleSince(1500, false)), keyOf(idleSince(9000, true)))
        << "never answered before answered";
    EXPECT_LT(keyOf(idleSince(9000, true)), keyOf(idleSince(1500, true))) << "idle longest first";
    EXPECT_LT(keyOf(idleSince(1500, true)), keyOf(stalledFor(9000))) << "idle before stalled";
    // The stall counts from the client's last take, not from the request.
    AdmissionPolicy::Facts tookLately = stalledFor(1200);
    // The last activity is 30 s old but the client took data 1.2 s ago. Ordered by activity this
    // connection would go before the one stalled for 5 s, and the check below would fail.
    tookLately.lastActiveUs = (kNow - 30000) * 1000;
    EXPECT_LT(keyOf(stalledFor(5000)), keyOf(tookLately));
}

TEST(AdmissionPolicy, AdmissionsUnderWayTakeTheFreePlacesFirst)
{
    // The arguments are the connections held, the cap and the admissions under way. With 60 of 70
    // held, 10 places are free: nine admissions leave one for the newcomer, ten leave none, so one
    // must close. In a full table two admissions and the newcomer need three.
    EXPECT_EQ(AdmissionPolicy::closableWanted(60, 70, 0), 0u);
    EXPECT_EQ(AdmissionPolicy::closableWanted(60, 70, 9), 0u);
    EXPECT_EQ(AdmissionPolicy::closableWanted(60, 70, 10), 1u);
    EXPECT_EQ(AdmissionPolicy::closableWanted(70, 70, 0), 1u);
    EXPECT_EQ(AdmissionPolicy::closableWanted(70, 70, 2), 3u);
    // Two connections above the cap do not raise the number: only the place for the newcomer is
    // asked for, not the removal of the surplus.
    EXPECT_EQ(AdmissionPolicy::closableWanted(72, 70, 0), 1u) << "held beyond the cap";
}

} // namespace
} // namespace launcher::http
