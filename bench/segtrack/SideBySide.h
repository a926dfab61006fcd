// Two builds of the segmentation library on the same scenes: the figures of
// each, scene by scene, gathered over the runs of a scene (its noise seeds)
// and printed one line per build under each other.
#ifndef SEGTRACK_BENCH_SIDE_BY_SIDE_H
#define SEGTRACK_BENCH_SIDE_BY_SIDE_H

#include <cstddef>
#include <string>
#include <vector>

#include "ScoreCard.h"

class SideBySide
{
public:
    // What one build made of one run of a scene.
    struct Figures
    {
        std::vector<double> tracked; // per person, share of his trackable frames (-1: none)
        double ghosts = 0, false_per_minute = 0, range_bias_m = 0;
        uint32_t switches = 0;
        int64_t still_frames = 0, still_tracked = 0; // frames of people at rest, and of those tracked
    };
    static Figures figures_of(const ScoreCard& strict, int64_t still_frames, int64_t still_tracked);

    explicit SideBySide(std::vector<std::string> builds) : builds_(std::move(builds)) {}
    bool active() const { return builds_.size() > 1; }
    void section(const std::string& title) { section_ = title; }
    // One run of a scene: the figures of every build, in the order of the builds.
    void add(const std::string& scene, const std::vector<Figures>& per_build);
    void print() const;

private:
    struct Row
    {
        std::string section, scene;
        uint32_t runs = 0;
        std::vector<std::vector<Figures>> per_build; // [build][run]
    };
    std::vector<std::string> builds_;
    std::string section_;
    std::vector<Row> rows_;
};

#endif
