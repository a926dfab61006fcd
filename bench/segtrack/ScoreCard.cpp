// Tracking scores of one scene.
#include "ScoreCard.h"

#include <algorithm>
#include <cmath>
#include <numeric>

namespace
{

// Scores tracker output against ground truth, one frame at a time. add_frame pairs present people
// with estimates and adds the outcome to running sums per person and per track id; the rate, share
// and error getters divide those sums, so they can be read after any frame. Frames must arrive in
// time order, because first matches, last ids and apart stretches carry over from call to call.
// The vectors handed to add_frame are indexed by person and need an entry for each one. Track id 0
// is reserved for "none yet".
double dist(const Point2& a, const Point2& b)
{
    return std::hypot(a.x - b.x, a.y - b.y);
}

// Optimal assignment cost of OSPA by permutations (the sets are small).
double ospa(const std::vector<Point2>& x, const std::vector<Point2>& y, double c)
{
    const std::vector<Point2>& small = x.size() <= y.size() ? x : y;
    const std::vector<Point2>& large = x.size() <= y.size() ? y : x;
    const size_t m = small.size(), n = large.size();
    // n is the larger size, so this means both sets are empty; going on would divide 0 by 0.
    if (n == 0)
        return 0.0;
    std::vector<size_t> idx(n);
    std::iota(idx.begin(), idx.end(), 0);
    double best = 1e300;
    // Visits all n! orders, which needs the ascending start that iota gives. The first m entries
    // of idx pick the partners of the small set. The cost grows fast: 8 points take 40320 rounds
    // per frame.
    do
    {
        double cost = 0.0;
        for (size_t i = 0; i < m; ++i)
        {
            // Capped at c, so a distant pair costs no more than a missing point.
            const double d = std::min(dist(small[i], large[idx[i]]), c);
            cost += d * d;
        }
        best = std::min(best, cost);
    } while (std::next_permutation(idx.begin(), idx.end()));
    // Each of the n - m points left over costs the full cutoff. With c = 1, one point 0.6 off and
    // one left over: sqrt((0.36 + 1) / 2) = 0.82.
    return std::sqrt((best + c * c * static_cast<double>(n - m)) / static_cast<double>(n));
}

// Smallest matched / counted over the people counted at all (1 when nobody was).
double worst_share(const std::vector<uint32_t>& matched, const std::vector<uint32_t>& counted)
{
    double worst = 1.0;
    for (size_t p = 0; p < counted.size(); ++p)
    {
        if (counted[p] > 0)
            worst = std::min(worst, static_cast<double>(matched[p]) / counted[p]);
    }
    return worst;
}

} // namespace

// First-frame indexes start at -1 because 0 is a valid frame.
ScoreCard::ScoreCard(size_t people, double frame_period_s, double match_distance_m, double match_angle_deg)
    : people_(people), period_(frame_period_s), match_distance_(match_distance_m),
      match_angle_(match_angle_deg), last_id_(people, 0), first_present_(people, -1),
      first_matched_(people, -1), present_since_match_(people, 0), matched_since_match_(people, 0),
      apart_frames_(people, 0), apart_matched_(people, 0), person_switches_(people, 0), apart_id_(people, 0),
      apart_switches_(people, 0), apart_since_match_(people, 0), apart_matched_since_match_(people, 0),
      settled_frames_(people, 0), settled_matched_(people, 0), counted_frames_(people, 0),
      counted_matched_(people, 0), matched_last_(people, false)
{
}

bool ScoreCard::matches(const Point2& person, const Point2& track) const
{
    if (dist(person, track) > match_distance_)
        return false;
    // Written as a negation so that NaN, like 0 or less, turns the bearing test off.
    if (!(match_angle_ > 0.0))
        return true;
    constexpr double kDeg = 180.0 / 3.14159265358979323846;
    const double a = std::atan2(person.y, person.x) * kDeg, b = std::atan2(track.y, track.x) * kDeg;
    return std::fabs(a - b) <= match_angle_;
}

void ScoreCard::add_frame(const std::vector<Point2>& truth, const std::vector<bool>& present,
                          const std::vector<bool>& apart, const std::vector<Estimate>& estimates,
                          const std::vector<bool>* counted, const std::vector<bool>* first_frames)
{
    // Greedy nearest matching, closest pairs first.
    struct Pair
    {
        double d;
        size_t p, e;
    };
    // Holds only pairs within the match limits. Absent people add none, so a track on someone
    // absent stays unused and makes a ghost.
    std::vector<Pair> pairs;
    for (size_t p = 0; p < people_; ++p)
    {
        if (!present[p])
            continue;
        for (size_t e = 0; e < estimates.size(); ++e)
        {
            if (matches(truth[p], estimates[e].at))
                pairs.push_back({dist(truth[p], estimates[e].at), p, e});
        }
    }
    // The order decides who gets a contested track: with A 0.2 m and B 0.1 m from track 1, B takes
    // it and A can only get another one.
    std::sort(pairs.begin(), pairs.end(), [](const Pair& a, const Pair& b) { return a.d < b.d; });
    std::vector<int> match_of_person(people_, -1);
    std::vector<bool> used(estimates.size(), false);
    for (const Pair& pr : pairs)
    {
        if (match_of_person[pr.p] >= 0 || used[pr.e])
            continue;
        match_of_person[pr.p] = static_cast<int>(pr.e);
        used[pr.e] = true;
    }
    std::vector<Point2> present_points;
    for (size_t p = 0; p < people_; ++p)
    {
        // Set before the presence check, so an absent person reads false and not the value of an
        // earlier frame.
        matched_last_[p] = match_of_person[p] >= 0;
        if (!present[p])
            continue;
        present_points.push_back(truth[p]);
        ++present_count_;
        if (first_present_[p] < 0)
            first_present_[p] = static_cast<int>(frames_);
        const int e = match_of_person[p];
        // counted narrows only the tracked share and the share since the first match; detection,
        // errors, switches and ghosts still take the frame.
        const bool counts = counted == nullptr || (*counted)[p];
        counted_frames_[p] += counts ? 1 : 0;
        counted_matched_[p] += counts && e >= 0 ? 1 : 0;
        // first_matched_ is set further down, so e >= 0 is what lets the first matched frame
        // itself count. Miss, miss, hit, miss, hit gives 3 frames, 2 of them matched.
        if (counts && (first_matched_[p] >= 0 || e >= 0))
            ++present_since_match_[p];
        if (apart[p] && (first_matched_[p] >= 0 || e >= 0))
        {
            ++apart_since_match_[p];
            apart_matched_since_match_[p] += e >= 0 ? 1 : 0;
        }
        if (apart[p])
        {
            ++apart_frames_[p];
            apart_matched_[p] += e >= 0 ? 1 : 0;
            if (first_frames == nullptr || !(*first_frames)[p])
            {
                ++settled_frames_[p];
                settled_matched_[p] += e >= 0 ? 1 : 0;
            }
            if (e >= 0)
            {
                // A miss within the stretch keeps the id: 3, miss, 5 is a switch.
                if (apart_id_[p] != 0 && apart_id_[p] != estimates[e].id)
                    ++apart_switches_[p];
                apart_id_[p] = estimates[e].id;
            }
        }
        else
        {
            // Forgets the id when the person is no longer apart, so a new id after a meeting is a
            // switch in switches_ but not in apart_switches_.
            apart_id_[p] = 0;
        }
        if (e < 0)
            continue;
        ++matched_count_;
        matched_since_match_[p] += counts ? 1 : 0;
        if (first_matched_[p] < 0)
            first_matched_[p] = static_cast<int>(frames_);
        const double d = dist(truth[p], estimates[e].at);
        squared_error_ += d * d;
        const Point2& at = estimates[e].at;
        // Signed and radial only: positive means reported too far away. Errors of +0.1 and -0.1
        // cancel in the mean but leave an RMS of 0.1, hence the two sums.
        const double range_error = std::hypot(at.x, at.y) - std::hypot(truth[p].x, truth[p].y);
        range_error_ += range_error;
        squared_range_error_ += range_error * range_error;
        const uint32_t id = estimates[e].id;
        // last_id_ outlives unmatched frames, so a person found again under another id counts as a
        // switch: 4, miss, 4, 6 is one.
        if (last_id_[p] != 0 && last_id_[p] != id)
        {
            ++switches_;
            ++person_switches_[p];
        }
        last_id_[p] = id;
    }
    // Adds one per frame, however many tracks are unmatched.
    if (std::find(used.begin(), used.end(), false) != used.end())
        ++ghost_frames_;
    for (size_t e = 0; e < estimates.size(); ++e)
    {
        TrackUse& use = tracks_[estimates[e].id];
        ++use.frames;
        if (used[e])
            ++use.matched;
    }
    std::vector<Point2> estimate_points;
    for (const Estimate& e : estimates)
        estimate_points.push_back(e.at);
    // Frames with neither people nor tracks would add zeros and flatter the mean. With only one
    // side empty, ospa gives exactly the cutoff.
    if (!present_points.empty() || !estimate_points.empty())
    {
        ospa_sum_ += ospa(present_points, estimate_points, kOspaCutoff);
        ++ospa_frames_;
    }
    // Comes last, since the code above uses frames_ as the index of the current frame.
    ++frames_;
}

double ScoreCard::detection_rate() const
{
    return present_count_ == 0 ? 0.0 : static_cast<double>(matched_count_) / present_count_;
}

double ScoreCard::false_tracks_per_minute() const
{
    uint32_t false_tracks = 0;
    for (const auto& [id, use] : tracks_)
    {
        // A track is false when matched in less than half of its frames: 4 of 10 is false, 5 of 10
        // is not.
        if (2 * use.matched < use.frames)
            ++false_tracks;
    }
    const double minutes = frames_ * period_ / 60.0;
    return minutes > 0 ? false_tracks / minutes : 0.0;
}

double ScoreCard::ghost_frame_share() const
{
    return frames_ == 0 ? 0.0 : static_cast<double>(ghost_frames_) / frames_;
}

double ScoreCard::rmse_m() const
{
    return matched_count_ == 0 ? 0.0 : std::sqrt(squared_error_ / matched_count_);
}

double ScoreCard::mean_range_error_m() const
{
    return matched_count_ == 0 ? 0.0 : range_error_ / matched_count_;
}

double ScoreCard::rms_range_error_m() const
{
    return matched_count_ == 0 ? 0.0 : std::sqrt(squared_range_error_ / matched_count_);
}

double ScoreCard::worst_kept_after_confirmation() const
{
    double worst = 1.0;
    for (size_t p = 0; p < people_; ++p)
    {
        // Someone never matched pulls the result to 0 here, whereas worst_share skips people
        // without frames.
        const double share = present_since_match_[p] == 0
                                 ? 0.0
                                 : static_cast<double>(matched_since_match_[p]) / present_since_match_[p];
        worst = std::min(worst, share);
    }
    return worst;
}

double ScoreCard::ospa_m() const
{
    return ospa_frames_ == 0 ? 0.0 : ospa_sum_ / ospa_frames_;
}

uint32_t ScoreCard::identity_switches() const
{
    return switches_;
}

double ScoreCard::time_to_confirm_s() const
{
    double sum = 0.0;
    int n = 0;
    for (size_t p = 0; p < people_; ++p)
    {
        if (first_matched_[p] < 0)
            continue;
        // Never negative, as only present people are matched. Present from frame 10 and matched at
        // 14 with a 0.1 s period gives 0.4 s. People never matched are left out of the mean.
        sum += (first_matched_[p] - first_present_[p]) * period_;
        ++n;
    }
    return n == 0 ? -1.0 : sum / n;
}

double ScoreCard::tracked_share(size_t p) const
{
    return counted_frames_[p] == 0 ? -1.0 : static_cast<double>(counted_matched_[p]) / counted_frames_[p];
}

double ScoreCard::apart_share(size_t p) const
{
    return apart_frames_[p] == 0 ? -1.0 : static_cast<double>(apart_matched_[p]) / apart_frames_[p];
}

double ScoreCard::worst_apart_share() const
{
    return worst_share(apart_matched_, apart_frames_);
}

double ScoreCard::worst_apart_share_settled() const
{
    return worst_share(settled_matched_, settled_frames_);
}

double ScoreCard::worst_switches_per_minute() const
{
    const double minutes = frames_ * period_ / 60.0;
    // max_element returns end() on an empty vector, which must not be dereferenced.
    const uint32_t most =
        people_ == 0 ? 0 : *std::max_element(person_switches_.begin(), person_switches_.end());
    return minutes > 0 ? most / minutes : 0.0;
}

double ScoreCard::worst_apart_switches_per_minute() const
{
    const double minutes = frames_ * period_ / 60.0;
    const uint32_t most =
        people_ == 0 ? 0 : *std::max_element(apart_switches_.begin(), apart_switches_.end());
    return minutes > 0 ? most / minutes : 0.0;
}

double ScoreCard::worst_apart_share_after_first_match() const
{
    return worst_share(apart_matched_since_match_, apart_since_match_);
}
