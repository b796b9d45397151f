/*
 * Runs the scripts' environment from creation to teardown. Create builds it, opens the plug-in on
 * it, installs the module loader, runs preload.lua and fetches the frame functions, which the
 * frame callbacks then call. m_Lua is the shared switch: while it is null, the frame and event
 * calls return at once. Script errors in those calls are caught by TryCall and logged, so they do
 * not reach the host's loop. Close calls into the scripts a last time and then goes through
 * Release, which the destructor and OnDestroy use directly.
 */
#include "lua/lua_system.h"

#include <stdexcept>

#include "lua/lua_host_links.h"
#include "lua/lua_static.h"
#include "lua/lua_table_access.h"
#include "net/memory_stream.h"
#include "net/network_system.h"
#include "platform/core/time.h"
#include "platform/input/input.h"
#include "platform/lua/lua_error.h"
#include "shell/logger.h"
#include "shell/singleton_registration.h"

namespace {

// The network service hands every MSG_REMOTE_S2C body to whichever Lua system is alive then.
void InstallRemoteDataHandler() {
    // Without a network service nothing is installed. Create calls this again, so a service that
    // appears between Awake and Create is still picked up.
    if (!NetworkSystem::HasInstance()) return;
    NetworkSystem::instance()->SetRemoteDataHandler([](MemoryStream& data) {
        // The instance is looked up for each message instead of captured, so the handler holds no
        // pointer to a LuaSystem that may be gone by then.
        if (LuaSystem::HasInstance())
            LuaSystem::instance()->ProcessRecvData(data);
        else
            Logger::Error("[LuaSystem]ProcessRecvData error: lua have not create!");
    });
}

}  // namespace

LuaSystem::LuaSystem() = default;

// Goes straight to Release, so "ApplicationQuit" is not called from here.
LuaSystem::~LuaSystem() {
    Release();
}

void LuaSystem::Awake() {
    InstallRemoteDataHandler();
}

// m_Lua is set before the other steps, so a throw further down leaves an environment in place, and
// another Create is refused until Close or Release has removed it.
void LuaSystem::Create(std::unique_ptr<LuaReader> reader) {
    if (m_Lua) throw std::runtime_error("Attempting to create an lua object that already exists!");
    m_Lua = std::make_unique<platform::LuaEnv>();
    if (!m_Lua->SetGlobalFunction("LogPrint", &LuaStatic::LogPrint))
        throw std::runtime_error("[LuaSystem]set global 'LogPrint' fail!");
    LuaStatic::GS_SAVEDATA_HASH.clear();
    lua_State* L = m_Lua->state();
    // Opened first, then given its handlers, so that sending and saving are in place by the time
    // preload.lua runs.
    LuaStatic::luaplus_open(L);
    LuaStatic::luaplus_sethandle_sender(L, &LuaStatic::SendData);
    LuaStatic::luaplus_sethandle_saver(L, &LuaStatic::SaveData);
    if (!m_Lua->SetGlobalFunction("LoadData", &LuaStatic::LoadData))
        throw std::runtime_error("[LuaSystem]set global 'LoadData' fail!");
    InstallRemoteDataHandler();

    _reader = std::move(reader);
    // With a null reader the environment stays up with "LogPrint", "LoadData" and the plug-in, but
    // without the frame functions, "CSCoroutine", "UIRoot" and the version globals set below.
    if (!_reader) {
        _reader = std::make_unique<LuaReader>();
        Logger::Error("LuaSystem can not auto create LuaReader!");
        return;
    }
    m_Lua->AddLoader([this](const std::string& module, std::size_t& length) -> const std::uint8_t* {
        length = 0;
        // Close drops the reader while the environment still exists; a require in that gap gets no
        // bytes from here.
        if (!_reader) return nullptr;
        std::string path = module;
        int n = 0;
        const std::uint8_t* bytes = _reader->Read(path, n);
        length = bytes ? static_cast<std::size_t>(n) : 0;
        return bytes;
    });
    // Scripts come from the content alone: with the file and C searchers gone, a module missing from the
    // catalog is an error, never a plain or precompiled file found in the working or system folders.
    m_Lua->DoStringOrThrow("local s = package.searchers for i = #s, 3, -1 do s[i] = nil end", "searchers");
    // Needs the loader above. The globals set after this line do not exist yet while the top-level
    // code of preload.lua runs.
    m_Lua->DoStringOrThrow("require 'preload.lua'", "chunk");
    m_Lua->SetGlobal("CSCoroutine", this);
    // Fetched once, so preload.lua must have defined these three by now. A missing one is skipped
    // each frame, and a global replaced later is not noticed.
    _luaUpdate = m_Lua->GetFunction<LuaDelegateFloatFloat>("Update");
    _luaLateUpdate = m_Lua->GetFunction<LuaDelegateVoid>("LateUpdate");
    _luaFixedUpdate = m_Lua->GetFunction<LuaDelegateFloat>("FixedUpdate");
    SetMacroSymbols(*m_Lua);
    m_Lua->SetGlobal("UIRoot", LuaHostLinks::UIRoot());

    LuaVersion version = LuaVersion::Parse(LuaHostLinks::AppVersion());
    const std::string serverText = LuaHostLinks::ServerVersion();
    if (!serverText.empty()) {
        // The higher version wins: a server value above the application's replaces it in both
        // globals, while an equal or lower one changes nothing.
        const LuaVersion server = LuaVersion::Parse(serverText);
        if (server.Value() > version.Value()) version = server;
    }
    m_Lua->SetGlobal("AppVersionString", version.ToString());
    m_Lua->SetGlobal("AppVersionValue", static_cast<lua_Integer>(version.Value()));
    Logger::Info("LuaSystem Create Lua!");
}

// "ApplicationQuit" comes first because it needs the live environment, the loader and the UI root.
// Only then are those taken away.
void LuaSystem::Close() {
    if (!m_Lua) return;
    CallGlobal("ApplicationQuit", "LuaSystem:OnApplicationQuit Exceptoion ");
    if (platform::Object* root = LuaHostLinks::UIRoot()) LuaHostLinks::ResetUIRoot(root);
    if (_reader) {
        _reader->Unload();
        _reader.reset();
    }
    _luaPostEvent.Reset();
    _luaUpdate.Reset();
    _luaFixedUpdate.Reset();
    _luaLateUpdate.Reset();
    // The delegates are dropped before this step so that the functions they held can be collected.
    // m_Lua is tested again because script code has run since the first test.
    if (m_Lua) m_Lua->GcStep();
    Release();
    Logger::Info("LuaSystem Close Lua!");
}

// Can be called repeatedly: after the first run m_Lua is null and the rest is skipped. The
// delegates refer to functions inside the environment, so they are emptied before it is disposed.
void LuaSystem::Release() {
    _luaPostEvent.Reset();
    _luaUpdate.Reset();
    _luaFixedUpdate.Reset();
    _luaLateUpdate.Reset();
    if (!m_Lua) return;
    m_Lua->DropCachedCallables();
    m_Lua->Dispose();
    m_Lua.reset();
    // luaplus_close can throw when the library or the symbol cannot be resolved. The exception
    // must stop here, since Release also runs in the destructor, where it would end the process.
    try {
        LuaStatic::luaplus_close();
    } catch (const std::exception& e) {
        Logger::Error(std::string("[LuaSystem]luaplus_close: ") + e.what());
    }
    LuaStatic::GS_SAVEDATA_HASH.clear();
    if (_reader) {
        _reader->Unload();
        _reader.reset();
    }
}

void LuaSystem::OnDestroy() {
    Release();
}

// The require result is cached by Lua, so a second call with the same name reuses the module but
// runs its "new" again for another instance. Null comes back without an environment, when the
// module does not return a table, or when it has no "new"; a failing require throws.
LuaTableRef LuaSystem::CreateLuaBehaviour(const std::string& fileName) {
    if (!m_Lua) return nullptr;
    const platform::ValueList results =
        m_Lua->DoStringOrThrow("return require(\"" + fileName + "\")", "chunk");
    std::shared_ptr<platform::LuaTable> module;
    if (!results.empty() && results.front().kind() == platform::ValueKind::Script)
        module = platform::LuaTable::From(results.front().AsScript());
    if (!module) {
        Logger::Error("Create LuaBehaviour file=" + fileName + " ERROR.");
        return nullptr;
    }
    const auto create = lua_access::GetFunction<LuaDelegateCreateTable>(module, "new");
    if (!create) return nullptr;
    return create();
}

void LuaSystem::ProcessRecvData(MemoryStream& data) {
    if (!m_Lua) {
        Logger::Error("[LuaSystem]ProcessRecvData error: lua have not create!");
        return;
    }
    // The plug-in reads the bytes during the call; the copy keeps the stream free for reuse.
    const std::vector<std::uint8_t> bytes = data.getbuffer();
    // An empty body is passed on as well, with length 0 and a pointer that may be null.
    LuaStatic::luaplus_recvnetdata(m_Lua->state(), bytes.data(), static_cast<std::uint32_t>(bytes.size()));
}

void LuaSystem::PostLuaEvent(const std::string& eventName, const std::string& args) {
    if (!m_Lua) return;
    // Looked up at the first event and kept once found. While the function is missing, each event
    // searches again, so scripts may define it after preload.lua.
    if (!_luaPostEvent) _luaPostEvent = m_Lua->GetFunction<LuaDelegateStringString>("OnCSEventCall");
    if (!_luaPostEvent) return;
    if (auto r = _luaPostEvent.TryCall(eventName, args); !r)
        Logger::Error("[LuaSystem]PostLuaEvent Exception " + r.error.ToString());
}

void LuaSystem::OnApplicationEscape() {
    CallGlobal("ApplicationEscape", "LuaSystem:ApplicationEscape Exceptoion ");
}

void LuaSystem::SetMacroSymbols(platform::LuaEnv& env) {
    auto symbols = env.NewTable();
    if (!symbols) return;
    symbols->Set("ENGINE_ANDROID", true);
    symbols->Set("RELEASE_MODE", true);
    env.SetGlobal("CSMacroSymbols", symbols);
}

// Looks the function up at each call, unlike the cached frame functions, so a redefined global
// takes effect. A missing one is skipped silently.
void LuaSystem::CallGlobal(const char* name, const char* prefix) {
    if (!m_Lua) return;
    const auto fn = m_Lua->GetFunction<LuaDelegateVoid>(name);
    if (!fn) return;
    if (auto r = fn.TryCall(); !r) Logger::Error(prefix + r.error.ToString());
}

void LuaSystem::Update() {
    if (!m_Lua) return;
    m_Lua->Tick();
    // A full collection on frames 100, 200, 300 and so on, before the scripts' Update of that
    // frame.
    if (platform::Time::frameCount() % 100 == 0) m_Lua->FullGc();
    if (_luaUpdate) {
        if (auto r = _luaUpdate.TryCall(platform::Time::deltaTime(), platform::Time::unscaledDeltaTime()); !r)
            Logger::Error("LuaSystem::Update Exception " + r.error.ToString());
    }
    // Escape is reported after the scripts' Update of the same frame, and m_Lua is tested again
    // because script code ran in between.
    if (m_Lua && platform::Input::GetKeyDown(platform::KeyCode::Escape)) OnApplicationEscape();
}

void LuaSystem::LateUpdate() {
    if (!m_Lua || !_luaLateUpdate) return;
    if (auto r = _luaLateUpdate.TryCall(); !r)
        Logger::Error("LuaSystem::LateUpdate Exception " + r.error.ToString());
}

void LuaSystem::FixedUpdate() {
    if (!m_Lua || !_luaFixedUpdate) return;
    if (auto r = _luaFixedUpdate.TryCall(platform::Time::fixedDeltaTime()); !r)
        Logger::Error("LuaSystem::FixedUpdate Exception " + r.error.ToString());
}

void LuaSystem::OnApplicationFocus(bool hasFocus) {
    if (!m_Lua) return;
    const auto fn = m_Lua->GetFunction<LuaDelegateBool>("ApplicationFocus");
    if (!fn) return;
    if (auto r = fn.TryCall(hasFocus); !r)
        Logger::Error("LuaSystem:OnApplicationFocus Exceptoion " + r.error.ToString());
}

// Only notifies the scripts; the environment stays up until Close or Release.
void LuaSystem::OnApplicationQuit() {
    CallGlobal("ApplicationQuit", "LuaSystem:OnApplicationQuit Exceptoion ");
}

// The kind of value decides: a Lua function is wrapped by MakeLuaRoutine, a boxed HostRoutine
// builds its routine through make. Anything else, including a boxed object of another type, falls
// through to the last throw.
platform::RoutineHandle LuaSystem::StartCoroutine(const platform::Value& routine) {
    if (routine.kind() == platform::ValueKind::Callable) {
        const platform::LuaCallable* fn = platform::LuaCallable::From(routine.AsCallable());
        if (!fn || !fn->IsValid())
            throw std::runtime_error("StartCoroutine: the function's environment has closed");
        return StartRoutine(MakeLuaRoutine(*fn));
    }
    if (routine.kind() == platform::ValueKind::Boxed) {
        if (const HostRoutine* host = routine.AsBoxed().As<HostRoutine>()) {
            if (!host->make) throw std::runtime_error("StartCoroutine: empty host routine");
            return StartRoutine(host->make());
        }
    }
    throw std::runtime_error("StartCoroutine: expected a function or a HostRoutine, got " +
                             routine.TypeName());
}

void LuaSystem::StopCoroutine(const platform::RoutineHandle& handle) {
    StopRoutine(handle);
}

// Scripts reach the object behind "CSCoroutine" by the names registered here. Create, Close and
// ProcessRecvData are not listed, so this table leaves them to the host.
void RegisterLuaSystemTypes() {
    using namespace platform;
    auto builder = Register<LuaSystem>("LuaSystem");
    builder.Base<Behaviour>()
        .Doc("Owns the Lua environment; the scripts' CSCoroutine.")
        .Method("CreateLuaBehaviour", &LuaSystem::CreateLuaBehaviour, {"fileName"})
        .Method("PostLuaEvent", &LuaSystem::PostLuaEvent, {"eventName", "args"})
        .Method("OnApplicationEscape", &LuaSystem::OnApplicationEscape)
        .Method("StartCoroutine", &LuaSystem::StartCoroutine, {"routine"})
        .Doc("Starts a Lua function as a routine (it yields wait objects), or a HostRoutine.")
        .Method("StopCoroutine", &LuaSystem::StopCoroutine, {"routine"})
        .Method("StopAllCoroutines", &LuaSystem::StopAllCoroutines);
    RegisterSingletonMembers(builder);
}
