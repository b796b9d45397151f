#pragma once
// A behaviour-tree action whose steps are Lua functions of the module luaFolder + luaName, called with the
// instance table of the scene object's LuaBehaviour. It never finishes on its own: its update reports
// Running. Errors in the Lua functions are not caught here.
#include <string>

#include "lua/lua_delegates.h"
#include "platform/behaviortree/task.h"

class BtLuaAction : public platform::bt::Action {
public:
    // (table, text) and (table) -> boolean.
    struct _Lua_String_Fun : platform::LuaFunction<void(const LuaTableRef&, const std::string&)> {
        using LuaFunction::LuaFunction;
    };
    struct Bool_Lua_Fun : platform::LuaFunction<bool(const LuaTableRef&)> {
        using LuaFunction::LuaFunction;
    };

    std::string luaFolder = "battle.fish.";
    std::string luaName;
    LuaTableRef luaTable;
    _Lua_String_Fun self_OnStart;
    _Lua_String_Fun self_OnEnd;
    LuaDelegateCallSelf lua_OnStart;
    LuaDelegateCallSelf lua_OnUpdate;
    LuaDelegateCallSelf lua_OnFixedUpdate;
    LuaDelegateCallSelf lua_OnEnd;

    void OnAwake() override;
    void OnStart() override;
    platform::bt::TaskStatus OnUpdate() override;
    void OnFixedUpdate() override;
    void OnEnd() override;
};

// The LuaBehaviour table of the task's object (logs "{0} Not LuaBehaviour." when there is none) and the
// table the task module returns (null with "Create BtLuaAction file=... ERROR." logged when it is none).
namespace bt_lua_detail {
bool FindInstanceTable(const platform::bt::Task& task, LuaTableRef& table);
LuaTableRef RequireTaskModule(const std::string& folder, const std::string& name, bool& haveEnvironment);
}  // namespace bt_lua_detail
