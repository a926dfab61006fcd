// The scene in front of the boards: people walking on paths, people
// sitting and breathing, static reflectors and the receiver noise.
// Coordinates in metres: x to the right, y straight ahead of the board.
#pragma once

#include <memory>
#include <string>
#include <vector>

namespace qdx::sim
{

struct Point
{
    double x = 0.0;
    double y = 0.0;
};

// A target as one board sees it at one moment.
struct Echo
{
    double range = 0.0;       // m
    double radialSpeed = 0.0; // m/s, positive receding
    double angle = 0.0;       // rad, positive to the right
    double rcs = 1.0;         // m^2
    double phase = 0.0;       // rad, fixed per target
};

class Target
{
public:
    enum class Kind
    {
        Walker,
        Sitter,
        Reflector
    };

    static Target walker(std::vector<Point> path, double speed, bool loop, double rcs);
    static Target sitter(Point position, double breathingRateHz, double breathingAmplitudeM,
                         double heartRateHz, double heartAmplitudeM, double rcs);
    static Target reflector(Point position, double rcs);

    Kind kind() const { return kind_; }
    Echo echoAt(double t) const;

private:
    Point positionAt(double t) const;
    double radialOffsetAt(double t) const;

    Kind kind_ = Kind::Reflector;
    double rcs_ = 1.0;
    std::vector<Point> path_;
    std::vector<double> cumulative_; // arc length at each path point
    double speed_ = 0.0;
    bool loop_ = false;
    Point position_;
    double breathingRate_ = 0.0, breathingAmplitude_ = 0.0, heartRate_ = 0.0, heartAmplitude_ = 0.0;
    double phase_ = 0.0;
    friend class Scene;
};

class Scene
{
public:
    double noise = 0.0005; // standard deviation in normalised sample units
    std::vector<Target> targets;
    // Simulated time at which the scene was loaded: its people start on
    // their paths then.
    double origin = 0.0;

    // Echoes of every target at simulated time t (s), into out.
    void echoesAt(double t, std::vector<Echo>& out) const;

    // Parses a scene; null with a description in error when the text is no
    // valid scene.
    static std::shared_ptr<Scene> fromJson(const std::string& text, std::string& error);
    static std::shared_ptr<Scene> embeddedDefault();
};

} // namespace qdx::sim
