// Input scripts: what each action becomes frame by frame, and the errors a bad line gives.
#include <gtest/gtest.h>

#include "platform/core/scene.h"
#include "platform/core/scene_manager.h"
#include "platform/core/time.h"
#include "platform/core/world.h"
#include "platform/input/input.h"
#include "platform/input/input_script.h"

namespace platform {
namespace {

// Parses input scripts, one JSON object per line, and plays them back through an InputScriptPlayer
// while frames of a World run. Bad lines must give an error that begins with the file name and
// line number. For playback the tests create the world, then the player, and from there only run
// frames; the player feeds Input by itself. What Input reports is gathered into a short text log
// and compared whole, so a missing, extra or misplaced touch shows up.
struct BadCase {
    const char* name;
    const char* text;
    const char* error;
};

TEST(InputScriptParse, BadLinesNameFileAndLine) {
    const BadCase cases[] = {
        {"not json", "{\"frame\": 1, \"action\": \"tap\", \"pos\": [1, 2]}\n{oops", "s.jsonl:2: not JSON"},
        {"no trigger", "{\"action\": \"tap\", \"pos\": [1, 2]}", "s.jsonl:1: give exactly one of"},
        {"both triggers", "{\"frame\": 1, \"time\": 1, \"action\": \"tap\", \"pos\": [1, 2]}",
         "s.jsonl:1: give exactly"},
        {"unknown action", "# c\n\n{\"frame\": 1, \"action\": \"poke\"}",
         "s.jsonl:3: unknown action \"poke\""},
        {"bad point", "{\"frame\": 1, \"action\": \"tap\", \"pos\": [1]}",
         "s.jsonl:1: \"pos\" must be [x, y]"},
        {"short drag", "{\"frame\": 1, \"action\": \"drag\", \"points\": [[1, 2]]}",
         "s.jsonl:1: \"points\" must list"},
        {"unknown key", "{\"frame\": 1, \"action\": \"key\", \"key\": \"Hyper\"}",
         "s.jsonl:1: unknown key \"Hyper\""},
        {"frame zero", "{\"frame\": 0, \"action\": \"key\", \"key\": \"A\"}",
         "s.jsonl:1: \"frame\" must be an integer"},
        {"array line", "[1, 2]", "s.jsonl:1: a line must be a JSON object"},
        {"bad scene", "{\"frame\": 1, \"scene\": 5, \"action\": \"key\", \"key\": \"A\"}",
         "s.jsonl:1: \"scene\" must be the name of a scene"},
    };
    for (const BadCase& c : cases) {
        InputScript script;
        std::string error;
        EXPECT_FALSE(InputScript::Parse(c.text, "s.jsonl", script, error)) << c.name;
        // Searching backwards from position 0 can match only at the start, so this tests for a
        // prefix. The table can thus give just the beginning of a long message.
        EXPECT_EQ(error.rfind(c.error, 0), 0u) << c.name << ": " << error;
    }
    InputScript script;
    std::string error;
    // A file that cannot be opened is reported like a bad line, by false and an error text, here
    // naming the path.
    EXPECT_FALSE(InputScript::Load("/nonexistent/in.jsonl", script, error));
    EXPECT_NE(error.find("/nonexistent/in.jsonl"), std::string::npos);
}

// Plays a script and records "frame:finger:phase" for every touch that changed, plus keys going down.
std::string Play(const std::string& text, int frames) {
    World world;
    world.SetClock(ClockMode::Virtual);
    // At 0.1 s a frame, script times translate directly into frames: a tap at 0.3 s begins in
    // frame 3.
    world.SetVirtualStep(0.1);
    InputScript script;
    std::string error;
    EXPECT_TRUE(InputScript::Parse(text, "t", script, error)) << error;
    // Created before the first frame runs, so that lines meant for frame 1 are played on time.
    InputScriptPlayer player(script);
    std::string log;
    for (int i = 0; i < frames; ++i) {
        world.RunFrames(1);
        // Stationary touches are left out to keep the log to changes. Only x is written, after the
        // @, so "3:0:1@10 " means frame 3, finger 0, moved, x at 10.
        for (const Touch& t : Input::touches())
            if (t.phase != TouchPhase::Stationary)
                log += std::to_string(Time::frameCount()) + ":" + std::to_string(t.fingerId) + ":" +
                       std::to_string(static_cast<int>(t.phase)) + "@" + std::to_string(int(t.position.x)) +
                       " ";
        if (Input::GetKeyDown(KeyCode::Escape)) log += std::to_string(Time::frameCount()) + ":Escape ";
    }
    // A matching log is not enough: the script must also be used up within the given frames.
    EXPECT_TRUE(player.finished());
    return log;
}

// The drag presses at 0, moves to 5 and 10 in its two steps and releases one frame later, four
// frames in all. In the pinch, "from" and "to" are distances between the fingers, split evenly
// around the centre: 40 about x = 100 gives 80 and 120, and 20 gives 90 and 110.
TEST(InputScriptPlay, ActionsSpreadOverFrames) {
    struct Case {
        const char* name;
        const char* text;
        const char* log;
    } cases[] = {
        {"tap", R"({"frame": 2, "action": "tap", "pos": [5, 5]})", "2:0:0@5 3:0:3@5 "},
        {"tap at a time", R"({"time": 0.3, "action": "tap", "pos": [5, 5], "finger": 2})",
         "3:2:0@5 4:2:3@5 "},
        {"drag", R"({"frame": 1, "action": "drag", "points": [[0, 0], [10, 0]], "steps": 2})",
         "1:0:0@0 2:0:1@5 3:0:1@10 4:0:3@10 "},
        {"pinch", R"({"frame": 1, "action": "pinch", "center": [100, 0], "from": 40, "to": 20, "steps": 1})",
         "1:0:0@80 1:1:0@120 2:0:1@90 2:1:1@110 3:0:3@90 3:1:3@110 "},
        {"press move release",
         "{\"frame\": 1, \"action\": \"press\", \"pos\": [1, 0]}\n"
         "{\"frame\": 3, \"action\": \"move\", \"pos\": [4, 0]}\n"
         "{\"frame\": 3, \"action\": \"release\", \"pos\": [4, 0]}",
         "1:0:0@1 3:0:1@4 4:0:3@4 "},
        {"key", R"({"frame": 2, "action": "key", "key": "Escape"})", "2:Escape "},
    };
    // Eight frames are more than the longest case needs. In the press, move and release case both
    // later lines name frame 3, but a finger changes phase once a frame, so the release lands in
    // frame 4.
    for (const Case& c : cases) EXPECT_EQ(Play(c.text, 8), c.log) << c.name;
}

// Lines tied to a scene wait for it and count from its first active frame; a later line never overtakes.
TEST(InputScriptPlay, SceneLinesCountFromTheScene) {
    World world;
    world.SetClock(ClockMode::Virtual);
    world.SetVirtualStep(0.1);
    // The source adds nothing to the scene; the script needs only its name to become active.
    SceneManager::RegisterSceneSource("Map", [](Scene&) { return true; });
    InputScript script;
    std::string error;
    ASSERT_TRUE(
        InputScript::Parse("{\"scene\": \"Map\", \"frame\": 2, \"action\": \"tap\", \"pos\": [1, 0]}\n"
                           "{\"scene\": \"Map\", \"time\": 0.45, \"action\": \"tap\", \"pos\": [2, 0]}\n"
                           "{\"frame\": 1, \"action\": \"tap\", \"pos\": [3, 0], \"finger\": 1}",
                           "t", script, error))
        << error;
    InputScriptPlayer player(script);
    std::string log;
    // Stays -1 until the scene is seen active. A touch beginning earlier would be logged against
    // -1 and spoil the comparison.
    int loadedAt = -1;
    for (int i = 0; i < 16; ++i) {
        // Four frames pass before the load is requested. The third line, due in frame 1 and tied
        // to no scene, must stay silent meanwhile because the two lines ahead of it are waiting.
        if (i == 4) {
            ASSERT_TRUE(SceneManager::LoadScene("Map"));
        }
        world.RunFrames(1);
        // Log entries are offsets from this frame, so the scene's first active frame is 0 and
        // "frame": 2 appears as 2.
        if (loadedAt < 0 && SceneManager::GetActiveScene().name() == "Map") loadedAt = Time::frameCount();
        for (const Touch& t : Input::touches())
            if (t.phase == TouchPhase::Began)
                log += std::to_string(Time::frameCount() - loadedAt) + "@" +
                       std::to_string(int(t.position.x)) + " ";
    }
    // Sources are registered through static calls and would outlast this world. Removal comes
    // before the ASSERT below, which could leave the test early.
    SceneManager::UnregisterSceneSource("Map");
    ASSERT_GT(loadedAt, 0);
    // The time 0.45 falls between frames 4 (0.4 s) and 5 (0.5 s), so that tap begins in frame 5.
    // The held line is long overdue by then and uses another finger, so it begins in the same
    // frame.
    EXPECT_EQ(log, "2@1 5@2 5@3 ") << "scene frames counted from its first active frame, then the held line";
    EXPECT_TRUE(player.finished());
}

}  // namespace
}  // namespace platform
