#pragma once
// A behaviour-tree condition answered by the Lua function "OnConditional" of the module luaFolder +
// luaName, called with the instance table of the scene object's LuaBehaviour: true gives Failure and
// false gives Success (the reverse of SimpleBoolComparison); no function gives Failure.
#include <string>

#include "lua/bt_lua_action.h"

class BtLuaConditional : public platform::bt::Conditional {
public:
    std::string luaFolder = "battle.btree.";
    std::string luaName;
    LuaTableRef luaTable;
    BtLuaAction::Bool_Lua_Fun lua_OnConditional;

    void OnAwake() override;
    platform::bt::TaskStatus OnUpdate() override;
};
