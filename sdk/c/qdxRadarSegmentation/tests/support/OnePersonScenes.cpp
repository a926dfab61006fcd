// One-person scenes of the tests and the bench: paths across the line of
// sight, along the edge of the view, round a room, and sharp turns.
#include <cmath>

#include "SceneSynth.h"

namespace segtrack_scene
{

namespace
{
// Describes one-person scenes as lines in metres, with x ahead and y to the side, which walk()
// turns into timed waypoints and scene_of() completes with reflectors and a noise seed. The first
// leg starts at 0.5 s, and until then the person stands at the first point. Durations have to fit
// the walk, since a person whose waypoints have run out stays at the last one.
constexpr double kPi = 3.14159265358979323846;

// The points of the line through (x0, 0) at path_angle_deg to the line of
// sight that lie within 50 degrees of it and between 0.6 and 4.5 m.
std::vector<Xy> line_in_view(double x0, double path_angle_deg)
{
    const double a = path_angle_deg * kPi / 180.0;
    const auto inside = [&](double t)
    {
        const Xy p{x0 + t * std::cos(a), t * std::sin(a)};
        const double r = std::hypot(p.x, p.y);
        return p.x > 0.0 && r >= 0.6 && r <= 4.5 && std::fabs(std::atan2(p.y, p.x)) <= 50.0 * kPi / 180.0;
    };
    double low = 0.0, high = 0.0;
    // The search starts at t = 0, so (x0, 0) has to lie in view itself. A step is tried before it
    // is taken: for x0 = 1 at 90 degrees both ends stop at 1.15 m, inside the 1.19 m that 50
    // degrees allow.
    while (inside(low - 0.05))
        low -= 0.05;
    while (inside(high + 0.05))
        high += 0.05;
    return {{x0 + low * std::cos(a), low * std::sin(a)}, {x0 + high * std::cos(a), high * std::sin(a)}};
}

// The person stays where he is until t_s (breathing), then walks on.
void sit_until(Person& p, double t_s)
{
    const Waypoint last = p.path.back();
    // Two waypoints at one place give a radial speed of 0, which is what makes render() apply the
    // breathing.
    p.path.push_back({t_s, last.range_m, last.angle_deg});
}

void walk_on(Person& p, const std::vector<Xy>& line, double speed)
{
    const Person next = walk(line, speed, p.path.back().t_s);
    // The first point repeats the place and time already at the end of the path, so it is left
    // out; line has to begin where the person is.
    for (size_t i = 1; i < next.path.size(); ++i)
        p.path.push_back(next.path[i]);
}

} // namespace

Scene across_at_1m_scene(double path_angle_deg)
{
    const std::vector<Xy> ends = line_in_view(1.0, path_angle_deg);
    const std::string name =
        "one person across at 1 m, path at " + std::to_string(static_cast<int>(path_angle_deg)) + " deg";
    Scene s = scene_of(name.c_str(), {walk({ends[0], ends[1], ends[0], ends[1]}, 1.0, 0.5)}, 0.0, 60);
    // The length of the walk depends on the angle, so the duration is set only now: at 90 degrees
    // three crossings of 2.3 m from 0.5 s end at 7.4 s, giving 7.9 s.
    s.duration_s = s.people[0].path.back().t_s + 0.5;
    return s;
}

Scene across_at_1_5m_scene()
{
    return scene_of("one person across at 1.5 m, y -2.5 to 2.5 m",
                    {walk({{1.5, -2.5}, {1.5, 2.5}, {1.5, -2.5}, {1.5, 2.5}}, 1.0, 0.5)}, 15.5, 61);
}

Scene across_at_2_5m_scene()
{
    return scene_of("one person across at 2.5 m",
                    {walk({{2.5, -2.5}, {2.5, 2.5}, {2.5, -2.5}, {2.5, 2.5}}, 1.0, 0.5)}, 15.5, 62);
}

Scene along_the_edge_scene()
{
    const double a = 50.0 * kPi / 180.0;
    const Xy near{std::cos(a), std::sin(a)}, far{3.0 * std::cos(a), 3.0 * std::sin(a)};
    return scene_of("one person along the edge of the view, 1.2 m/s",
                    {walk({near, far, near, far, near, far}, 1.2, 0.5)}, 9.0, 63);
}

Scene round_the_room_scene()
{
    const std::vector<Xy> room = {{1.5, -1.5}, {4.0, -1.5}, {4.0, 1.5}, {1.5, 1.5}, {1.5, -1.5},
                                  {4.0, -1.5}, {4.0, 1.5},  {1.5, 1.5}, {1.5, -1.5}};
    return scene_of("one person round a 3 x 2.5 m room", {walk(room, 1.0, 0.5)}, 22.5, 64);
}

Scene sits_then_walks_off_scene()
{
    Person p = walk({{4.0, -1.0}, {2.0, 0.4}}, 0.8, 0.5);
    p.breathing_mm = 5.0;
    p.breathing_hz = 0.3;
    sit_until(p, p.path.back().t_s + 30.0);
    walk_on(p, {{2.0, 0.4}, {3.5, 1.2}, {6.0, 1.2}}, 0.8);
    Scene s = scene_of("one person sits 30 s, then walks off", {p}, 0.0, 65);
    // He is seated at 3.55 s, gets up at 33.55 s and reaches the last point at 38.8 s; 6 s more
    // keep him standing there, 6.1 m away.
    s.duration_s = p.path.back().t_s + 6.0;
    return s;
}

Scene fast_radial_turns_scene()
{
    const double a = 10.0 * kPi / 180.0;
    const Xy near{std::cos(a), std::sin(a)}, far{4.5 * std::cos(a), 4.5 * std::sin(a)};
    return scene_of("one person radial at 2 m/s with turns", {walk({near, far, near, far, near}, 2.0, 0.5)},
                    8.0, 66);
}

Scene u_turn_scene()
{
    return scene_of(
        "one person with a 0.6 m U-turn, 2 m/s",
        {walk({{1.0, -0.3}, {4.0, -0.3}, {4.0, 0.3}, {1.0, 0.3}, {1.0, -0.3}, {4.0, -0.3}}, 2.0, 0.5)}, 7.0,
        67);
}

std::vector<Scene> one_person_scenes()
{
    return {across_at_1m_scene(30.0),    across_at_1m_scene(60.0),  across_at_1m_scene(90.0),
            across_at_1_5m_scene(),      along_the_edge_scene(),    round_the_room_scene(),
            sits_then_walks_off_scene(), fast_radial_turns_scene(), u_turn_scene(),
            across_at_2_5m_scene()};
}

} // namespace segtrack_scene
