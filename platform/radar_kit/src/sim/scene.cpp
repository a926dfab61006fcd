/*
 * Turns a JSON scene into moving point targets and works out what a board at the origin sees of
 * them at a given time. fromJson() checks the text and builds the targets, and echoesAt() asks
 * each one for its echo. Positions are computed from the time alone, so nothing is stepped between
 * calls and times may come in any order. The parsing helpers throw on bad input, which fromJson()
 * turns into a null result with a message.
 */
#include "scene.h"

#include <cmath>

#include <nlohmann/json.hpp>

namespace qdx::sim
{
namespace
{

double length(Point a, Point b)
{
    return std::hypot(b.x - a.x, b.y - a.y);
}

// Scene of the board when nothing else is configured: two people walking,
// one sitting and breathing, a cabinet and a plant pot.
const char* const kDefaultScene = R"({
  "noise": 0.0005,
  "targets": [
    {"type": "walker", "path": [[-1.5, 2.0], [1.5, 5.0]], "speed": 0.8, "rcs": 1.0},
    {"type": "walker", "path": [[1.8, 1.5], [1.8, 6.5], [-1.8, 6.5], [-1.8, 1.5]], "loop": true,
     "speed": 0.5, "rcs": 0.8},
    {"type": "sitter", "position": [-0.8, 3.0], "breathing_rate_hz": 0.25, "breathing_amplitude_m": 0.005,
     "heart_rate_hz": 1.1, "heart_amplitude_m": 0.0002, "rcs": 0.6},
    {"type": "reflector", "position": [1.0, 7.5], "rcs": 3.0},
    {"type": "reflector", "position": [-2.5, 4.0], "rcs": 1.0}
  ]
})";

Point parsePoint(const nlohmann::json& value, const std::string& what)
{
    if (!value.is_array() || value.size() != 2 || !value[0].is_number() || !value[1].is_number())
    {
        throw std::invalid_argument(what + " must be an array [x, y] of two numbers");
    }
    return Point{value[0].get<double>(), value[1].get<double>()};
}

// Reads an optional number: a missing key gives fallback unchecked, while a present one must be
// finite and no less than min. With min 0.0, a value of -1 throws and 0 passes.
double number(const nlohmann::json& object, const char* key, double fallback, double min,
              const std::string& where)
{
    if (!object.contains(key))
    {
        return fallback;
    }
    const auto& value = object.at(key);
    if (!value.is_number())
    {
        throw std::invalid_argument(where + ": \"" + key + "\" must be a number");
    }
    const double v = value.get<double>();
    if (!std::isfinite(v) || v < min)
    {
        throw std::invalid_argument(where + ": \"" + key + "\" must be at least " + std::to_string(min));
    }
    return v;
}

} // namespace

// Builds the arc-length table that positionAt() searches, with one entry per path point. The
// looped walker of the default scene has sides of 5, 3.6, 5 and 3.6 m, so its table is 0, 5, 8.6,
// 13.6, 17.2.
Target Target::walker(std::vector<Point> path, double speed, bool loop, double rcs)
{
    Target t;
    t.kind_ = Kind::Walker;
    t.rcs_ = rcs;
    t.speed_ = speed;
    t.loop_ = loop;
    if (loop && !path.empty())
    {
        // Repeating the first point makes the way back to the start an ordinary segment.
        path.push_back(path.front());
    }
    t.path_ = std::move(path);
    double s = 0.0;
    for (std::size_t i = 0; i < t.path_.size(); ++i)
    {
        if (i > 0)
        {
            s += length(t.path_[i - 1], t.path_[i]);
        }
        t.cumulative_.push_back(s);
    }
    return t;
}

Target Target::sitter(Point position, double breathingRateHz, double breathingAmplitudeM, double heartRateHz,
                      double heartAmplitudeM, double rcs)
{
    Target t;
    t.kind_ = Kind::Sitter;
    t.position_ = position;
    t.breathingRate_ = breathingRateHz;
    t.breathingAmplitude_ = breathingAmplitudeM;
    t.heartRate_ = heartRateHz;
    t.heartAmplitude_ = heartAmplitudeM;
    t.rcs_ = rcs;
    return t;
}

Target Target::reflector(Point position, double rcs)
{
    Target t;
    t.kind_ = Kind::Reflector;
    t.position_ = position;
    t.rcs_ = rcs;
    return t;
}

// Folds the distance walked by time t into the path, then interpolates within the segment it falls
// on. With the table 0, 5, 8.6, 13.6, 17.2 at 0.5 m/s, t = 20 gives s = 10, so i stops at 3 and f
// = (10 - 8.6) / 5 = 0.28.
Point Target::positionAt(double t) const
{
    if (kind_ != Kind::Walker)
    {
        return position_;
    }
    // A path of no length would make the fmod below yield NaN. Checking the size first also keeps
    // back() off an empty table.
    if (path_.size() < 2 || cumulative_.back() <= 0.0)
    {
        return path_.empty() ? Point{} : path_.front();
    }
    const double total = cumulative_.back();
    // A closed path is walked round and round; an open one back and forth.
    double s = std::fmod(speed_ * t, loop_ ? total : 2.0 * total);
    // fmod keeps the sign of its first operand, so a negative time needs one period added.
    if (s < 0.0)
    {
        s += loop_ ? total : 2.0 * total;
    }
    // The second half of the period is the way back: with total 4, s = 5 becomes 3.
    if (!loop_ && s > total)
    {
        s = 2.0 * total - s;
    }
    std::size_t i = 1;
    while (i + 1 < cumulative_.size() && cumulative_[i] < s)
    {
        ++i;
    }
    // Repeated points give a segment of zero length; f = 0 then avoids dividing by zero.
    const double segment = cumulative_[i] - cumulative_[i - 1];
    const double f = segment > 0.0 ? (s - cumulative_[i - 1]) / segment : 0.0;
    return Point{path_[i - 1].x + f * (path_[i].x - path_[i - 1].x),
                 path_[i - 1].y + f * (path_[i].y - path_[i - 1].y)};
}

// Motion along the line of sight as a sum of two sines, added to the range and not to the
// position. With 0.25 Hz and 0.005 m, breathing peaks at 2 pi * 0.25 * 0.005, about 0.0079 m/s.
double Target::radialOffsetAt(double t) const
{
    if (kind_ != Kind::Sitter)
    {
        return 0.0;
    }
    constexpr double kTwoPi = 6.283185307179586;
    return breathingAmplitude_ * std::sin(kTwoPi * breathingRate_ * t) +
           heartAmplitude_ * std::sin(kTwoPi * heartRate_ * t);
}

Echo Target::echoAt(double t) const
{
    auto rangeAt = [this](double time)
    {
        const Point p = positionAt(time);
        return std::hypot(p.x, p.y) + radialOffsetAt(time);
    };
    const Point p = positionAt(t);
    Echo e;
    e.range = rangeAt(t);
    // x comes first so that 0 points along y, straight ahead: (1, 1) gives +pi/4 and (-1, 1) gives
    // -pi/4.
    e.angle = std::atan2(p.x, p.y);
    e.rcs = rcs_;
    e.phase = phase_;
    if (kind_ != Kind::Reflector)
    {
        // Forward difference over 1 ms: smooth enough for one frame, and
        // it never looks back past the scene's start.
        constexpr double h = 0.001;
        e.radialSpeed = (rangeAt(t + h) - e.range) / h;
    }
    return e;
}

// Times are taken relative to origin, so a scene loaded at 100 s shows its start positions then.
// Clearing out leaves its capacity, which spares a reused vector further allocations.
void Scene::echoesAt(double t, std::vector<Echo>& out) const
{
    out.clear();
    for (const Target& target : targets)
    {
        out.push_back(target.echoAt(t - origin));
    }
}

// Stops at the first problem and drops the half-built scene. Keys that are not asked for are
// ignored, and without "targets" the scene has noise only.
std::shared_ptr<Scene> Scene::fromJson(const std::string& text, std::string& error)
{
    try
    {
        const auto root = nlohmann::json::parse(text);
        if (!root.is_object())
        {
            throw std::invalid_argument("the scene must be a JSON object");
        }
        auto scene = std::make_shared<Scene>();
        scene->noise = number(root, "noise", scene->noise, 0.0, "scene");
        if (root.contains("targets"))
        {
            const auto& targets = root.at("targets");
            if (!targets.is_array())
            {
                throw std::invalid_argument("\"targets\" must be an array");
            }
            for (std::size_t i = 0; i < targets.size(); ++i)
            {
                const auto& t = targets[i];
                const std::string where = "target " + std::to_string(i);
                if (!t.is_object() || !t.contains("type") || !t.at("type").is_string())
                {
                    throw std::invalid_argument(where + ": an object with a \"type\" text is expected");
                }
                const std::string type = t.at("type").get<std::string>();
                const double rcs = number(t, "rcs", 1.0, 1e-6, where);
                Target target;
                if (type == "walker")
                {
                    if (!t.contains("path") || !t.at("path").is_array() || t.at("path").size() < 2)
                    {
                        throw std::invalid_argument(where + ": \"path\" needs at least two points");
                    }
                    std::vector<Point> path;
                    for (const auto& p : t.at("path"))
                    {
                        path.push_back(parsePoint(p, where + " path point"));
                    }
                    bool loop = false;
                    if (t.contains("loop"))
                    {
                        if (!t.at("loop").is_boolean())
                        {
                            throw std::invalid_argument(where + ": \"loop\" must be true or false");
                        }
                        loop = t.at("loop").get<bool>();
                    }
                    target = Target::walker(std::move(path), number(t, "speed", 1.0, 0.0, where), loop, rcs);
                }
                else if (type == "sitter" || type == "reflector")
                {
                    if (!t.contains("position"))
                    {
                        throw std::invalid_argument(where + ": \"position\" is missing");
                    }
                    const Point position = parsePoint(t.at("position"), where + " position");
                    target = type == "reflector"
                                 ? Target::reflector(position, rcs)
                                 : Target::sitter(position, number(t, "breathing_rate_hz", 0.25, 0.0, where),
                                                  number(t, "breathing_amplitude_m", 0.005, 0.0, where),
                                                  number(t, "heart_rate_hz", 1.1, 0.0, where),
                                                  number(t, "heart_amplitude_m", 0.0002, 0.0, where), rcs);
                }
                else
                {
                    throw std::invalid_argument(where + ": unknown type \"" + type +
                                                "\" (walker, sitter or reflector)");
                }
                // A fixed, distinct start phase per target keeps echoes from
                // adding up in the same phase.
                target.phase_ = std::fmod(2.399963229728653 * static_cast<double>(i + 1), 6.283185307179586);
                // The factories leave phase_ at 0, so it is set just before the move. Index 2, for
                // example, gets 3 * 2.39996 = 7.19989, reduced to 0.91670 rad.
                scene->targets.push_back(std::move(target));
            }
        }
        // A reused string may still hold the message of an earlier failure.
        error.clear();
        return scene;
    }
    catch (const std::exception& e)
    {
        error = e.what();
        return nullptr;
    }
}

// Parses anew on each call, so every caller gets a separate Scene whose origin it can set.
std::shared_ptr<Scene> Scene::embeddedDefault()
{
    std::string error;
    return fromJson(kDefaultScene, error);
}

} // namespace qdx::sim
