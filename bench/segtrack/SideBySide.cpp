// Figures of two builds, scene by scene.
#include "SideBySide.h"

#include <algorithm>
#include <cstdio>

// Collects the figures of several builds and prints them as one table. figures_of reduces a score
// card to plain numbers, add files them under the current section and scene, and print condenses
// the runs of each row. section() has to come before the add calls it applies to, since the
// section is part of a row's key. Builds are told apart by position alone, so each per_build must
// follow the order of builds_.
SideBySide::Figures SideBySide::figures_of(const ScoreCard& strict, int64_t still_frames,
                                           int64_t still_tracked)
{
    Figures f;
    for (size_t p = 0; p < strict.people(); ++p)
        f.tracked.push_back(strict.tracked_share(p));
    f.ghosts = strict.ghost_frame_share();
    f.false_per_minute = strict.false_tracks_per_minute();
    f.range_bias_m = strict.mean_range_error_m();
    f.switches = strict.identity_switches();
    f.still_frames = still_frames;
    f.still_tracked = still_tracked;
    return f;
}

void SideBySide::add(const std::string& scene, const std::vector<Figures>& per_build)
{
    auto row = std::find_if(rows_.begin(), rows_.end(),
                            [&](const Row& r) { return r.section == section_ && r.scene == scene; });
    if (row == rows_.end())
    {
        // One empty list per build makes the indexing below valid. The iterator is fetched again
        // because push_back may move the rows.
        rows_.push_back({section_, scene, 0, std::vector<std::vector<Figures>>(builds_.size())});
        row = rows_.end() - 1;
    }
    ++row->runs;
    for (size_t b = 0; b < builds_.size() && b < per_build.size(); ++b)
        row->per_build[b].push_back(per_build[b]);
}

namespace
{

// "mean" or, over several runs, "mean/worst" of one person's shares, in percent.
std::string share_text(const std::vector<SideBySide::Figures>& runs, size_t person)
{
    double sum = 0, worst = 1;
    int n = 0;
    for (const SideBySide::Figures& f : runs)
    {
        // A share of -1 means no frames to judge; adding it would drag down the mean, so n counts
        // only real shares.
        if (person >= f.tracked.size() || f.tracked[person] < 0)
            continue;
        sum += f.tracked[person];
        worst = std::min(worst, f.tracked[person]);
        ++n;
    }
    if (n == 0)
        return "-";
    char text[32];
    if (n == 1)
        std::snprintf(text, sizeof(text), "%.0f", 100.0 * sum);
    else
        std::snprintf(text, sizeof(text), "%.0f/%.0f", 100.0 * sum / n, 100.0 * worst);
    return text;
}

} // namespace

void SideBySide::print() const
{
    if (!active())
        return;
    std::printf("\nSide by side, strict matcher, every scene of the run above\n");
    for (size_t b = 0; b < builds_.size(); ++b)
        std::printf("  %c: %s\n", char('A' + b), builds_[b].c_str());
    std::printf("%-62s %-5s %-30s %7s %9s %6s %9s %11s\n", "scene (runs)", "build", "tracked % per person",
                "ghosts", "false/min", "id sw", "rng bias", "still trk");
    std::string section;
    for (const Row& row : rows_)
    {
        if (row.section != section)
        {
            section = row.section;
            std::printf("%s\n", section.c_str());
        }
        // The longest list of any build sets the number of shares, so the builds' lines show the
        // same people; a missing one prints "-".
        size_t people = 0;
        for (const auto& runs : row.per_build)
            for (const Figures& f : runs)
                people = std::max(people, f.tracked.size());
        for (size_t b = 0; b < row.per_build.size(); ++b)
        {
            const std::vector<Figures>& runs = row.per_build[b];
            std::string shares;
            for (size_t p = 0; p < people; ++p)
                shares += (p == 0 ? "" : " ") + share_text(runs, p);
            double ghosts = 0, false_pm = 0, bias = 0;
            uint32_t switches = 0;
            int64_t still = 0, still_tracked = 0;
            for (const Figures& f : runs)
            {
                ghosts += f.ghosts;
                false_pm += f.false_per_minute;
                bias += f.range_bias_m;
                switches += f.switches;
                still += f.still_frames;
                still_tracked += f.still_tracked;
            }
            // A build without runs has zero sums; dividing by 1 prints zeros instead of NaN.
            const double n = runs.empty() ? 1.0 : double(runs.size());
            char still_text[32] = "-";
            // Pooled over the runs, so longer ones weigh more: 10 of 10 and 0 of 30 frames give
            // 25.0%, not 50%.
            if (still > 0)
                std::snprintf(still_text, sizeof(still_text), "%.1f%%", 100.0 * still_tracked / still);
            // Only the first build's line carries the scene name, with the run count when above 1.
            const std::string name =
                b == 0 ? row.scene + (row.runs > 1 ? " (" + std::to_string(row.runs) + ")" : "") : "";
            std::printf("%-62s %-5c %-30s %6.1f%% %9.2f %6u %+9.3f %11s\n", name.c_str(), char('A' + b),
                        shares.c_str(), 100.0 * ghosts / n, false_pm / n, switches, bias / n, still_text);
        }
    }
    std::printf(
        "(tracked: each person's share of his trackable frames (in the view and the range, walking or\n"
        " breathing), over several runs mean/worst; ghosts, false/min, rng bias: means over the runs;\n"
        " id sw: identity switches summed over the runs; still trk: share of the frames of people at\n"
        " rest with a track on them, over all runs)\n");
}
