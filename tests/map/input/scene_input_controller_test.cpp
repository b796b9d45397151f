// The scene input controller fed by real queued touches, reporting to Lua callbacks.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "map/input/input_module.h"
#include "map/input/scene_input_controller.h"
#include "platform/core/log.h"
#include "platform/core/rect_transform.h"
#include "platform/core/scene_object.h"
#include "platform/core/time.h"
#include "platform/core/world.h"
#include "platform/input/input.h"
#include "platform/input/input_script.h"
#include "platform/lua/lua_env.h"
#include "platform/ui/button.h"
#include "platform/ui/canvas.h"
#include "platform/ui/canvas_screen.h"
#include "platform/ui/event_system.h"
#include "platform/ui/image.h"
#include "ui/ui_module.h"
#include "ui/ui_root_helper.h"

namespace platform {
namespace {

using K = InputEvent::Kind;

// Feeds queued touches through the input system to a scene input controller and compares the Lua
// callbacks they cause, as text. The fixture sets up an event system, a UI panel in the lower left
// corner and Lua functions that append to one log string. A test plays its touches step by step,
// one frame each, then takes and clears the log. Other tests cover how scene input shares touches
// with the UI, and the final one replays a scripted session twice and expects identical logs.
class SceneInput : public ::testing::Test {
public:
    SceneInput() {
        world.SetClock(ClockMode::Virtual);
        CanvasScreen::SetSize(800, 600);
        // note is local to this chunk, but the callbacks keep it alive and it writes to the global
        // log, which Log() reads. %g prints six significant digits, so 400.0625 appears as 400.062
        // in the expected text.
        env.DoStringOrThrow(R"lua(
            log = ""
            local function note(s) log = log .. s .. " " end
            function pressed(p) note(string.format("pressed(%g,%g)", p.x, p.y)) end
            function click(p) note(string.format("click(%g,%g)", p.x, p.y)) end
            function release(p, q) note(string.format("release(%g,%g;%g,%g)", p.x, p.y, q.x, q.y)) end
            function drag(p, q) note(string.format("drag(%g,%g;%g,%g)", p.x, p.y, q.x, q.y)) end
            function pinch(d) note(string.format("pinch(%g)", d)) end
        )lua");
        es = SceneObject::CreateObject("EventSystem")->AddComponent<EventSystem>();
        SceneObject* canvas = SceneObject::CreateObject("Canvas", nullptr, true);
        canvas->AddComponent<Canvas>();
        CanvasScreen::FitRootCanvases();
        SceneObject* panel = SceneObject::CreateObject("Panel", &canvas->transform(), true);
        auto* rt = static_cast<RectTransform*>(&panel->transform());
        rt->SetSizeDelta({100, 100});
        rt->SetPosition({50, 50, 0});  // covers (0..100, 0..100)
        panel->AddComponent<Image>();
        sic = SceneObject::CreateObject("SceneCamera")->AddComponent<SceneInputController>();
        sic->onEventPressed = env.GetFunction<LuaDelegateVector>("pressed");
        sic->onEventClick = env.GetFunction<LuaDelegateVector>("click");
        sic->onEventRelease = env.GetFunction<LuaDelegateVector2>("release");
        sic->onEventDragUpdate = env.GetFunction<LuaDelegateVector2>("drag");
        sic->onEventPinching = env.GetFunction<LuaDelegateFloat>("pinch");
        // The switch is static and shared by all controllers, so each test sets it on before it
        // starts.
        SceneInputController::msInputActive = true;
    }
    // One test ends with global input off; without this reset, tests that run later in the same
    // process would see no scene input.
    ~SceneInput() override { SceneInputController::msInputActive = true; }

    // Events passed together arrive in the same frame. Two fingers in one Step therefore land at
    // once, while separate Steps give a press, a move and a lift a frame each.
    void Step(std::vector<InputEvent> events) {
        Input::Enqueue(events);
        world.RunFrames(1);
    }
    static InputEvent Down(int f, float x, float y) { return InputEvent::Pointer(K::PointerDown, f, {x, y}); }
    static InputEvent Move(int f, float x, float y) { return InputEvent::Pointer(K::PointerMove, f, {x, y}); }
    static InputEvent Up(int f, float x, float y) { return InputEvent::Pointer(K::PointerUp, f, {x, y}); }
    // Reading also empties the log, so each check sees only what happened since the last one.
    std::string Log() {
        std::string s = env.GetGlobal<std::string>("log");
        env.DoStringOrThrow("log = ''");
        return s;
    }

    // Members are initialised in the order they are declared, so this runs both registrations
    // before world and env are constructed. Moved below them, it would register the modules too
    // late for the environment. The comma expression's value is just the final true.
    bool registered = (::RegisterMapInputModule(), ::RegisterUiModule(), true);
    World world;
    LuaEnv env;
    EventSystem* es = nullptr;
    SceneInputController* sic = nullptr;
};

TEST_F(SceneInput, GesturesReportTheirCallbacks) {
    // In the expected text the second point of a drag or release is the finger's position one
    // frame earlier, not where the touch began: the second drag reads (410,300;400.2,300).
    struct Case {
        const char* name;
        std::function<void(SceneInput&)> play;
        const char* log;
    } cases[] = {
        {"a move within the 0.1 pixel limit is still a click",
         [](SceneInput& t) {
             // The move is 0.0625 px, below the limit, so no drag is reported and the lift still
             // counts as a click after the release.
             t.Step({Down(0, 400, 300)});
             t.Step({Move(0, 400.0625f, 300)});
             t.Step({Up(0, 400.0625f, 300)});
         },
         "pressed(400,300) release(400.062,300;400.062,300) click(400,300) "},
        {"0.2 pixel drags and never clicks",
         [](SceneInput& t) {
             // A move of 0.2 px is over the limit. The gesture is a drag from then on, and its
             // release is not followed by a click.
             t.Step({Down(0, 400, 300)});
             t.Step({Move(0, 400.2f, 300)});
             t.Step({Move(0, 410, 300)});
             t.Step({Up(0, 410, 300)});
         },
         "pressed(400,300) drag(400.2,300;400,300) drag(410,300;400.2,300) release(410,300;410,300) "},
        {"two fingers within the pinch limit never pinch; then the approach is positive",
         [](SceneInput& t) {
             // The fingers start 200 px apart and 200.05 stays within the limit without moving the
             // reference, so the approach to 190 reports 10 and not 10.05. From 190 to 180 gives
             // the second 10. Both lift where they are, and that frame still reports a pinch, of
             // 0.
             t.Step({Down(0, 300, 300), Down(1, 500, 300)});
             t.Step({Move(1, 500.05f, 300)});
             t.Step({Move(1, 490, 300)});
             t.Step({Move(1, 480, 300)});
             t.Step({Up(0, 300, 300), Up(1, 480, 300)});
         },
         "pinch(10) pinch(10) pinch(0) "},
        {"a third finger: release without click",
         [](SceneInput& t) {
             // Three fingers at once cause no press or pinch. When two have lifted, the remaining
             // one gives a release when it goes up, but no click, since it was never a single
             // touch from the start.
             t.Step({Down(0, 300, 300), Down(1, 400, 300), Down(2, 500, 300)});
             t.Step({Up(1, 400, 300), Up(2, 500, 300)});
             t.Step({Up(0, 300, 300)});
         },
         "release(300,300;300,300) "},
    };
    for (const Case& c : cases) {
        c.play(*this);
        // The cases share one controller, so idle frames let the last gesture end before the next
        // case begins.
        world.RunFrames(2);
        EXPECT_EQ(Log(), c.log) << c.name;
    }
}

TEST_F(SceneInput, EventSystemIsOffDuringADragOrPinchAndOnAfter) {
    // A press alone leaves the event system on, because it may still turn out to be a click.
    Step({Down(0, 400, 300)});
    EXPECT_TRUE(es->enabled());
    Step({Move(0, 420, 300)});
    EXPECT_FALSE(es->enabled()) << "switched off while dragging";
    // While it is off there is no current event system, so UI elements get nothing from the moving
    // finger.
    EXPECT_EQ(EventSystem::current(), nullptr);
    Step({Up(0, 420, 300)});
    // The frame that carries the lift still counts the finger, so it takes one more frame without
    // touches to switch the event system on again.
    world.RunFrames(1);
    EXPECT_TRUE(es->enabled()) << "back on once no finger touches";
    Step({Down(0, 300, 300), Down(1, 500, 300)});
    Step({Move(1, 450, 300)});
    EXPECT_FALSE(es->enabled()) << "switched off while pinching";
    Step({Up(0, 300, 300), Up(1, 450, 300)});
    world.RunFrames(1);
    EXPECT_TRUE(es->enabled());
}

TEST_F(SceneInput, UIPriorityLockAndGlobalSwitch) {
    sic->SetUIInputPrioritizeMode(true);
    Step({Down(0, 50, 50)});  // over the panel
    // The finger leaves the panel for the open scene, but where the touch began decides, so the
    // scene still hears nothing.
    Step({Move(0, 300, 300)});
    Step({Up(0, 300, 300)});
    world.RunFrames(1);
    EXPECT_EQ(Log(), "") << "a touch starting over UI suppresses scene input until lifted";
    EXPECT_TRUE(es->enabled()) << "the event system is never switched off in UI priority mode";
    Step({Down(0, 400, 300)});
    Step({Up(0, 400, 300)});
    EXPECT_EQ(Log(), "pressed(400,300) release(400,300;400,300) click(400,300) ");
    // Back to the normal mode, so the lock is tested without the UI rule in play.
    sic->SetUIInputPrioritizeMode(false);

    Step({Down(0, 400, 300)});
    // The lock is set and released between two frames, with no frame run while it holds. Even so
    // it must cancel the touch in progress, which then reports neither drag nor release.
    sic->SetInputLock(true);
    sic->SetInputLock(false);
    Step({Move(0, 450, 300)});
    Step({Up(0, 450, 300)});
    world.RunFrames(1);
    EXPECT_EQ(Log(), "pressed(400,300) ") << "nothing more until the finger lifted";
    // A new touch works as usual, so the lock only ended the old one.
    Step({Down(0, 400, 300)});
    Step({Up(0, 400, 300)});
    EXPECT_EQ(Log(), "pressed(400,300) release(400,300;400,300) click(400,300) ");

    SceneObject* root = SceneObject::CreateObject("UIRoot", nullptr, true);
    // The helper switches scene input through the controller's static flag and needs no reference
    // to a controller.
    root->AddComponent<UIRootHelper>()->SetGlobalInput(false);
    EXPECT_FALSE(SceneInputController::msInputActive);
    Step({Down(0, 400, 300)});
    Step({Up(0, 400, 300)});
    EXPECT_EQ(Log(), "") << "global input off stops scene input";
}

}  // namespace
}  // namespace platform

namespace platform {
namespace {

// One session: a button, a scene input controller reporting to Lua, and a script of touches and keys, all
// under the virtual clock; returns every log line written.
std::string ReplaySession(const std::string& scriptText) {
    ::RegisterMapInputModule();
    ::RegisterUiModule();
    // The hook writes to this string by reference, so it is declared outside the block and the
    // hook is removed before the string is returned.
    std::string log;
    const auto hook = Log::AddHook(
        [&](std::string_view message, std::string_view, LogType) { log += std::string(message) + "\n"; });
    {
        // The block ends the world, the Lua environment and the player before the hook is removed,
        // so messages written during their teardown are in the log too.
        World world;
        world.SetClock(ClockMode::Virtual);
        // A fixed step ties script times to frames: 0.5 seconds is 15 frames, and the whole run of
        // 120 frames lasts 4 seconds.
        world.SetVirtualStep(1.0 / 30.0);
        CanvasScreen::SetSize(800, 600);
        LuaEnv env;
        // Lua lines go through the same log as the button's, which keeps all messages in one
        // sequence in the order they happened.
        env.SetGlobalFunction("say", [](lua_State* L) {
            Log::Info(luaL_checkstring(L, 1));
            return 0;
        });
        env.DoStringOrThrow(R"lua(
            function pressed(p) say(string.format("pressed %.3f %.3f", p.x, p.y)) end
            function click(p) say(string.format("scene click %.3f %.3f", p.x, p.y)) end
            function drag(p, q) say(string.format("drag %.3f %.3f from %.3f %.3f", p.x, p.y, q.x, q.y)) end
            function pinch(d) say(string.format("pinch %.4f", d)) end
        )lua");
        SceneObject::CreateObject("EventSystem")->AddComponent<EventSystem>();
        SceneObject* canvas = SceneObject::CreateObject("Canvas", nullptr, true);
        canvas->AddComponent<Canvas>();
        CanvasScreen::FitRootCanvases();
        SceneObject* b = SceneObject::CreateObject("Button", &canvas->transform(), true);
        static_cast<RectTransform*>(&b->transform())->SetPosition({100, 100, 0});
        b->AddComponent<Image>();
        // The frame number is part of the message, so a click that comes a frame late changes the
        // log.
        b->AddComponent<Button>()->onClick().AddListener(
            [] { Log::Info("button clicked at frame " + std::to_string(Time::frameCount())); });
        auto* sic = SceneObject::CreateObject("SceneCamera")->AddComponent<SceneInputController>();
        sic->onEventPressed = env.GetFunction<LuaDelegateVector>("pressed");
        sic->onEventClick = env.GetFunction<LuaDelegateVector>("click");
        sic->onEventDragUpdate = env.GetFunction<LuaDelegateVector2>("drag");
        sic->onEventPinching = env.GetFunction<LuaDelegateFloat>("pinch");
        InputScript script;
        std::string error;
        EXPECT_TRUE(InputScript::Parse(scriptText, "replay.jsonl", script, error)) << error;
        // Nothing calls the player directly; it feeds its events while the frames run, so it has
        // to be alive during RunFrames.
        InputScriptPlayer player(script);
        // The last entry starts at frame 90, which leaves 30 frames for it to finish.
        world.RunFrames(120);
        EXPECT_TRUE(player.finished());
    }
    Log::RemoveHook(hook);
    return log;
}

TEST(InputReplay, TheSameScriptGivesTheSameLogByteForByte) {
    // Entries are placed by frame or by time. The uneven points and step counts give fractional
    // positions, which the callbacks print to three or four decimals, so small numeric differences
    // between runs would show up.
    const std::string script =
        "{\"frame\": 3, \"action\": \"tap\", \"pos\": [100, 100]}\n"
        "{\"time\": 0.5, \"action\": \"tap\", \"pos\": [500, 300]}\n"
        "{\"frame\": 30, \"action\": \"drag\", \"points\": [[400, 300], [433.3, 310.7], [520, 380]], "
        "\"steps\": 3}\n"
        "{\"time\": 1.75, \"action\": \"pinch\", \"center\": [400, 300], \"from\": 300, \"to\": 123.4, "
        "\"steps\": 7}\n"
        "{\"frame\": 90, \"action\": \"tap\", \"pos\": [100, 100]}\n";
    // Each call builds its own world, Lua environment and player, so state that leaks from the
    // first run into the second would make the logs differ.
    const std::string first = ReplaySession(script);
    const std::string second = ReplaySession(script);
    EXPECT_EQ(first, second);
    // The two runs could be wrong in the same way and still be equal, so these checks pin actual
    // results. The tap scripted for frame 3 must be logged as a button click in frame 4.
    EXPECT_NE(first.find("button clicked at frame 4\n"), std::string::npos) << first;
    EXPECT_NE(first.find("scene click 500.000 300.000"), std::string::npos) << first;
    // The drag's last reported position has to be the exact end point of its path, not an
    // interpolated point short of it.
    EXPECT_NE(first.find("drag 520.000 380.000"), std::string::npos) << first;
    EXPECT_NE(first.find("pinch "), std::string::npos) << first;
}

}  // namespace
}  // namespace platform
