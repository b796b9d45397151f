/*
 * Turns an input script into timed input events and plays them. Parse reads the text as one JSON
 * object per line, and ParseLine makes each an action: a trigger (frame or time, optionally
 * counted from a scene) and steps with frame offsets. InputScriptPlayer adds Poll as an Input
 * source; each call moves the actions that have come due into a schedule and passes the events due
 * by this frame to Input::Enqueue. As sources run just before the queue is applied, those events
 * can take effect in the same frame.
 */
#include "platform/input/input_script.h"

#include <algorithm>
#include <fstream>
#include <sstream>

#include <nlohmann/json.hpp>

#include "platform/core/scene_manager.h"
#include "platform/core/time.h"
#include "platform/input/input.h"

namespace platform {
namespace {

using json = nlohmann::json;
using K = InputEvent::Kind;

// Thrown by the helpers below for a line that is JSON but breaks the format; Parse catches it and
// adds the file and line number.
struct LineError {
    std::string what;
};

Vector2 Point(const json& j, const char* key) {
    auto it = j.find(key);
    if (it == j.end()) throw LineError{std::string("missing \"") + key + "\""};
    if (!it->is_array() || it->size() != 2 || !(*it)[0].is_number() || !(*it)[1].is_number())
        throw LineError{std::string("\"") + key + "\" must be [x, y]"};
    return {(*it)[0].get<float>(), (*it)[1].get<float>()};
}

Vector2 PointOf(const json& p) {
    if (!p.is_array() || p.size() != 2 || !p[0].is_number() || !p[1].is_number())
        throw LineError{"every point must be [x, y]"};
    return {p[0].get<float>(), p[1].get<float>()};
}

int Int(const json& j, const char* key, int fallback, int min) {
    auto it = j.find(key);
    if (it == j.end()) return fallback;
    // Read as long long, so that a number too big for int fails the limit instead of being cut
    // down to fit.
    if (!it->is_number_integer() || it->get<long long>() < min || it->get<long long>() > 1000000)
        throw LineError{std::string("\"") + key + "\" must be an integer of at least " + std::to_string(min)};
    return it->get<int>();
}

float Number(const json& j, const char* key) {
    auto it = j.find(key);
    if (it == j.end() || !it->is_number()) throw LineError{std::string("\"") + key + "\" must be a number"};
    return it->get<float>();
}

// The offset counts frames from the one in which the action triggers; Poll adds the two.
void Add(InputScript::Action& a, int offset, InputEvent e) {
    a.steps.push_back({offset, e});
}

InputScript::Action ParseLine(const json& j) {
    if (!j.is_object()) throw LineError{"a line must be a JSON object"};
    InputScript::Action a;
    const bool hasFrame = j.contains("frame");
    const bool hasTime = j.contains("time");
    if (hasFrame == hasTime) throw LineError{"give exactly one of \"frame\" and \"time\""};
    if (hasFrame) {
        a.frame = Int(j, "frame", 0, 1);
    } else {
        if (!j["time"].is_number() || j["time"].get<double>() < 0)
            throw LineError{"\"time\" must be a number of seconds, at least 0"};
        // Poll takes a frame of 0 or more as the trigger, so frame has to stay negative for a
        // timed action.
        a.time = j["time"].get<double>();
    }
    if (auto sc = j.find("scene"); sc != j.end()) {
        if (!sc->is_string() || sc->get<std::string>().empty())
            throw LineError{"\"scene\" must be the name of a scene"};
        a.scene = sc->get<std::string>();
    }
    auto act = j.find("action");
    if (act == j.end() || !act->is_string()) throw LineError{"missing \"action\""};
    const std::string action = act->get<std::string>();
    const int finger = Int(j, "finger", 0, 0);
    if (action == "tap") {
        const Vector2 p = Point(j, "pos");
        Add(a, 0, InputEvent::Pointer(K::PointerDown, finger, p));
        // With hold 3, an action triggered at frame 20 presses at 20 and releases at 23.
        Add(a, Int(j, "hold", 1, 1), InputEvent::Pointer(K::PointerUp, finger, p));
    } else if (action == "press") {
        Add(a, 0, InputEvent::Pointer(K::PointerDown, finger, Point(j, "pos")));
    } else if (action == "move") {
        Add(a, 0, InputEvent::Pointer(K::PointerMove, finger, Point(j, "pos")));
    } else if (action == "release") {
        Add(a, 0, InputEvent::Pointer(K::PointerUp, finger, Point(j, "pos")));
    } else if (action == "drag") {
        auto pts = j.find("points");
        if (pts == j.end() || !pts->is_array() || pts->size() < 2)
            throw LineError{"\"points\" must list at least two [x, y] points"};
        const int steps = Int(j, "steps", 1, 1);
        std::vector<Vector2> points;
        for (const json& p : *pts) points.push_back(PointOf(p));
        // f runs on across the segments, giving each move a frame of its own; moves sharing a
        // frame would merge. Three points with steps 2 give the down at offset 0, moves at 1 to 4
        // and the up at 5.
        int f = 0;
        Add(a, f, InputEvent::Pointer(K::PointerDown, finger, points[0]));
        for (std::size_t i = 1; i < points.size(); ++i) {
            for (int s = 1; s <= steps; ++s) {
                const float t = static_cast<float>(s) / static_cast<float>(steps);
                Add(a, ++f,
                    InputEvent::Pointer(K::PointerMove, finger,
                                        Vector2::LerpUnclamped(points[i - 1], points[i], t)));
            }
        }
        Add(a, ++f, InputEvent::Pointer(K::PointerUp, finger, points.back()));
    } else if (action == "pinch") {
        const Vector2 c = Point(j, "center");
        const float from = Number(j, "from");
        const float to = Number(j, "to");
        if (from < 0 || to < 0) throw LineError{"pinch distances must be at least 0"};
        const int steps = Int(j, "steps", 10, 1);
        // d is the full distance between the fingers, half to each side on a horizontal line: a
        // centre x of 200 and d of 100 put them at 150 and 250.
        auto at = [&](float d, int side) { return Vector2{c.x + side * d / 2.0f, c.y}; };
        Add(a, 0, InputEvent::Pointer(K::PointerDown, finger, at(from, -1)));
        Add(a, 0, InputEvent::Pointer(K::PointerDown, finger + 1, at(from, 1)));
        for (int s = 1; s <= steps; ++s) {
            const float d = from + (to - from) * static_cast<float>(s) / static_cast<float>(steps);
            Add(a, s, InputEvent::Pointer(K::PointerMove, finger, at(d, -1)));
            Add(a, s, InputEvent::Pointer(K::PointerMove, finger + 1, at(d, 1)));
        }
        // One frame after the last move, as Input would hold back an up in the same frame.
        Add(a, steps + 1, InputEvent::Pointer(K::PointerUp, finger, at(to, -1)));
        Add(a, steps + 1, InputEvent::Pointer(K::PointerUp, finger + 1, at(to, 1)));
    } else if (action == "key") {
        auto k = j.find("key");
        KeyCode key = KeyCode::None;
        if (k != j.end() && k->is_string()) {
            if (!KeyCodeFromName(k->get<std::string>(), key))
                throw LineError{"unknown key \"" + k->get<std::string>() + "\""};
        } else if (k != j.end() && k->is_number_integer()) {
            key = static_cast<KeyCode>(k->get<int>());
        } else {
            throw LineError{"\"key\" must be a key name or code"};
        }
        Add(a, 0, InputEvent::Key(true, key));
        Add(a, Int(j, "hold", 1, 1), InputEvent::Key(false, key));
    } else {
        throw LineError{"unknown action \"" + action + "\""};
    }
    return a;
}

}  // namespace

bool InputScript::Parse(const std::string& text, const std::string& fileName, InputScript& out,
                        std::string& error) {
    // Cleared first; after an error, out still holds the actions of the lines before the bad one.
    out.m_Actions.clear();
    std::istringstream in(text);
    std::string line;
    int number = 0;
    while (std::getline(in, line)) {
        ++number;
        // \r is included because Load reads in binary mode, which leaves Windows line ends in
        // place.
        const auto first = line.find_first_not_of(" \t\r");
        if (first == std::string::npos || line[first] == '#') continue;
        try {
            Action a = ParseLine(json::parse(line));
            a.line = number;
            out.m_Actions.push_back(std::move(a));
        } catch (const json::exception& e) {
            error = fileName + ":" + std::to_string(number) + ": not JSON: " + e.what();
            return false;
        } catch (const LineError& e) {
            error = fileName + ":" + std::to_string(number) + ": " + e.what;
            return false;
        }
    }
    return true;
}

bool InputScript::Load(const std::string& path, InputScript& out, std::string& error) {
    std::ifstream file(path, std::ios::binary);
    if (!file) {
        error = path + ": cannot read the input script";
        return false;
    }
    std::ostringstream text;
    text << file.rdbuf();
    return Parse(text.str(), path, out, error);
}

InputScriptPlayer::InputScriptPlayer(InputScript script) : m_Script(std::move(script)) {
    // The callback holds this, so the player must stay at one address until the destructor removes
    // the source. Input drops its sources when the world changes, so a player works only while the
    // world it was made in is current.
    m_Source = Input::AddSource([this] { Poll(); });
}

InputScriptPlayer::~InputScriptPlayer() {
    Input::RemoveSource(m_Source);
}

// True once the last event has been passed to Input, which may still hold it back for a later
// frame.
bool InputScriptPlayer::finished() const {
    return m_NextAction >= m_Script.actions().size() && m_Scheduled.empty();
}

void InputScriptPlayer::Poll() {
    const int frame = Time::frameCount();
    const double now = Time::unscaledTime();
    // Actions trigger in line order: a later line never overtakes an earlier one.
    const auto& actions = m_Script.actions();
    const std::string& active = SceneManager::GetActiveScene().name();
    for (SceneSeen& seen : m_Seen)
        if (frame > seen.frame) seen.elapsed += Time::unscaledDeltaTime();
    while (m_NextAction < actions.size()) {
        const InputScript::Action& a = actions[m_NextAction];
        int since = 0;
        double elapsed = now;
        if (!a.scene.empty()) {
            auto seen = std::find_if(m_Seen.begin(), m_Seen.end(),
                                     [&](const SceneSeen& s) { return s.name == a.scene; });
            if (seen == m_Seen.end()) {
                // The scene's clock starts when this action is next in turn and its scene is
                // active, not when the scene was loaded; it runs on after the scene is left.
                if (active != a.scene) break;
                seen = m_Seen.insert(m_Seen.end(), {a.scene, frame, 0.0});
            }
            since = seen->frame;
            elapsed = seen->elapsed;
        }
        // For a scene first seen at frame 120, frame 30 is due at 150; without a scene it is due
        // at 30. The slack lets a time that falls a hair short still count.
        const bool due = a.frame >= 0 ? frame - since >= a.frame : elapsed + 1e-9 >= a.time;
        if (!due) break;
        for (const InputScript::Step& s : a.steps)
            m_Scheduled.push_back({frame + s.frameOffset, ++m_Seq, s.event});
        ++m_NextAction;
    }
    // Needed because the steps of actions overlap: a tap triggered at frame 5 with hold 10
    // releases at 15, after the events of a press triggered at 8. Events of one frame keep their
    // script order through seq.
    std::stable_sort(m_Scheduled.begin(), m_Scheduled.end(), [](const Scheduled& l, const Scheduled& r) {
        return l.frame != r.frame ? l.frame < r.frame : l.seq < r.seq;
    });
    std::vector<InputEvent> now_events;
    std::size_t n = 0;
    // After the sort the due events are a prefix; <= also takes events of frames in which Poll did
    // not run.
    while (n < m_Scheduled.size() && m_Scheduled[n].frame <= frame)
        now_events.push_back(m_Scheduled[n++].event);
    m_Scheduled.erase(m_Scheduled.begin(), m_Scheduled.begin() + static_cast<std::ptrdiff_t>(n));
    if (!now_events.empty()) Input::Enqueue(now_events);
}

}  // namespace platform
