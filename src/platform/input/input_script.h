#pragma once
// A recorded session of touches and keys: JSON lines, each an action at a frame number or a game time.
//
//   {"frame": 30, "action": "tap", "pos": [960, 540]}
//   {"time": 2.5, "action": "drag", "points": [[100, 100], [300, 100]], "finger": 0, "steps": 10}
//   {"frame": 90, "action": "pinch", "center": [960, 540], "from": 400, "to": 200, "steps": 10}
//   {"frame": 120, "action": "key", "key": "Escape"}
//
// Actions: tap, press, move, release (pos, finger), drag (points, steps per segment), pinch (center, from,
// to finger distances, steps), key (key name or code, hold frames). Blank lines and lines starting with '#'
// are skipped. Each action starts at its trigger (the frame, or the first frame whose game time reaches the
// time) and spreads over the following frames one step per frame, so a replay under the virtual clock is
// the same every time. With "scene": "NAME" the frame or time counts from the first frame NAME is the
// active scene, so a session recorded for one scene replays there however long the way to it took.
#include <cstdint>
#include <string>
#include <vector>

#include "platform/input/input_event.h"

namespace platform {

class InputScript {
public:
    struct Step {
        int frameOffset = 0;  // frames after the action's trigger
        InputEvent event;
    };
    struct Action {
        int line = 0;
        int frame = -1;     // trigger frame, or -1
        double time = -1;   // trigger time in unscaled game seconds, or -1
        std::string scene;  // counted from the first frame this scene is the active one, when not empty
        std::vector<Step> steps;
    };

    // Parses a whole script; on the first bad line returns false with "FILE:LINE: what" in `error`.
    static bool Parse(const std::string& text, const std::string& fileName, InputScript& out,
                      std::string& error);
    static bool Load(const std::string& path, InputScript& out, std::string& error);

    const std::vector<Action>& actions() const { return m_Actions; }

private:
    std::vector<Action> m_Actions;
};

// Feeds a script into the current world's input queue at each input step. Stops when destroyed.
class InputScriptPlayer {
public:
    explicit InputScriptPlayer(InputScript script);
    ~InputScriptPlayer();
    InputScriptPlayer(const InputScriptPlayer&) = delete;
    InputScriptPlayer& operator=(const InputScriptPlayer&) = delete;

    bool finished() const;

private:
    void Poll();

    struct Scheduled {
        int frame;
        std::uint64_t seq;
        InputEvent event;
    };
    InputScript m_Script;
    std::size_t m_NextAction = 0;
    std::vector<Scheduled> m_Scheduled;
    std::uint64_t m_Seq = 0;
    std::uint64_t m_Source = 0;
    // Each scene an action waits for: its first active frame, and the frame times summed since then (not a
    // difference of clock readings, whose rounding depends on how long the way to the scene took).
    struct SceneSeen {
        std::string name;
        int frame;
        double elapsed;
    };
    std::vector<SceneSeen> m_Seen;
};

}  // namespace platform
