// LuaBehaviour and LuaUIEventListener over a real environment: initialization and its error lines, the
// injected fields, the enable flags, the lifecycle and contact functions, the counter, and scripts holding
// objects that were destroyed or tables that outlived the environment.
#include "lua/lua_behaviour.h"

#include "lua/lua_ui_event_listener.h"
#include "lua_host_fixture.h"
#include "platform/core/transform.h"
#include "platform/scene_io/scene_file.h"

using namespace luahost;
using platform::LogType;
using platform::SceneObject;

namespace {

// The functions are closures made in a loop, and Lua gives each pass its own `name`, so every
// function appends its own name to the global `trace` and leaves its arguments in `last`. `trace`
// has to exist before the first call; preload.lua creates it.
const char* kTracked = R"(
local M = {}
function M.new()
    local t = {}
    for _, name in ipairs({"_Awake", "_Start", "_OnEnable", "_OnDisable", "_OnDestroy", "Update", "FixedUpdate",
                           "LateUpdate", "OnCollisionEnter", "OnTriggerExit2D"}) do
        t[name] = function(self, arg)
            trace[#trace + 1] = name
            last = {self = self, arg = arg}
        end
    end
    return t
end
return M
)";

// Tests pick a script by its shape: "tracked" records its calls, "plain" returns an empty table,
// "nonew" lacks the `new` function. They build the component with Make and then compare Trace()
// with the expected order of calls.
class LuaBehaviourTest : public LuaHostTest {
protected:
    LuaSystem* system = nullptr;
    void SetUp() override {
        LuaHostTest::SetUp();
        // The counter is static and carries over from one test to the next, while the tests
        // compare it with absolute numbers such as 3 or 0.
        LuaBehaviour::counter = 0;
        system = Create({{"preload.lua", "trace = {}"},
                         {"tracked.lua", kTracked},
                         {"nonew.lua", "return {}"},
                         {"plain.lua", "local M = {} function M.new() return {} end return M"}});
    }
    // An empty `trace` joins to "", so a comparison with "" proves that no function of the table
    // ran.
    std::string Trace() { return Run("return table.concat(trace, ',')").front().AsString(); }

    // An inactive object gets the component and its settings before it wakes.
    LuaBehaviour* Make(const std::string& file, std::function<void(LuaBehaviour&)> setup = {}) {
        SceneObject* go = SceneObject::CreateObject("Actor");
        go->SetActive(false);
        auto* b = go->AddComponent<LuaBehaviour>();
        b->fileName = file;
        // Calling an empty std::function throws, so the default argument has to be skipped here.
        if (setup) setup(*b);
        go->SetActive(true);
        return b;
    }
};

TEST_F(LuaBehaviourTest, LifecycleReachesTheInstanceTable) {
    LuaBehaviour* b = Make("tracked");
    ASSERT_NE(b->L(), nullptr);
    // _Start is not in the list yet: waking gives _Awake and _OnEnable, and _Start waits for the
    // first frame.
    EXPECT_EQ(Trace(), "_Awake,_OnEnable");
    world.RunFrames(1);
    EXPECT_EQ(Trace(), "_Awake,_OnEnable,_Start") << "per-frame functions stay silent without their flags";
    // Off and on again adds _OnDisable and _OnEnable but no second _Start, as the full list
    // further down shows.
    b->SetEnabled(false);
    b->SetEnabled(true);
    // Only the component is destroyed. Its object lives on, which is why the name can still be
    // read through `last.self` afterwards, and the global `last` keeps the instance table
    // reachable.
    platform::Object::DestroyImmediate(b);
    EXPECT_EQ(Trace(), "_Awake,_OnEnable,_Start,_OnDisable,_OnEnable,_OnDisable,_OnDestroy");
    EXPECT_EQ(Run("return last.self.sceneObject.name").front().AsString(), "Actor");
}

// Each case turns on at most one flag and expects exactly one call in one measured frame, or none
// without a flag.
TEST_F(LuaBehaviourTest, EnableFlagsGateThePerFrameFunctions) {
    struct Case {
        const char* name;
        bool update, fixed, late;
        const char* expected;
    } cases[] = {
        {"none", false, false, false, ""},
        {"update only", true, false, false, "Update"},
        {"late only", false, false, true, "LateUpdate"},
        {"fixed only", false, true, false, "FixedUpdate"},
    };
    // The "fixed only" case expects a single FixedUpdate from a single frame, so the step has to
    // give the measured frame one fixed step, no more and no less.
    world.SetVirtualStep(0.02);
    for (const auto& c : cases) {
        LuaBehaviour* b = Make("tracked", [&](LuaBehaviour& x) {
            x.m_IsEnableUpdate = c.update;
            x.m_IsEnableFixUpdate = c.fixed;
            x.m_IsEnableLateUpdate = c.late;
        });
        // This frame uses up _Start. The trace is then cleared, so the next frame shows the
        // per-frame functions alone.
        world.RunFrames(1);
        Run("trace = {}");
        world.RunFrames(1);
        EXPECT_EQ(Trace(), c.expected) << c.name;
        // The object has to go before the next case. Left alive, the "update only" component would
        // add its Update to the frame measured for "late only".
        platform::Object::DestroyImmediate(&b->sceneObject());
        Run("trace = {}");
    }
}

TEST_F(LuaBehaviourTest, ClassStyleTablesFindTheirFunctionsThroughTheMetatable) {
    // Placing the module in package.loaded lets `require` find it without a script file. Neither
    // table holds the functions itself: the module reaches `new` through __index = C, and the
    // instance reaches _Awake and Update through its metatable C. A raw lookup would find nothing
    // in either.
    Run(R"(package.loaded.classy = (function()
        local C = {} C.__index = C
        function C.new() return setmetatable({hits = 0}, C) end
        function C:_Awake() trace[#trace + 1] = "_Awake" end
        function C:Update() self.hits = self.hits + 1 end
        return setmetatable({}, {__index = C})
    end)())");
    LuaBehaviour* b = Make("classy", [](LuaBehaviour& x) { x.m_IsEnableUpdate = true; });
    world.RunFrames(3);
    EXPECT_EQ(Trace(), "_Awake");
    // The first frame counts too: three frames take `hits` from 0 to 3. The value is stored in the
    // instance, not in C, because `self` is the instance table.
    EXPECT_EQ(b->GetValue<int>("hits"), 3);
}

// The module loads but has no `new`, so the component ends with a null L(), one error line and no
// calls.
TEST_F(LuaBehaviourTest, ModuleWithoutNewGetsNoTable) {
    LuaBehaviour* b = Make("nonew");
    EXPECT_EQ(b->L(), nullptr);
    EXPECT_TRUE(Logged(LogType::Error, "LuaBehaviour::onInitialized create lua table failed. lua=nonew"));
    EXPECT_EQ(Trace(), "");
}

// Good and bad entries are mixed in each list, to show that a bad one is reported and the entries
// after it are still injected.
TEST_F(LuaBehaviourTest, StandardFieldsAndInjection) {
    SceneObject* a = SceneObject::CreateObject("A");
    SceneObject* bObj = SceneObject::CreateObject("B");
    // The Ref is taken while the object lives and is kept after its destruction, so "missing"
    // carries a reference to a destroyed object rather than a plain null.
    const platform::Ref<platform::Object> gone(SceneObject::CreateObject("Gone"));
    platform::Object::DestroyImmediate(gone.Get());
    LuaBehaviour* b = Make("plain", [&](LuaBehaviour& x) {
        // A name of blanks counts as empty: the second entry is the one reported with index=1.
        // "second" comes after both bad entries and must still arrive.
        x.objects = {{"first", a}, {"  ", a}, {"missing", gone}, {"second", bObj}};
        // Inside "group" the entry without a name and the null value are left out, while "x" and
        // "z" are set. The unnamed table itself is reported by its position, index=1.
        x.tables = {{"group", {{"x", a}, {"", a}, {"y", nullptr}, {"z", bObj}}}, {"", {}}};
        x.arrays = {{"list", {a, nullptr, bObj}}, {"seq", {a, bObj, a}}, {"", {}}};
    });
    ASSERT_NE(b->L(), nullptr);
    // Publishing the instance table as a global lets the chunks below look into it by name.
    system->lua()->SetGlobal("inst", b->L());
    EXPECT_EQ(Run("return inst.sceneObject.name, inst.transform == inst.sceneObject.transform, "
                  "inst.behaviour ~= nil"),
              (platform::ValueList{"Actor", true, true}));
    EXPECT_EQ(Run("return inst.first.name, inst.second.name, inst.missing"),
              (platform::ValueList{"A", "B", nullptr}));
    EXPECT_EQ(Run("return inst.group.x.name, inst.group.z.name, inst.group.y"),
              (platform::ValueList{"A", "B", nullptr}));
    // The null in "list" leaves a hole: B stays at index 3 and does not move up to 2. The length
    // is asked of `seq` only, since Lua does not define one single border for a table with a nil
    // inside.
    EXPECT_EQ(Run("return #inst.seq, inst.seq[1].name, inst.seq[3].name, inst.list[1].name, inst.list[2], "
                  "inst.list[3].name"),
              (platform::ValueList{3, "A", "A", "A", nullptr, "B"}));
    // The indexes in these lines count from zero, so the unnamed array, third in its list, is
    // index=2. Adjacent literals join, so the entry ending in "name=missing" is one string over
    // two source lines.
    const char* lines[] = {
        "LuaBehaviour::onInitialized push lua object name is empty. lua=plain, index=1",
        "LuaBehaviour::onInitialized push table lua object value is empty. lua=plain, object=Actor, "
        "name=missing",
        "LuaBehaviour::onInitialized push table lua object name is empty. lua=plain",
        "LuaBehaviour::onInitialized push table lua object value is empty. lua=plain",
        "LuaBehaviour::onInitialized push table object name is empty. lua=plain, index=1",
        "LuaBehaviour::onInitialized push array object name is empty. lua=plain, index=2",
    };
    for (const char* line : lines) EXPECT_TRUE(Logged(LogType::Error, line)) << line;
}

TEST_F(LuaBehaviourTest, AuthoredTemplateInjectsItsInstancesObjects) {
    // The $ref values are paths from the template's root: "Root" is the object holding the
    // component and "Root/Child" its child.
    const char* json = R"({"format": "gs-template", "version": 1, "root": {
        "name": "Root",
        "components": [{"type": "LuaBehaviour", "fields": {
            "fileName": "plain", "m_IsEnableUpdate": true,
            "objects": [{"name": "child", "value": {"$ref": "Root/Child"}}],
            "arrays": [{"name": "seq", "element": [{"$ref": "Root/Child"}, {"$ref": "Root"}]}]}}],
        "children": [{"name": "Child"}]}})";
    auto read = platform::SceneFile::ReadTemplate(json, "Root");
    ASSERT_TRUE(read) << read.message();
    SceneObject* templ = *read;
    ASSERT_NE(templ, nullptr);
    // The template's references must be redirected to the copy. Otherwise the clone's script would
    // receive the template's own objects.
    SceneObject* clone = platform::Object::Instantiate(*templ);
    auto* b = clone->GetComponent<LuaBehaviour>();
    ASSERT_NE(b, nullptr);
    EXPECT_TRUE(b->m_IsEnableUpdate);
    ASSERT_NE(b->L(), nullptr);
    system->lua()->SetGlobal("inst", b->L());
    // The names alone could not tell the clone from the template. Comparing seq[2] with the
    // instance's own sceneObject, and the child's parent with its transform, can.
    EXPECT_EQ(Run("return inst.child.name, #inst.seq, inst.seq[2] == inst.sceneObject, "
                  "inst.child.transform.parent == inst.transform"),
              (platform::ValueList{"Child", 2, true, true}));
}

TEST_F(LuaBehaviourTest, DottedNamesSetFieldsOfExistingTables) {
    SceneObject* a = SceneObject::CreateObject("A");
    // `new` returns a table that already has `ui` but no `absent`, which gives one dotted path
    // that resolves and one that does not.
    Run("package.loaded.nested = {new = function() return {ui = {}} end}");
    LuaBehaviour* b = Make("nested", [&](LuaBehaviour& x) {
        x.objects = {{"ui.icon", a}, {"absent.icon", a}};
        // "ui.group" shows that the dotted rule holds for injected tables as well as for single
        // objects.
        x.tables = {{"ui.group", {{"title", a}}}};
    });
    system->lua()->SetGlobal("inst", b->L());
    // A missing first part is not created on the way: `inst.absent` stays nil, and the other
    // entries are set all the same.
    EXPECT_EQ(Run("return inst.ui.icon.name, inst.ui.group.title.name, inst.absent"),
              (platform::ValueList{"A", "A", nullptr}));
}

TEST_F(LuaBehaviourTest, CounterFollowsAttemptsAndDestroyedTables) {
    LuaBehaviour* one = Make("plain");
    LuaBehaviour* two = Make("nonew");  // attempted, no table
    LuaBehaviour* three = Make("");     // attempted, empty name
    // All three attempts count, though only the first one yields a table.
    EXPECT_EQ(LuaBehaviour::counter, 3);
    EXPECT_FALSE(
        LoggedStartingWith(LogType::Error, "LuaBehaviour::onInitialized lua file name is empty.").empty());
    platform::Object::DestroyImmediate(one);
    platform::Object::DestroyImmediate(two);
    platform::Object::DestroyImmediate(three);
    // From 3, destroying `one` takes off 1; `two` and `three` have no table and take off nothing,
    // which leaves 2.
    EXPECT_EQ(LuaBehaviour::counter, 2) << "only the component with a table counts down";
}

TEST_F(LuaBehaviourTest, DisabledComponentInitializesOnFirstReadOfL) {
    SceneObject* go = SceneObject::CreateObject("Late");
    go->SetActive(false);
    auto* b = go->AddComponent<LuaBehaviour>();
    b->fileName = "tracked";
    // Disabled before the object wakes, so activation does not initialize the component.
    b->SetEnabled(false);
    go->SetActive(true);
    // This check must stand before the read of L(), because that read is what starts the
    // initialization.
    EXPECT_FALSE(b->isInitialized());
    EXPECT_NE(b->L(), nullptr);
    EXPECT_EQ(Trace(), "") << "_Awake belongs to creation while enabled";
}

TEST_F(LuaBehaviourTest, NoEnvironmentDisablesTheComponent) {
    // The environment has to be closed before Make, since waking the component is what looks for
    // it.
    system->Close();
    LuaBehaviour* b = Make("tracked");
    EXPECT_FALSE(b->enabled());
    EXPECT_EQ(b->L(), nullptr);
    EXPECT_FALSE(
        LoggedStartingWith(LogType::Error, "LuaBehaviour::onInitialized lua env not found.").empty());
    // Without an environment the attempt is not counted, unlike a script without `new`, which is.
    EXPECT_EQ(LuaBehaviour::counter, 0);
}

TEST_F(LuaBehaviourTest, ContactsReachTheTable) {
    LuaBehaviour* b = Make("tracked");
    SceneObject* other = SceneObject::CreateObject("Other");
    platform::ContactEvent hit;
    hit.target = &b->sceneObject();
    hit.collision.other.sceneObject = other;
    // The phase, 2D and trigger fields of `hit` keep their defaults, and those lead to
    // OnCollisionEnter.
    hit.collision.relativeVelocity = {1, 2, 3};
    world.QueueContact(hit);
    platform::ContactEvent leave;
    leave.target = &b->sceneObject();
    // Phase, is2D and isTrigger together select OnTriggerExit2D. A trigger carries the other side
    // in `other`, while the collision above carries it in `collision.other`.
    leave.phase = platform::ContactPhase::Exit;
    leave.is2D = true;
    leave.isTrigger = true;
    leave.other.sceneObject = other;
    world.QueueContact(leave);
    world.SetVirtualStep(0.05);
    world.RunFrames(2);
    // A search instead of an equality, because the lifecycle names stand in the same trace. It
    // also fixes the order: the event queued first arrives first.
    EXPECT_NE(Trace().find("OnCollisionEnter,OnTriggerExit2D"), std::string::npos) << Trace();
    // `last` belongs to the latest call, the trigger exit, so its argument leads to the other
    // object.
    EXPECT_EQ(Run("return last.arg.sceneObject.name").front().AsString(), "Other");
}

TEST_F(LuaBehaviourTest, ErrorsInTableFunctionsReachTheEngineDispatch) {
    Run("package.loaded.faulty = {new = function() return {Update = function() error('boom in update') end} "
        "end}");
    LuaBehaviour* b = Make("faulty", [](LuaBehaviour& x) { x.m_IsEnableUpdate = true; });
    world.RunFrames(2);
    bool seen = false;
    // Lua's `error` puts the position in front of the text, so the message is searched for the
    // words, not compared as a whole.
    for (const auto& m : Messages(LogType::Exception)) seen |= m.find("boom in update") != std::string::npos;
    EXPECT_TRUE(seen);
    EXPECT_FALSE(b->IsDestroyed()) << "the component stays alive";
}

TEST_F(LuaBehaviourTest, ScriptHoldingADestroyedObjectGetsAnError) {
    LuaBehaviour* b = Make("plain");
    system->lua()->SetGlobal("inst", b->L());
    // The global keeps the Lua side of the object reachable after the object itself is destroyed.
    Run("held = inst.sceneObject");
    platform::Object::DestroyImmediate(&b->sceneObject());
    EXPECT_EQ(Run("return IsNull(held)").front().AsBool(), true);
    // DoString returns the failure as a result; Run would throw at this point.
    const auto r = system->lua()->DoString("return held.name");
    EXPECT_FALSE(r.ok);
    EXPECT_NE(r.error.message.find("SceneObject"), std::string::npos) << r.error.message;
}

TEST_F(LuaBehaviourTest, ComponentsOutlivingTheEnvironmentStayQuiet) {
    LuaBehaviour* b = Make("tracked", [](LuaBehaviour& x) {
        // All three flags are on, so every per-frame path is tried again after the environment has
        // closed.
        x.m_IsEnableUpdate = x.m_IsEnableLateUpdate = x.m_IsEnableFixUpdate = true;
    });
    auto* listener = LuaUIEventListener::Get(&b->sceneObject());
    Run("clicks = 0");
    // The delegate holds a Lua function, which makes it a second kind of holder besides the
    // component's own table.
    listener->onPointerClick = UIEventDataDelegate(
        system->lua()->DoStringOrThrow("return function() clicks = clicks + 1 end").front().AsCallable());
    world.RunFrames(2);
    // Closing comes while the component, its table and the click callback are still in use. The
    // frames, the click, the disabling and the destruction that follow must all pass without
    // entering the closed environment.
    system->Close();
    world.RunFrames(3);
    listener->OnPointerClick({});
    b->SetEnabled(false);
    platform::Object::DestroyImmediate(&b->sceneObject());
    // Make had raised the counter to 1; it must return to 0 even though the environment went
    // first.
    EXPECT_EQ(LuaBehaviour::counter, 0);
}

TEST_F(LuaBehaviourTest, ClassesAreReachableFromScripts) {
    Make("plain");
    // The counter is 1 because SetUp reset it and one Make followed. `CSCoroutine` and
    // `CS.LuaSystem.instance` must be the same object, not two equal wrappers.
    EXPECT_EQ(Run("return CS.LuaSystem.instance == CSCoroutine, CS.LuaBehaviour.counter, "
                  "CS.LuaUIEventListener.Get(CS.SceneObject('Made in Lua')) ~= nil, CS.TaskStatus.Running"),
              (platform::ValueList{true, 1, true, 3}));
}

TEST_F(LuaBehaviourTest, UIEventListenerGetAndForwarding) {
    SceneObject* button = SceneObject::CreateObject("Button");
    LuaUIEventListener* listener = LuaUIEventListener::Get(button);
    // Get adds the component on the first call and finds it on the next; a second component would
    // make each callback fire from the wrong one.
    EXPECT_EQ(LuaUIEventListener::Get(button), listener);
    EXPECT_EQ(button->GetComponents<LuaUIEventListener>().size(), 1u);
    // The cast hands the listener over as its base type, yet the script can still set the
    // callbacks of the derived class.
    system->lua()->SetGlobal("listener", static_cast<platform::Object*>(listener));
    Run("got = {} listener.onPointerClick = function(go, e) got[#got + 1] = go.name .. ':' .. e.clickCount "
        "end "
        "listener.onEndDrag = function(go, e) got[#got + 1] = 'end:' .. e.position.x end");
    platform::PointerEventData e;
    e.clickCount = 2;
    e.position = {5, 6};
    listener->OnPointerClick(e);
    listener->OnEndDrag(e);
    listener->OnDrag(e);  // no callback set: nothing
    // `clickCount` is an integer and prints as 2, while `position.x` is a float and Lua writes it
    // as 5.0.
    EXPECT_EQ(Run("return table.concat(got, ',')").front().AsString(), "Button:2,end:5.0");
    EXPECT_EQ(LuaUIEventListener::Get(nullptr), nullptr);
}

}  // namespace
