#pragma once
// A world and a Lua environment per test, with helpers that also check the stack is left balanced.
#include <gtest/gtest.h>

#include <string>

#include "platform/core/world.h"
#include "platform/lua/lua_env.h"
#include "probe.h"

namespace luatest {

class LuaTest : public ::testing::Test {
protected:
    // Runs a chunk that must succeed.
    platform::ValueList Run(const std::string& code) {
        platform::LuaResult r = env.DoString(code, "test");
        EXPECT_TRUE(r.ok) << code << "\n" << r.error.ToString();
        ExpectBalanced();
        return r.values;
    }
    // Runs a chunk that must fail; returns the error.
    platform::LuaError Fail(const std::string& code) {
        platform::LuaResult r = env.DoString(code, "test");
        EXPECT_FALSE(r.ok) << code;
        ExpectBalanced();
        return r.error;
    }
    void ExpectBalanced() {
        if (env.state()) {
            EXPECT_EQ(lua_gettop(env.state()), 0);
        }
    }

    bool registered = (RegisterProbeTypes(), true);
    platform::World world;  // outlives the environment
    platform::LuaEnv env;
};

}  // namespace luatest
