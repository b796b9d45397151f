// Runs every tests/platform/lua/scripts/*.lua script in a fresh world and environment. Each script registers
// cases with test(name, fn) (see tests/platform/lua/scripts/_harness.lua); every failing case becomes a test
// failure here.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/core/scene_object.h"
#include "platform/core/world.h"
#include "platform/lua/lua_env.h"
#include "probe.h"

using namespace platform;

namespace {

std::filesystem::path ScriptDir() {
    return GS_LUA_SCRIPT_DIR;
}

std::string ReadFile(const std::filesystem::path& p) {
    // Binary mode keeps the bytes as they are on disk, with no newline translation. A path that
    // cannot be opened gives an empty string, not an error.
    std::ifstream in(p, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

std::vector<std::string> Scripts() {
    std::vector<std::string> out;
    for (const auto& e : std::filesystem::directory_iterator(ScriptDir())) {
        const std::string name = e.path().filename().string();
        // A leading underscore marks a support script such as _harness.lua, which is loaded
        // through require and is not a suite of its own.
        if (e.path().extension() == ".lua" && name[0] != '_') out.push_back(name);
    }
    // Directory iteration has no defined order, so sorting keeps the order of the tests stable
    // between runs and machines.
    std::sort(out.begin(), out.end());
    return out;
}

class ScriptSuite : public ::testing::TestWithParam<std::string> {};

TEST_P(ScriptSuite, Passes) {
    luatest::RegisterProbeTypes();
    // Declared before env so that it is destroyed after it; the StepFrame closure also refers to
    // it.
    World world;
    LuaEnv env;
    lua_State* L = env.state();
    // Host helpers the scripts use: a fresh probe, a frame step, and the engine state scripts cannot see.
    env.SetGlobalFunction("NewProbe", [](lua_State* L) {
        // A missing or nil first argument falls back to the name "probe". The 1 returned below
        // tells Lua how many results were pushed.
        SceneObject* go = SceneObject::CreateObject(luaL_optstring(L, 1, "probe"));
        LuaPush(L, go->AddComponent<luatest::LuaProbe>());
        return 1;
    });
    env.SetGlobalFunction("NewChild", [](lua_State* L) {
        SceneObject* go = SceneObject::CreateObject("child");
        LuaPush(L, go->AddComponent<luatest::LuaProbeChild>());
        return 1;
    });
    env.SetGlobalFunction("StepFrame", [&world](lua_State*) {
        world.Step();
        return 0;
    });
    env.SetGlobalFunction("SetInstance", [](lua_State* L) {
        luatest::LuaProbe::s_Instance = LuaTo<luatest::LuaProbe*>(L, 1);
        return 0;
    });
    env.SetGlobalFunction("HostStackTop", [L](lua_State*) {
        // The top is read before the push, so the number does not count itself.
        lua_pushinteger(L, lua_gettop(L));
        return 1;
    });

    env.AddLoader([](const std::string& name, std::size_t& length) -> const std::uint8_t* {
        // Static because the caller receives a bare pointer into this text after the lambda has
        // returned. The next successful load overwrites it.
        static std::string text;
        const auto path = ScriptDir() / (name + ".lua");
        // Null means this loader has no module of that name. For '_harness' the path is
        // _harness.lua in the script directory.
        if (!std::filesystem::exists(path)) return nullptr;
        text = ReadFile(path);
        length = text.size();
        return reinterpret_cast<const std::uint8_t*>(text.data());
    });
    // Has to come before the script, whose test() calls rely on it.
    LuaResult harness = env.DoString("require '_harness'", "harness");
    ASSERT_TRUE(harness.ok) << harness.error.ToString();

    const std::string file = GetParam();
    const std::string code = ReadFile(ScriptDir() / file);
    // Running the script only registers its cases; RunTests below executes them. Lua takes a chunk
    // name that starts with @ as a file name, which makes error positions readable.
    LuaResult loaded = env.DoString(code, "@" + file);
    ASSERT_TRUE(loaded.ok) << loaded.error.ToString();
    LuaResult run = env.DoString("return RunTests()", "runner");
    ASSERT_TRUE(run.ok) << run.error.ToString();
    ASSERT_EQ(run.values.size(), 2u);
    // A script that registers nothing fails here instead of passing unnoticed.
    EXPECT_GT(run.values[0].AsInt(), 0) << "no cases in " << file;
    auto failures = LuaTable::From(run.values[1].AsScript());
    ASSERT_TRUE(failures);
    // Lua arrays start at 1, so the loop runs from 1 to the length inclusive.
    for (std::size_t i = 1; i <= failures->Length(); ++i)
        ADD_FAILURE() << file << ": " << failures->Get(static_cast<lua_Integer>(i)).AsString();
    EXPECT_EQ(lua_gettop(L), 0);
    // This static outlives the test's world, so a value left behind would point the next script at
    // an object from an earlier world.
    luatest::LuaProbe::s_Instance = nullptr;
}

// The directory is listed when the program runs, so a new script becomes a test without
// recompiling this code.
INSTANTIATE_TEST_SUITE_P(Lua, ScriptSuite, ::testing::ValuesIn(Scripts()),
                         [](const ::testing::TestParamInfo<std::string>& info) {
                             // Drops the four characters of ".lua". GoogleTest accepts only
                             // letters, digits and underscores here, so "a-b.lua" becomes "a_b";
                             // "a_b.lua" beside it would clash, as names must be unique.
                             std::string n = info.param.substr(0, info.param.size() - 4);
                             for (char& c : n)
                                 if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
                             return n;
                         });

}  // namespace
