/*
 * Runs a small state machine on a virtual clock and checks which state and clip events reach a
 * script callback, which warnings misuse produces, and how the controller parser words its
 * refusals. The fixture builds one animated object whose callback appends to posted, and the tests
 * compare that list in order. Timing matters throughout: the expected lists follow from state
 * lengths, event times and the seconds passed to Run.
 */
#include "anim/animator_helper.h"
#include "anim/anim_test_util.h"
#include "anim/animator_extensions.h"
#include "platform/anim/animator.h"

using namespace platform;
using anim_test::Callback;

namespace {

// Idle carries two clip events, one with an empty string to show that it is not passed on. Attack
// leaves through its exit time alone, at 1.2 * 0.5 = 0.6 seconds. The "*" transition reaches run
// from whichever state is current once speed exceeds 0.5.
const char* kController = R"({
  "parameters": [ {"name": "go", "type": "trigger"}, {"name": "speed", "type": "float"} ],
  "defaultState": "idle",
  "states": [
    {"name": "idle", "length": 1, "loop": true,
     "events": [ {"time": 0.25, "function": "OnPostEvent", "string": "blink"},
                 {"time": 0.5, "function": "OnPostEvent", "string": ""} ]},
    {"name": "attack", "length": 0.5, "loop": false},
    {"name": "run", "length": 0.5, "loop": true}
  ],
  "transitions": [
    {"from": "idle", "to": "attack", "conditions": [ {"parameter": "go", "mode": "if"} ]},
    {"from": "attack", "to": "idle", "hasExitTime": true, "exitTime": 1.2},
    {"from": "*", "to": "run", "conditions": [ {"parameter": "speed", "mode": "greater", "threshold": 0.5} ]}
  ]
})";

// The object is rebuilt for each test, so posted starts empty and no state carries over from one
// test to another.
class AnimatorHelperTest : public anim_test::AnimWorld {
protected:
    // Plain pointers, filled by SetUp; the components are attached to the "guest" object.
    Animator* animator = nullptr;
    AnimatorHelper* helper = nullptr;
    std::vector<std::string> posted;
    void SetUp() override {
        // The base class switches the world to the virtual clock, which makes the frame counts
        // below exact.
        AnimWorld::SetUp();
        auto parsed = AnimatorController::Parse(kController, "test", "test");
        // A failed assertion leaves SetUp here, before the result is dereferenced.
        ASSERT_TRUE(parsed) << parsed.message();
        std::shared_ptr<AnimatorController> c = std::move(*parsed);
        SceneObject* o = SceneObject::CreateObject("guest");
        animator = o->AddComponent<Animator>();
        animator->SetController(c);
        // The helper has to be on the object before SetPostEvent, which otherwise only warns, as
        // the "no helper" case shows.
        helper = o->AddComponent<AnimatorHelper>();
        helper->m_stateNames = {"idle", "attack"};  // "run" is not relayed
        AnimatorExtensions::SetPostEvent(
            animator, Callback<LuaAnimatorPostEvent>(
                          [this](Component* who, const std::string& s, const std::string& e) {
                              // An entry reads state:event. A sender other than the animator adds
                              // a "?", so comparing the lists checks the sender as well.
                              posted.push_back((who == animator ? "" : "?") + s + ":" + e);
                          }));
    }
};

TEST_F(AnimatorHelperTest, StatesAndClipEventsReachTheHandler) {
    // The 2.6 seconds are 156 frames. Blink falls at 0.25, 1.25 and 2.25, and the first pass
    // completes at 1.0, which puts OnCompleted between the first two blinks.
    Run(2.6f);  // idle loops: OnBegin once, OnCompleted once, the clip event every pass
    EXPECT_EQ(posted, (std::vector<std::string>{"idle:OnBegin", "idle:blink", "idle:OnCompleted",
                                                "idle:blink", "idle:blink"}));
    // Clearing before each stage leaves only the events that stage caused.
    posted.clear();
    animator->SetTrigger("go");
    // Idle begins again at 0.6, leaving 0.4 seconds: enough for the blink at 0.25 but not for a
    // second completion.
    Run(1.0f);  // attack plays through once (0.5 s), holds, exits to idle at 1.2 of its length
    EXPECT_EQ(posted, (std::vector<std::string>{"attack:OnBegin", "attack:OnCompleted", "idle:OnBegin",
                                                "idle:blink"}));
    posted.clear();
    // Speed stays at 1 for the rest of the test, so any further frame could take the transition to
    // run again.
    animator->SetFloat("speed", 1);
    Run(1.0f);
    EXPECT_EQ(posted, std::vector<std::string>{});  // run is not in the names
    // A direct post is dropped as well while the current state is not in m_stateNames.
    helper->OnPostEvent("shout");
    EXPECT_EQ(posted, std::vector<std::string>{});
    // No frame runs after Play, so attack is still current for both posts and its OnBegin does not
    // appear in the list.
    animator->Play("attack");
    helper->OnPostEvent("shout");
    // The empty string is dropped even in a relayed state, which is why one entry remains.
    helper->OnPostEvent("");
    EXPECT_EQ(posted, std::vector<std::string>{"attack:shout"});
}

TEST_F(AnimatorHelperTest, ErrorLines) {
    // Each case pairs an action with the warning it must log; the actions run in the loop below,
    // not while the table is built.
    struct Case {
        const char* name;
        std::function<void()> act;
        std::string warning;
    };
    const Case cases[] = {
        {"no handle", [&] { AnimatorExtensions::SetPostEvent(animator, {}); },
         "Animator.SetPostEvent Callback handle is null! name=guest"},
        {"no helper",
         [&] {
             // A fresh object with an animator but no helper; its name, "bare", must appear in the
             // warning.
             auto* other = SceneObject::CreateObject("bare")->AddComponent<Animator>();
             AnimatorExtensions::SetPostEvent(
                 other,
                 Callback<LuaAnimatorPostEvent>([](Component*, const std::string&, const std::string&) {}));
         },
         "Animator.SetPostEvent not found AnimatorHelper Component, name=bare"},
        {"empty state name",
         [&] {
             SceneObject* o = SceneObject::CreateObject("empty");
             auto* a = o->AddComponent<Animator>();
             std::string doc = R"({"states": [{"name": ""}]})";
             auto parsed = AnimatorController::Parse(doc, "e", "e");
             // ASSERT returns from this lambda only, not from the test. The case would then also
             // fail in the loop, because its warning is never logged.
             ASSERT_TRUE(parsed) << parsed.message();
             a->SetController(std::move(*parsed));
             // The empty name is listed for relaying too, and the few frames that follow let the
             // state begin so that the helper meets it.
             o->AddComponent<AnimatorHelper>()->m_stateNames = {""};
             Run(0.1f);
         },
         "AnimatorHelper.OnEventTrigger animation name is invalid. name=empty"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Clearing first ensures that the warning found comes from this case and not from an
        // earlier one.
        log.Clear();
        c.act();
        // On failure the message lists the warnings that were captured, which shows a changed
        // wording directly.
        EXPECT_TRUE(log.Has(LogType::Warning, c.warning)) << testing::PrintToString(log.Of(LogType::Warning));
    }
}

// The expected texts are part of what is tested: an error has to name the file and then the state,
// parameter or transition at fault.
TEST_F(AnimatorHelperTest, ControllerRefusesBadDocumentsNamingFileAndItem) {
    struct Case {
        const char* name;
        const char* doc;
        const char* error;  // after "c.controller.json: "
    };
    // Each document is kept minimal and breaks one rule, so the expected error is the one
    // reported. The transition from a missing state, for example, has an exit time, because a
    // transition with neither conditions nor exit time is refused in its own right. Where "from"
    // is left out, the error shows "*".
    const Case cases[] = {
        {"not JSON", R"({"states": [)", "controller: is not JSON: "},
        {"no states", R"({"states": []})", "controller: has no states"},
        {"states missing", R"({})", "controller: has no \"states\""},
        {"misspelt key", R"({"states": [{"name": "a", "lenght": 2}]})",
         "state \"a\": unknown key \"lenght\""},
        {"missing default state", R"({"states": [{"name": "a"}], "defaultState": "b"})",
         "controller: default state \"b\" is not a state"},
        {"duplicate state", R"({"states": [{"name": "a"}, {"name": "a"}]})", "state \"a\": is defined twice"},
        {"zero length", R"({"states": [{"name": "a", "length": 0}]})",
         "state \"a\": \"length\" must be more than 0 seconds"},
        {"huge speed", R"({"states": [{"name": "a", "speed": 1e300}]})",
         "state \"a\": \"speed\" is not a finite number"},
        {"loop not a boolean", R"({"states": [{"name": "a", "loop": "yes"}]})",
         "state \"a\": \"loop\" is not true or false"},
        {"event past the end", R"({"states": [{"name": "a", "events": [{"time": 2, "function": "F"}]}]})",
         "state \"a\", event 0: time 2.000000 lies outside the state's length"},
        {"event without function", R"({"states": [{"name": "a", "events": [{"time": 0.5}]}]})",
         "state \"a\", event 0: has no \"function\""},
        {"transition to a missing state",
         R"({"states": [{"name": "a"}], "transitions": [{"from": "a", "to": "x"}]})",
         "transition 0 (\"a\" -> \"x\"): to a missing state \"x\""},
        {"transition from a missing state",
         R"({"states": [{"name": "a"}], "transitions": [{"from": "y", "to": "a", "hasExitTime": true}]})",
         "transition 0 (\"y\" -> \"a\"): from a missing state \"y\""},
        {"unknown parameter",
         R"({"states": [{"name": "a"}], "transitions": [{"to": "a", "conditions": [{"parameter": "p"}]}]})",
         "transition 0 (\"*\" -> \"a\"), condition 0: unknown parameter \"p\""},
        {"mode for another type",
         R"({"parameters": [{"name": "run", "type": "bool"}], "states": [{"name": "a"}],
             "transitions": [{"to": "a", "conditions": [{"parameter": "run", "mode": "greater"}]}]})",
         "transition 0 (\"*\" -> \"a\"), condition 0: mode \"greater\" does not apply to the bool parameter "
         "\"run\""},
        {"never taken",
         R"({"states": [{"name": "a"}, {"name": "b"}], "transitions": [{"from": "a", "to": "b"}]})",
         "transition 0 (\"a\" -> \"b\"): has neither conditions nor an exit time"},
        {"unknown parameter type",
         R"({"parameters": [{"name": "p", "type": "vector"}], "states": [{"name": "a"}]})",
         "parameter \"p\": unknown type \"vector\""},
        {"int default not whole",
         R"({"parameters": [{"name": "n", "type": "int", "default": 1.5}], "states": [{"name": "a"}]})",
         "parameter \"n\": \"default\" is not a whole number"},
        {"duplicate parameter",
         R"({"parameters": [{"name": "p"}, {"name": "p"}], "states": [{"name": "a"}]})",
         "parameter \"p\": is defined twice"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The third argument is the name that opens the error text.
        auto parsed = AnimatorController::Parse(c.doc, "c", "c.controller.json");
        EXPECT_FALSE(parsed);
        const std::string& error = parsed.message();
        // rfind with position 0 tests for a prefix, so text after the expected part is allowed;
        // the "not JSON" case needs this, as its expected text stops at a colon.
        EXPECT_EQ(error.rfind(std::string("c.controller.json: ") + c.error, 0), 0u) << error;
    }
}

}  // namespace
