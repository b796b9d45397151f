/*
 * Runs a behaviour-tree action by forwarding its steps to functions of a Lua task module. Awake
 * fetches the instance table of the object's LuaBehaviour, then requires the module and stores its
 * functions. The later steps only call what was stored, so a function missing at awake is skipped
 * from then on. Start and end also notify the instance table itself, passing luaName so that it
 * can tell which task is meant.
 */
#include "lua/bt_lua_action.h"

#include "lua/lua_behaviour.h"
#include "lua/lua_system.h"
#include "lua/lua_table_access.h"
#include "platform/core/log.h"
#include "platform/core/scene_object.h"
#include "platform/reflect/type_builder.h"
#include "shell/logger.h"

namespace bt_lua_detail {

// True means that a LuaBehaviour was found, not that its table exists: L() may initialize the
// component here and still yield null when that fails.
bool FindInstanceTable(const platform::bt::Task& task, LuaTableRef& table) {
    platform::SceneObject* go = task.sceneObject();
    LuaBehaviour* behaviour = go ? go->GetComponent<LuaBehaviour>() : nullptr;
    if (!behaviour) {
        platform::Log::Error(
            FormatComposite("{0} Not LuaBehaviour.", {go ? go->name() : std::string("null")}));
        return false;
    }
    table = behaviour->L();
    return true;
}

// Folder and name are joined as they stand, so the folder must end in its dot: "battle.fish." and
// "Swim" run return require("battle.fish.Swim"). Without an environment the result is null and
// nothing is logged; haveEnvironment tells that case apart.
LuaTableRef RequireTaskModule(const std::string& folder, const std::string& name, bool& haveEnvironment) {
    LuaSystem* system = LuaSystem::HasInstance() ? LuaSystem::instance() : nullptr;
    haveEnvironment = system && system->lua();
    if (!haveEnvironment) return nullptr;
    const platform::ValueList results =
        system->lua()->DoStringOrThrow("return require(\"" + folder + name + "\")", "chunk");
    LuaTableRef module;
    if (!results.empty() && results.front().kind() == platform::ValueKind::Script)
        module = platform::LuaTable::From(results.front().AsScript());
    if (!module) platform::Log::Error("Create BtLuaAction file=" + folder + name + " ERROR.");
    return module;
}

}  // namespace bt_lua_detail

void BtLuaAction::OnAwake() {
    if (!bt_lua_detail::FindInstanceTable(*this, luaTable)) return;
    // These two optional hooks come from the instance table, unlike the functions below, which
    // come from the module.
    if (luaTable) {
        self_OnStart = lua_access::GetFunction<_Lua_String_Fun>(luaTable, "BehaviorStart");
        self_OnEnd = lua_access::GetFunction<_Lua_String_Fun>(luaTable, "BehaviorEnd");
    }
    bool haveEnvironment = false;
    const LuaTableRef module = bt_lua_detail::RequireTaskModule(luaFolder, luaName, haveEnvironment);
    if (!module) return;
    // The module's own OnAwake runs before the other lookups, so functions it adds to the module
    // are still found.
    if (const auto awake = module->GetFunction<LuaDelegateCallSelf>("OnAwake")) awake(luaTable);
    lua_OnStart = module->GetFunction<LuaDelegateCallSelf>("OnStart");
    lua_OnUpdate = module->GetFunction<LuaDelegateCallSelf>("OnUpdate");
    lua_OnFixedUpdate = module->GetFunction<LuaDelegateCallSelf>("OnFixedUpdate");
    lua_OnEnd = module->GetFunction<LuaDelegateCallSelf>("OnEnd");
}

void BtLuaAction::OnStart() {
    if (lua_OnStart) lua_OnStart(luaTable);
    if (self_OnStart) self_OnStart(luaTable, luaName);
}

// The Lua function's result is not read; the status is the same with or without a function.
platform::bt::TaskStatus BtLuaAction::OnUpdate() {
    if (lua_OnUpdate) lua_OnUpdate(luaTable);
    return platform::bt::TaskStatus::Running;
}

void BtLuaAction::OnFixedUpdate() {
    if (lua_OnFixedUpdate) lua_OnFixedUpdate(luaTable);
}

void BtLuaAction::OnEnd() {
    if (lua_OnEnd) lua_OnEnd(luaTable);
    if (self_OnEnd) self_OnEnd(luaTable, luaName);
}

void RegisterBtLuaActionTypes() {
    using namespace platform;
    RegisterDelegate<BtLuaAction::_Lua_String_Fun>("BtLuaAction._Lua_String_Fun", {"table", "text"});
    RegisterDelegate<BtLuaAction::Bool_Lua_Fun>("BtLuaAction.Bool_Lua_Fun", {"table"}, "Returns a boolean.");
    Register<BtLuaAction>("BtLuaAction")
        .Doc("Behaviour-tree action running the Lua task module luaFolder .. luaName; always Running.")
        .Field("luaFolder", &BtLuaAction::luaFolder)
        .Field("luaName", &BtLuaAction::luaName)
        .Field("luaTable", &BtLuaAction::luaTable)
        .NotSerialized();
}
