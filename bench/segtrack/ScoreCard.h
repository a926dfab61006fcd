// Tracking scores of one scene: tracks against ground truth frame by frame.
#ifndef SEGTRACK_BENCH_SCORE_CARD_H
#define SEGTRACK_BENCH_SCORE_CARD_H

#include <cstddef>
#include <cstdint>
#include <map>
#include <vector>

struct Point2
{
    double x, y;
};

struct Estimate
{
    uint32_t id;
    Point2 at;
};

class ScoreCard
{
public:
    // A track matches a person only within match_distance_m of him and, when
    // match_angle_deg > 0, within that many degrees of his bearing.
    ScoreCard(size_t people, double frame_period_s, double match_distance_m = kMatchDistance,
              double match_angle_deg = 0.0);
    // present[p]: person p counts in this frame (it has walked in already);
    // apart[p]: he is apart from everyone else (see apart_people).
    // counted[p] (default: present[p]): the frame counts in his share
    // tracked; a track on a person present but not counted is no ghost.
    // first_frames[p]: one of the frames before a track confirmed on its
    // fifth hit can have found him (see the bench).
    void add_frame(const std::vector<Point2>& truth, const std::vector<bool>& present,
                   const std::vector<bool>& apart, const std::vector<Estimate>& estimates,
                   const std::vector<bool>* counted = nullptr,
                   const std::vector<bool>* first_frames = nullptr);

    size_t people() const { return people_; }
    double detection_rate() const;
    double false_tracks_per_minute() const;
    // Share of frames that report a track matched to nobody.
    double ghost_frame_share() const;
    double rmse_m() const;
    // Reported range minus true range of matched tracks: mean and RMS.
    double mean_range_error_m() const;
    double rms_range_error_m() const;
    // Smallest share, over the people, of their present frames from their
    // first match on in which they were matched (0 for anyone never matched).
    double worst_kept_after_confirmation() const;
    double ospa_m() const;
    uint32_t identity_switches() const;
    // Mean over people of the time from their first present frame to their
    // first matched frame; negative when nobody was matched.
    double time_to_confirm_s() const;
    // Smallest share, over the people, of their apart frames in which they
    // were matched (1 when nobody was ever apart).
    double worst_apart_share() const;
    // Share of person p's apart frames in which he was matched (-1: never apart).
    double apart_share(size_t p) const;
    // The same from his first match on: without the frames a new track
    // needs to be confirmed (1 when nobody was apart after his first match).
    double worst_apart_share_after_first_match() const;
    // The same leaving aside the apart frames in which no track confirmed on
    // its fifth hit can have found him yet.
    double worst_apart_share_settled() const;
    // Largest number of identity switches of one person per minute.
    double worst_switches_per_minute() const;
    // The same, counting only switches between two matched frames of one
    // stretch in which the person stayed apart: where two people share a
    // cell, who is who cannot be told, and a swap there is no tracker fault.
    double worst_apart_switches_per_minute() const;
    // Matched track id of person p in the last frame (0: none).
    uint32_t last_id(size_t p) const { return last_id_[p]; }
    // Whether person p was matched in the last frame.
    bool matched_last(size_t p) const { return matched_last_[p]; }
    // Share of person p's counted frames in which he was matched (-1: none counted).
    double tracked_share(size_t p) const;

    static constexpr double kMatchDistance = 1.0; // m
    static constexpr double kOspaCutoff = 1.0;    // m

private:
    bool matches(const Point2& person, const Point2& track) const;

    size_t people_;
    double period_;
    double match_distance_, match_angle_;
    uint32_t frames_ = 0, ghost_frames_ = 0;
    uint64_t present_count_ = 0, matched_count_ = 0;
    double squared_error_ = 0.0;
    double range_error_ = 0.0, squared_range_error_ = 0.0;
    double ospa_sum_ = 0.0;
    uint32_t ospa_frames_ = 0;
    uint32_t switches_ = 0;
    std::vector<uint32_t> last_id_;
    std::vector<int> first_present_, first_matched_;
    std::vector<uint32_t> present_since_match_, matched_since_match_;
    std::vector<uint32_t> apart_frames_, apart_matched_, person_switches_;
    std::vector<uint32_t> apart_id_, apart_switches_; // id matched in the current apart stretch
    std::vector<uint32_t> apart_since_match_, apart_matched_since_match_;
    std::vector<uint32_t> settled_frames_, settled_matched_;
    std::vector<uint32_t> counted_frames_, counted_matched_;
    std::vector<bool> matched_last_;
    struct TrackUse
    {
        uint32_t frames = 0, matched = 0;
    };
    std::map<uint32_t, TrackUse> tracks_;
};

#endif
