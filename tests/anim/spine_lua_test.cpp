// The script face of the skeletal animation control: completion and event callbacks reach Lua functions,
// track handles are readable, and the static helpers are reachable under CS.
#include "anim/anim_module.h"
#include "anim/anim_test_util.h"
#include "anim/spine_play_controller.h"
#include "platform/lua/lua_env.h"
#include "platform/skeleton/skeleton_renderer.h"
#include "support/registration.h"

// The script face of what this program tests, registered before its first test.
const auto* const kTypes =
    ::testing::AddGlobalTestEnvironment(new testsupport::Registration(&RegisterAnimModule));

using namespace platform;

namespace {

// Adds a Lua environment to the animation world. Tests put components into globals, run script
// through Eval, advance time with Run and then read the script's tables back as strings.
class SpineLuaTest : public anim_test::AnimWorld {
protected:
    // As a member of the derived fixture, it is destroyed before the AnimWorld base.
    LuaEnv env;
    // Runs a chunk and returns its first value if that is a string, otherwise "". A Lua error,
    // including a failed assert in the chunk, is reported as a test failure with the code and the
    // message, but the test goes on.
    std::string Eval(const std::string& code) {
        LuaResult r = env.DoString(code, "test");
        EXPECT_TRUE(r.ok) << code << "\n" << r.error.ToString();
        return r.ok && !r.values.empty() && r.values[0].kind() == ValueKind::String ? r.values[0].AsString()
                                                                                    : "";
    }
};

TEST_F(SpineLuaTest, CallbacksReachLua) {
    SceneObject* hero = SceneObject::CreateObject("hero");
    auto* renderer = hero->AddComponent<SkeletonRenderer>();
    renderer->SetSkeletonData(anim_test::Data());
    auto* ctrl = SceneObject::CreateObject("ctrl")->AddComponent<SpinePlayController>();
    ctrl->target = hero;
    ASSERT_TRUE(env.SetGlobal("ctrl", static_cast<Component*>(ctrl)));
    ASSERT_TRUE(env.SetGlobal("renderer", static_cast<Component*>(renderer)));
    // The tables log and track are globals, because later chunks cannot see this chunk's locals.
    // The name "walk" plays although CheckHasAnimName denies it: the controller's action table is
    // empty, and the name goes straight to the skeleton.
    Eval(R"(
        log = {}
        local ok = ctrl:Play("walk", false,
            function(name) log[#log + 1] = "done:" .. name end,
            function(s, i, f) log[#log + 1] = s .. "," .. i .. "," .. f end)
        assert(ok == true)
        assert(ctrl.CurAnimName == "walk")
        track = ctrl:Play_GetTrack("walk")
        assert(track.AnimationName == "walk" and track.IsComplete == false)
        assert(ctrl:CheckHasAnimName("walk") == false)
        assert(ctrl:Play("nothing") == false)
        assert(ctrl:Play_GetTrack("nothing") == nil)
    )");
    // Passes the end of "walk", so the events come first and the completion last. The failed
    // Play("nothing") did not disturb the running track.
    Run(1.2f);
    EXPECT_EQ(Eval("return table.concat(log, ';')"),
              "start,0,0.0;left,0,0.0;right,0,0.0;bye,0,0.0;done:walk");
    Eval(R"(
        done = {}
        CS.FrameworkTools.PlaySpine(renderer, "swing", function(name) done[#done + 1] = name end)
    )");
    // One entry is expected: the animation has completed, but nothing has ended its track entry
    // yet.
    Run(1.1f);
    EXPECT_EQ(Eval("return table.concat(done, ';')"), "swing");
}

}  // namespace
