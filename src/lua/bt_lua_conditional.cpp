/*
 * Answers a behaviour-tree condition through one Lua function, which is looked up at awake with
 * the helpers shared with BtLuaAction and called on each update.
 */
#include "lua/bt_lua_conditional.h"

#include "platform/reflect/type_builder.h"

// Each early return leaves lua_OnConditional empty, which OnUpdate turns into Failure.
void BtLuaConditional::OnAwake() {
    if (!bt_lua_detail::FindInstanceTable(*this, luaTable)) return;
    bool haveEnvironment = false;
    const LuaTableRef module = bt_lua_detail::RequireTaskModule(luaFolder, luaName, haveEnvironment);
    if (!module) return;
    // Runs before the lookup below, so the module may still define OnConditional in here.
    if (const auto awake = module->GetFunction<LuaDelegateCallSelf>("OnAwake")) awake(luaTable);
    lua_OnConditional = module->GetFunction<BtLuaAction::Bool_Lua_Fun>("OnConditional");
}

platform::bt::TaskStatus BtLuaConditional::OnUpdate() {
    using platform::bt::TaskStatus;
    if (!lua_OnConditional) return TaskStatus::Failure;
    return lua_OnConditional(luaTable) ? TaskStatus::Failure : TaskStatus::Success;
}

void RegisterBtLuaConditionalTypes() {
    using namespace platform;
    Register<BtLuaConditional>("BtLuaConditional")
        .Doc("Behaviour-tree condition: Lua OnConditional true -> Failure, false -> Success.")
        .Field("luaFolder", &BtLuaConditional::luaFolder)
        .Field("luaName", &BtLuaConditional::luaName)
        .Field("luaTable", &BtLuaConditional::luaTable)
        .NotSerialized();
}
