// Host objects in Lua, seen from the host: identity, weak handles, errors naming class and member,
// values crossing both ways.
#include <gtest/gtest.h>

#include <string>

#include "platform/core/scene_object.h"
#include "platform/math/quaternion.h"
#include "lua_fixture.h"
#include "probe.h"

using namespace platform;
using namespace luatest;

namespace {

class BindingTest : public LuaTest {
protected:
    void SetUp() override {
        // Each test gets a new object with one probe on it, reachable as a C++ pointer and as a
        // Lua global, so a change made on one side can be checked on the other.
        go = SceneObject::CreateObject("probe object");
        probe = go->AddComponent<LuaProbe>();
        ASSERT_TRUE(env.SetGlobal("probe", probe));
        ASSERT_TRUE(env.SetGlobal("go", go));
    }
    SceneObject* go = nullptr;
    LuaProbe* probe = nullptr;
};

TEST_F(BindingTest, AnObjectIsOneUserdataWhileScriptsHoldIt) {
    EXPECT_EQ(Run("return probe == go:GetComponent('LuaProbe'), rawequal(probe, probe:Self())")[0],
              Value(true));
    // rawequal skips __eq, so it holds only if both expressions give the very same userdata.
    EXPECT_EQ(Run("return rawequal(probe, probe:Self())")[0], Value(true));
    // Table keys are compared raw as well: a second userdata for the same component would miss the
    // entry and give nil instead of 1.
    EXPECT_EQ(Run("local t = {} t[probe] = 1 return t[go:GetComponent('LuaProbe')]")[0], Value(1));
    Value v = env.GetGlobal("probe");
    EXPECT_EQ(v.AsObject(), probe);
    EXPECT_EQ(Run("return tostring(CS.LuaProbe)")[0], Value("CS.LuaProbe"));
}

TEST_F(BindingTest, DestroyedObjectsRaiseErrorsNamingClassAndMember) {
    // Destroying the scene object takes its component along, so the probe cases below fail too
    // although only go is named here. From here on the test reaches both through the Lua globals,
    // not through the raw pointers.
    Object::DestroyImmediate(go);
    EXPECT_EQ(Run("return IsNull(probe), IsNull(go), IsNull(nil), IsNull(1)")[0], Value(true));
    EXPECT_EQ(Run("return IsNull(go)")[0], Value(true));
    EXPECT_EQ(Run("return IsNull(1)")[0], Value(false));
    struct Case {
        const char* name;
        const char* code;
        const char* expected;
    };
    // The class named is that of the object used, not of the base that declares the member: the
    // inherited enabled is reported as LuaProbe.enabled.
    const Case cases[] = {
        {"field read", "return probe.value", "LuaProbe.value: the object has been destroyed"},
        {"field write", "probe.value = 1", "LuaProbe.value: the object has been destroyed"},
        {"method call", "probe:Add(1)", "LuaProbe.Add: the object has been destroyed"},
        {"inherited property", "return probe.enabled", "LuaProbe.enabled: the object has been destroyed"},
        {"scene object", "return go.name", "SceneObject.name: the object has been destroyed"},
        {"passed as a required argument", "return CS.Object.Instantiate(go)", "Object.Instantiate"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LuaError e = Fail(c.code);
        EXPECT_NE(e.message.find(c.expected), std::string::npos) << e.message;
        // The position points at the script line that touched the object, not at host code.
        EXPECT_NE(e.message.find("[string \"test\"]:1:"), std::string::npos) << e.message;
    }
    // Converting a dead handle to text must not raise, so scripts can still print it.
    EXPECT_EQ(Run("return tostring(probe)")[0], Value("null"));
    // The host sees nil for the dead handle.
    EXPECT_EQ(env.GetGlobal("probe").AsObject(), nullptr);
}

TEST_F(BindingTest, DeadHandlesPushedFromTheHostAreNil) {
    Ref<SceneObject> other(SceneObject::CreateObject("other"));
    Object::DestroyImmediate(other.Get());
    env.SetGlobal("gone", other);
    env.SetGlobal("goneValue", Value(ObjectRef{Ref<Object>(other)}));
    // Lua tries __eq only between two tables or two userdata, so == nil holds just for a real nil.
    // A handle that was dead before the push therefore arrives as nil, while one Lua already held
    // stays a userdata and needs IsNull.
    EXPECT_EQ(Run("return gone == nil and goneValue == nil")[0], Value(true));
}

TEST_F(BindingTest, HostStateChangesAreVisibleBothWays) {
    Run("probe.value = 2.5 probe.label = 'lbl' probe.mode = CS.LuaProbe.Mode.Fast probe.offset = "
        "CS.Vector3(1, 2, 3)");
    EXPECT_FLOAT_EQ(probe->value, 2.5f);
    EXPECT_EQ(probe->label, "lbl");
    EXPECT_EQ(probe->mode, LuaProbe::Mode::Fast);
    EXPECT_EQ(probe->offset, Vector3(1, 2, 3));
    probe->count = 9;
    EXPECT_EQ(Run("return probe.count")[0], Value(9));
    Run("probe.onValue = function(x) seen = x end");
    EXPECT_EQ(probe->EmitStored(1.0f), 1);
    // 3.5 is the 1.0 passed to EmitStored plus the 2.5 a script wrote to value above, so this step
    // depends on that write.
    EXPECT_EQ(env.GetGlobal<float>("seen"), 3.5f);
    // Assigning nil clears the stored callback, and the count from EmitStored drops from 1 to 0.
    Run("probe.onValue = nil");
    EXPECT_EQ(probe->EmitStored(1.0f), 0);
}

TEST_F(BindingTest, ValueTypesCrossAsCopies) {
    env.SetGlobal("v", Vector3(1, 2, 3));
    env.SetGlobal("q", Quaternion::identity());
    Run("v.x = 10 w = v * 2 r = q * CS.Vector3(0, 0, 1)");
    // The script changed x in place before multiplying, so v reads back as (10, 2, 3) and w is
    // twice that.
    EXPECT_EQ(env.GetGlobal<Vector3>("v"), Vector3(10, 2, 3));
    EXPECT_EQ(env.GetGlobal<Vector3>("w"), Vector3(20, 4, 6));
    EXPECT_EQ(env.GetGlobal<Vector3>("r"), Vector3(0, 0, 1));
    Vector3 host = env.GetGlobal<Vector3>("v");
    // Changes the host's copy alone; the Lua global still reads 10 afterwards.
    host.x = 0;
    EXPECT_EQ(host.x, 0.0f);
    EXPECT_EQ(Run("return v.x")[0], Value(10.0));
}

TEST_F(BindingTest, StaticSingletonInstance) {
    EXPECT_TRUE(Run("return CS.LuaProbe.instance == nil")[0].AsBool());
    LuaProbe::s_Instance = probe;
    EXPECT_TRUE(Run("return CS.LuaProbe.instance == probe")[0].AsBool());
    // The static outlives the fixture, so it is cleared here; a pointer left behind would reach
    // later tests and break the nil check above on a repeated run.
    LuaProbe::s_Instance = nullptr;
}

}  // namespace
