// The behaviour-tree runtime and the four shell tasks: statuses, composites, shared variables, and the Lua
// tasks against a LuaBehaviour's instance table.
#include "lua/bt_lua_action.h"
#include "lua/bt_lua_conditional.h"
#include "lua/lua_behaviour.h"
#include "lua/simple_bool_comparison.h"
#include "lua_host_fixture.h"
#include "platform/behaviortree/behavior_tree.h"

using namespace luahost;
using platform::LogType;
using platform::SceneObject;
using platform::bt::BehaviorTree;
using platform::bt::Selector;
using platform::bt::Sequence;
using platform::bt::TaskStatus;

namespace {

// A leaf task that reports Running for the first runningTicks updates and its fixed result from
// then on. With 2, updates one and two are Running and the third gives the result. The public
// counters let a test see how often the tree reached it.
class Counting : public platform::bt::Action {
public:
    explicit Counting(TaskStatus result, int runningTicks = 0) : m_Result(result), m_Running(runningTicks) {}
    TaskStatus OnUpdate() override {
        ++updates;
        // The counter is raised before the comparison and never reset, so a second run of the same
        // task would not be Running again.
        return updates <= m_Running ? TaskStatus::Running : m_Result;
    }
    void OnEnd() override { ++ends; }
    int updates = 0;
    int ends = 0;

private:
    TaskStatus m_Result;
    int m_Running;
};

class BtTest : public LuaHostTest {
protected:
    // Builds a tree that stays idle until EnableBehavior, which gives a test time to set the root
    // and the variables.
    BehaviorTree* Tree() {
        SceneObject* go = SceneObject::CreateObject("Tree");
        // The object is inactive while the component is added, so startWhenEnabled is already
        // false when the component is first enabled.
        go->SetActive(false);
        auto* tree = go->AddComponent<BehaviorTree>();
        tree->startWhenEnabled = false;
        go->SetActive(true);
        return tree;
    }
};

// Pins the numeric values, so that reordering the enum fails here instead of changing the meaning
// of stored or exchanged numbers unnoticed.
TEST_F(BtTest, StatusNumbersAreFixed) {
    EXPECT_EQ(static_cast<int>(TaskStatus::Inactive), 0);
    EXPECT_EQ(static_cast<int>(TaskStatus::Failure), 1);
    EXPECT_EQ(static_cast<int>(TaskStatus::Success), 2);
    EXPECT_EQ(static_cast<int>(TaskStatus::Running), 3);
}

TEST_F(BtTest, SimpleBoolComparisons) {
    struct Case {
        const char* name;
        bool inverter;
        bool value;
        TaskStatus expected;
    } cases[] = {
        {"comparison true", false, true, TaskStatus::Success},
        {"comparison false", false, false, TaskStatus::Failure},
        {"inverter true", true, true, TaskStatus::Failure},
        {"inverter false", true, false, TaskStatus::Success},
    };
    for (const auto& c : cases) {
        BehaviorTree* tree = Tree();
        if (c.inverter) {
            auto* t = tree->SetRoot<SimpleBoolComparisonInverter>();
            // The task holds just the variable's name. Its value comes from the tree, which is
            // given one below before the behaviour is enabled.
            t->simpleBool.SetName("flag");
        } else {
            auto* t = tree->SetRoot<SimpleBoolComparison>();
            t->simpleBool.SetName("flag");
        }
        tree->SetVariableValue("flag", c.value);
        tree->EnableBehavior();
        EXPECT_EQ(tree->Tick(), c.expected) << c.name;
        // The status must still be readable after the tree has finished, not merely as the return
        // value of Tick.
        EXPECT_EQ(tree->executionStatus(), c.expected) << c.name;
    }
}

TEST_F(BtTest, SharedVariableIsOneValueForTheTree) {
    BehaviorTree* tree = Tree();
    auto* seq = tree->SetRoot<Sequence>();
    auto* a = seq->Add<SimpleBoolComparison>();
    auto* b = seq->Add<SimpleBoolComparison>();
    a->simpleBool.SetName("go");
    b->simpleBool.SetName("go");
    // b is given a name but no value. It can succeed in the first tick only because both tasks end
    // up with the same variable.
    a->simpleBool.SetValue(true);  // the first task naming it brings the value
    // Without this the tree would be finished after the first tick, and the second could not show
    // the changed value.
    tree->restartWhenComplete = true;
    tree->EnableBehavior();
    EXPECT_EQ(tree->Tick(), TaskStatus::Success);
    EXPECT_TRUE(a->simpleBool.SharesWith(b->simpleBool));
    // Changing the variable through the tree reaches the tasks while the tree is enabled; no new
    // EnableBehavior is needed.
    tree->SetVariableValue("go", false);
    EXPECT_EQ(tree->Tick(), TaskStatus::Failure);
}

// A sequence goes on while its children succeed and a selector while they fail; the first other
// result ends the composite. With Success, Failure, Success a sequence updates two children and
// returns Failure, all in one call of Tick.
TEST_F(BtTest, CompositesPickTheNextChildWithinOneTick) {
    struct Case {
        const char* name;
        bool selector;
        std::vector<TaskStatus> children;
        TaskStatus expected;
        int updatedChildren;
    } cases[] = {
        {"sequence all succeed", false, {TaskStatus::Success, TaskStatus::Success}, TaskStatus::Success, 2},
        {"sequence stops at failure",
         false,
         {TaskStatus::Success, TaskStatus::Failure, TaskStatus::Success},
         TaskStatus::Failure,
         2},
        {"selector stops at success",
         true,
         {TaskStatus::Failure, TaskStatus::Success, TaskStatus::Failure},
         TaskStatus::Success,
         2},
        {"selector all fail", true, {TaskStatus::Failure, TaskStatus::Failure}, TaskStatus::Failure, 2},
    };
    for (const auto& c : cases) {
        BehaviorTree* tree = Tree();
        // The two branches return pointers to different classes, so one is cast to the common base
        // to give the expression a single type.
        platform::bt::ParentTask* root =
            c.selector ? static_cast<platform::bt::ParentTask*>(tree->SetRoot<Selector>())
                       : tree->SetRoot<Sequence>();
        std::vector<Counting*> kids;
        for (TaskStatus s : c.children) kids.push_back(root->Add<Counting>(s));
        tree->EnableBehavior();
        EXPECT_EQ(tree->Tick(), c.expected) << c.name;
        int updated = 0;
        // The children here finish in their first update, so the sum of updates equals the number
        // of children that were reached.
        for (auto* k : kids) updated += k->updates;
        EXPECT_EQ(updated, c.updatedChildren) << c.name;
        EXPECT_FALSE(tree->isRunning()) << c.name;
    }
}

TEST_F(BtTest, RunningChildResumesNextTickAndFixedStepReachesIt) {
    BehaviorTree* tree = Tree();
    auto* seq = tree->SetRoot<Sequence>();
    // Running twice, then Success: the first two ticks stop at this child, and the third finishes
    // it and goes on to the second child within the same tick.
    auto* first = seq->Add<Counting>(TaskStatus::Success, 2);
    auto* second = seq->Add<Counting>(TaskStatus::Success);
    tree->EnableBehavior();
    EXPECT_EQ(tree->Tick(), TaskStatus::Running);
    EXPECT_EQ(tree->Tick(), TaskStatus::Running);
    EXPECT_EQ(second->updates, 0);
    EXPECT_EQ(tree->Tick(), TaskStatus::Success);
    // Three updates but a single OnEnd: the resumed child is continued and not ended or started
    // afresh between ticks.
    EXPECT_EQ(first->updates, 3);
    EXPECT_EQ(first->ends, 1);
    EXPECT_EQ(second->updates, 1);
}

// The actor's script. Each instance made by new has its own log, and the two hooks append the
// behaviour name they are called with.
const char* kActor = R"(
local M = {}
function M.new()
    local t = {log = {}}
    function t.BehaviorStart(self, name) self.log[#self.log + 1] = "BehaviorStart:" .. name end
    function t.BehaviorEnd(self, name) self.log[#self.log + 1] = "BehaviorEnd:" .. name end
    return t
end
return M
)";

// The functions receive the actor's instance table as t and write to the log that the actor's own
// hooks use. That puts the calls from both sides into one order that a test can compare.
const char* kSwim = R"(
return {
    OnAwake = function(t) t.log[#t.log + 1] = "OnAwake" end,
    OnStart = function(t) t.log[#t.log + 1] = "OnStart" end,
    OnUpdate = function(t) t.log[#t.log + 1] = "OnUpdate" end,
    OnFixedUpdate = function(t) t.log[#t.log + 1] = "OnFixedUpdate" end,
    OnEnd = function(t) t.log[#t.log + 1] = "OnEnd" end,
}
)";

// Adds a Lua system with small scripts and one actor whose instance table the Lua tasks work on.
// The action's module lies under battle/fish and the conditional's modules under battle/btree,
// while the tests give the tasks just the short name.
class BtLuaTest : public BtTest {
protected:
    LuaSystem* system = nullptr;
    LuaBehaviour* actor = nullptr;
    void SetUp() override {
        BtTest::SetUp();
        system = Create({{"preload.lua", ""},
                         {"actor.lua", kActor},
                         {"battle/fish/swim.lua", kSwim},
                         {"battle/btree/near.lua", "return {OnConditional = function(t) return t.near end}"},
                         {"battle/btree/none.lua", "return {}"},
                         {"battle/btree/notable.lua", "return 1"}});
        SceneObject* go = SceneObject::CreateObject("Fish");
        // The script name must be set before the behaviour is first enabled, so the object is
        // inactive until then.
        go->SetActive(false);
        actor = go->AddComponent<LuaBehaviour>();
        actor->fileName = "actor";
        go->SetActive(true);
        ASSERT_NE(actor->L(), nullptr);
    }
    // The tree has to be on the actor's own object, because the Lua tasks take the instance table
    // from the LuaBehaviour found there. Without one they log an error.
    BehaviorTree* TreeOnActor() {
        auto* tree = actor->sceneObject().AddComponent<BehaviorTree>();
        tree->startWhenEnabled = false;
        return tree;
    }
    std::string Log() {
        // The table is handed over through a global, as the chunk given to Run has no other way to
        // reach it. It is set at each call, so the log read is that of the current actor.
        system->lua()->SetGlobal("inst", actor->L());
        return Run("return table.concat(inst.log, ',')").front().AsString();
    }
};

TEST_F(BtLuaTest, ActionRunsItsModuleAndNeverFinishes) {
    BehaviorTree* tree = TreeOnActor();
    auto* action = tree->SetRoot<BtLuaAction>();
    action->luaName = "swim";
    tree->EnableBehavior();
    EXPECT_EQ(action->luaTable, actor->L());
    // The action returns Running on every tick, whatever OnUpdate in the module does, so it ends
    // through DisableBehavior and not by a result.
    for (int i = 0; i < 3; ++i) EXPECT_EQ(tree->Tick(), TaskStatus::Running);
    tree->DisableBehavior();
    // On both sides the module's function comes first and the actor's hook second: OnStart before
    // BehaviorStart, OnEnd before BehaviorEnd. Both hooks get the short name, "swim".
    EXPECT_EQ(Log(), "OnAwake,OnStart,BehaviorStart:swim,OnUpdate,OnUpdate,OnUpdate,OnEnd,BehaviorEnd:swim");
}

// A true answer from the script becomes Failure and false becomes Success. A module without
// OnConditional also gives Failure, so it acts like one that answers true.
TEST_F(BtLuaTest, ConditionalResultsAreReversed) {
    struct Case {
        const char* name;
        const char* module;
        const char* near;
        TaskStatus expected;
    } cases[] = {
        {"true gives Failure", "near", "true", TaskStatus::Failure},
        {"false gives Success", "near", "false", TaskStatus::Success},
        {"no OnConditional gives Failure", "none", "true", TaskStatus::Failure},
    };
    for (const auto& c : cases) {
        system->lua()->SetGlobal("inst", actor->L());
        Run(std::string("inst.near = ") + c.near);
        BehaviorTree* tree = TreeOnActor();
        auto* cond = tree->SetRoot<BtLuaConditional>();
        cond->luaName = c.module;
        tree->EnableBehavior();
        EXPECT_EQ(tree->Tick(), c.expected) << c.name;
        // The rows share one actor, so the tree is removed at once; otherwise the next row would
        // add a second tree beside it.
        platform::Object::DestroyImmediate(tree);
    }
}

TEST_F(BtLuaTest, TaskFailuresAreLogged) {
    BehaviorTree* tree = TreeOnActor();
    auto* cond = tree->SetRoot<BtLuaConditional>();
    // This module returns a number instead of a table. The error is logged when the behaviour is
    // enabled, with the full module path, and ticking afterwards still gives a plain Failure.
    cond->luaName = "notable";
    tree->EnableBehavior();
    EXPECT_TRUE(Logged(LogType::Error, "Create BtLuaAction file=battle.btree.notable ERROR."));
    EXPECT_EQ(tree->Tick(), TaskStatus::Failure);

    SceneObject* bare = SceneObject::CreateObject("Bare");
    auto* other = bare->AddComponent<BehaviorTree>();
    other->startWhenEnabled = false;
    other->SetRoot<BtLuaAction>()->luaName = "swim";
    other->EnableBehavior();
    EXPECT_TRUE(Logged(LogType::Error, "Bare Not LuaBehaviour."));
    // An action without an actor logs its error and then keeps Running like a working one, so the
    // status alone does not reveal the problem.
    EXPECT_EQ(other->Tick(), TaskStatus::Running);
}

}  // namespace
