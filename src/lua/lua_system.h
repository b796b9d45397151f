#pragma once
// The service that owns the one Lua environment: it installs the globals the scripts rely on, pumps the
// scripts every frame (Update, LateUpdate, FixedUpdate), forwards the application events into them, and
// is the "CSCoroutine" the scripts start their routines on.
//
//   auto reader = std::make_unique<LuaReader>();  ... run reader->LoadAsync() to completion ...
//   LuaSystem::instance()->Create(std::move(reader));
//   LuaSystem::instance()->lua()->DoStringOrThrow("require 'main.lua'");
//
// Main thread only.
#include <memory>
#include <string>

#include "lua/lua_delegates.h"
#include "lua/lua_reader.h"
#include "lua/lua_routine.h"
#include "platform/lua/lua_env.h"
#include "shell/singleton.h"

class MemoryStream;

class LuaSystem : public Singleton<LuaSystem> {
public:
    LuaSystem();
    ~LuaSystem() override;

    // The environment; null while none exists.
    platform::LuaEnv* lua() const { return m_Lua.get(); }

    // Builds the environment and takes the reader (null: an environment without loader or preload). Throws
    // std::runtime_error when an environment exists already; a failing "require 'preload.lua'" throws
    // platform::LuaException and leaves the later steps undone.
    void Create(std::unique_ptr<LuaReader> reader);
    // Tears the environment down (calls "ApplicationQuit" first). Does nothing without one.
    void Close();

    // require(fileName), then its "new"(): the instance table, or null.
    LuaTableRef CreateLuaBehaviour(const std::string& fileName);
    // One received message body for the plug-in.
    void ProcessRecvData(MemoryStream& data);
    // "OnCSEventCall"(eventName, args), when the environment and the function exist.
    void PostLuaEvent(const std::string& eventName, const std::string& args);
    // "ApplicationEscape"().
    void OnApplicationEscape();
    // "CSMacroSymbols" = { ENGINE_ANDROID = true, RELEASE_MODE = true }.
    static void SetMacroSymbols(platform::LuaEnv& env);

    // Routines started by scripts: a Lua function (see lua_routine.h) or a HostRoutine.
    platform::RoutineHandle StartCoroutine(const platform::Value& routine);
    void StopCoroutine(const platform::RoutineHandle& handle);
    void StopAllCoroutines() { StopAllRoutines(); }

    const LuaReader* reader() const { return _reader.get(); }

protected:
    void Awake() override;
    void Update() override;
    void LateUpdate() override;
    void FixedUpdate() override;
    void OnApplicationFocus(bool hasFocus) override;
    void OnApplicationQuit() override;
    void OnDestroy() override;

private:
    // Frees the environment without calling into it.
    void Release();
    void CallGlobal(const char* name, const char* prefix);

    std::unique_ptr<platform::LuaEnv> m_Lua;
    LuaDelegateStringString _luaPostEvent;
    LuaDelegateFloatFloat _luaUpdate;
    LuaDelegateFloat _luaFixedUpdate;
    LuaDelegateVoid _luaLateUpdate;
    std::unique_ptr<LuaReader> _reader;
};
