#include "anim/animator_helper.h"
#include "anim/anim_test_util.h"
#include "anim/animator_extensions.h"
#include "platform/anim/animator.h"

using namespace platform;
using anim_test::Callback;

namespace {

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

class AnimatorHelperTest : public anim_test::AnimWorld {
protected:
    Animator* animator = nullptr;
    AnimatorHelper* helper = nullptr;
    std::vector<std::string> posted;
    void SetUp() override {
        AnimWorld::SetUp();
        std::string error;
        std::shared_ptr<const AnimatorController> c = AnimatorController::Parse(kController, "test", &error);
        ASSERT_TRUE(c) << error;
        SceneObject* o = SceneObject::CreateObject("guest");
        animator = o->AddComponent<Animator>();
        animator->SetController(c);
        helper = o->AddComponent<AnimatorHelper>();
        helper->m_stateNames = {"idle", "attack"};  // "run" is not relayed
        AnimatorExtensions::SetPostEvent(
            animator, Callback<LuaAnimatorPostEvent>(
                          [this](Component* who, const std::string& s, const std::string& e) {
                              posted.push_back((who == animator ? "" : "?") + s + ":" + e);
                          }));
    }
};

TEST_F(AnimatorHelperTest, StatesAndClipEventsReachTheHandler) {
    Run(2.6f);  // idle loops: OnBegin once, OnCompleted once, the clip event every pass
    EXPECT_EQ(posted, (std::vector<std::string>{"idle:OnBegin", "idle:blink", "idle:OnCompleted",
                                                "idle:blink", "idle:blink"}));
    posted.clear();
    animator->SetTrigger("go");
    Run(1.0f);  // attack plays through once (0.5 s), holds, exits to idle at 1.2 of its length
    EXPECT_EQ(posted, (std::vector<std::string>{"attack:OnBegin", "attack:OnCompleted", "idle:OnBegin",
                                                "idle:blink"}));
    posted.clear();
    animator->SetFloat("speed", 1);
    Run(1.0f);
    EXPECT_EQ(posted, std::vector<std::string>{});  // run is not in the names
    helper->OnPostEvent("shout");
    EXPECT_EQ(posted, std::vector<std::string>{});
    animator->Play("attack");
    helper->OnPostEvent("shout");
    helper->OnPostEvent("");
    EXPECT_EQ(posted, std::vector<std::string>{"attack:shout"});
}

TEST_F(AnimatorHelperTest, ErrorLines) {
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
             std::string error;
             std::string doc = R"({"states": [{"name": ""}]})";
             a->SetController(AnimatorController::Parse(doc, "e", &error));
             o->AddComponent<AnimatorHelper>()->m_stateNames = {""};
             Run(0.1f);
         },
         "AnimatorHelper.OnEventTrigger animation name is invalid. name=empty"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        log.Clear();
        c.act();
        EXPECT_TRUE(log.Has(LogType::Warning, c.warning)) << testing::PrintToString(log.Of(LogType::Warning));
    }
}

TEST_F(AnimatorHelperTest, ControllerRefusesBadDocuments) {
    const char* bad[] = {
        R"({"states": []})",
        R"({"states": [{"name": "a"}], "defaultState": "b"})",
        R"({"states": [{"name": "a"}], "transitions": [{"from": "a", "to": "x"}]})",
        R"({"states": [{"name": "a"}], "transitions": [{"to": "a", "conditions": [{"parameter": "p"}]}]})",
        R"({"states": [{"name": "a", "length": 0}]})",
    };
    for (const char* doc : bad) {
        std::string error;
        EXPECT_EQ(AnimatorController::Parse(doc, "c", &error), nullptr) << doc;
        EXPECT_EQ(error.rfind("animator controller c: ", 0), 0u) << error;
    }
}

}  // namespace
