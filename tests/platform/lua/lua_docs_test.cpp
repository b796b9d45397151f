// The generated API description and editor stubs come from the registry.
#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "platform/core/world.h"
#include "platform/lua/lua_api_doc.h"
#include "platform/lua/lua_env.h"
#include "probe.h"

using namespace platform;

namespace {

TEST(LuaDocs, MarkdownListsClassesMembersEnumsAndCallables) {
    // Both tests register the probe types so that each can run alone; in one process the call
    // therefore has to stand being repeated.
    luatest::RegisterProbeTypes();
    std::ostringstream out;
    WriteLuaApiMarkdown(out);
    const std::string md = out.str();
    for (const char* expected :
         {"## CS.LuaProbe", "Base: `LuaProbe : Behaviour`", "| `value` | `float` |",
          "`obj:Scale(float x, float factor = 2) -> float`", "`CS.LuaProbe.Mode`", "| `Fast` | 5 |",
          "`CS.LuaProbe.instance`", "`ProbeFloat(float x)`", "`CS.Vector3(float x, float y, float z)`"}) {
        EXPECT_NE(md.find(expected), std::string::npos) << expected;
    }
    EXPECT_EQ(md.find("Secret"), std::string::npos) << "hidden members stay out";
}

TEST(LuaDocs, StubsAnnotateForEditors) {
    luatest::RegisterProbeTypes();
    std::ostringstream out;
    WriteLuaStubs(out);
    const std::string lua = out.str();
    // An optional parameter shows as "factor?" here and with its default, "factor = 2", in the
    // Markdown; float becomes number.
    for (const char* expected :
         {"---@meta", "---@class LuaProbe : Behaviour", "---@field value number",
          "function LuaProbe:Scale(x, factor) end", "---@param factor? number",
          "---@alias ProbeFloat fun(x: number)", "---@enum LuaProbe.Mode", "CS.LuaProbe = LuaProbe",
          "---@overload fun(self: LuaProbe, a: string, b: string): string"}) {
        EXPECT_NE(lua.find(expected), std::string::npos) << expected;
    }
    EXPECT_EQ(lua.find("Secret"), std::string::npos);
    // The stubs are valid Lua (compiled, not run).
    World world;
    LuaEnv env;
    // Passing the text as a global avoids quoting it inside Lua source.
    ASSERT_TRUE(env.SetGlobal("stubs", lua));
    // load returns nil and a message on a syntax error, so the second value explains a failure.
    // Mode 't' accepts source text only.
    LuaResult r = env.DoString("local f, err = load(stubs, '=stubs', 't') return f ~= nil, err");
    ASSERT_TRUE(r.ok) << r.error.ToString();
    EXPECT_EQ(r.values[0], Value(true)) << r.values[1].ToString();
}

}  // namespace
