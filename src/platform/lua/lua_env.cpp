/*
 * Runs text chunks in one Lua state and reads or writes its globals by dotted path. Chunks go
 * through ProtectedCall, which adds a traceback, while the path walkers run under a plain
 * lua_pcall whose message is dropped, so a failed read gives nil and a failed write false. The
 * state belongs to a shared core that tables and running calls also hold, so the core can outlive
 * this object. Methods that need the state test it first, because they may be called after
 * Dispose.
 */
#include "platform/lua/lua_env.h"

#include "platform/lua/lua_binding.h"
#include "platform/lua/lua_guard.h"

namespace platform {

namespace {

// Splits "a.b.c"; false for an empty path or an empty part.
bool SplitPath(std::string_view path, std::vector<std::string_view>& parts) {
    // The parts are views into the path, whose text must outlive them. On false they may be partly
    // filled: "a..b" leaves "a" behind.
    parts.clear();
    std::size_t start = 0;
    while (true) {
        const std::size_t dot = path.find('.', start);
        std::string_view part =
            path.substr(start, dot == std::string_view::npos ? std::string_view::npos : dot - start);
        if (part.empty()) return false;
        parts.push_back(part);
        if (dot == std::string_view::npos) return true;
        start = dot + 1;
    }
}

// (path) -> value; nil when a step is missing. Runs protected, so metamethods may take part.
int WalkGet(lua_State* L) {
    std::size_t n = 0;
    const char* s = lua_tolstring(L, 1, &n);
    std::vector<std::string_view> parts;
    if (!SplitPath(std::string_view(s, n), parts)) return 0;
    lua_pushglobaltable(L);
    for (std::string_view part : parts) {
        const int t = lua_type(L, -1);
        // Stepping into anything else ends the walk without a result, which PushGlobal's lua_pcall
        // pads to nil. For "a.b.c" with b missing, the check fails on the nil found for b.
        if (t != LUA_TTABLE && t != LUA_TUSERDATA) return 0;
        lua_pushlstring(L, part.data(), part.size());
        lua_gettable(L, -2);
        // Dropping the parent keeps the walk one value deep however long the path is.
        lua_remove(L, -2);
    }
    return 1;
}

// (path, value) -> boolean; creates missing tables on the way.
int WalkSet(lua_State* L) {
    std::size_t n = 0;
    const char* s = lua_tolstring(L, 1, &n);
    std::vector<std::string_view> parts;
    if (!SplitPath(std::string_view(s, n), parts)) {
        lua_pushboolean(L, 0);
        return 1;
    }
    lua_pushglobaltable(L);
    // Covers all parts but the last: for "a.b.c" it steps through a and b, and c is assigned after
    // the loop.
    for (std::size_t i = 0; i + 1 < parts.size(); ++i) {
        lua_pushlstring(L, parts[i].data(), parts[i].size());
        lua_gettable(L, -2);
        if (lua_isnil(L, -1)) {
            lua_pop(L, 1);
            lua_newtable(L);
            // With parent, new table, key and new table on the stack, the parent is at -4. The
            // assignment pops the upper two, and the new table stays as the next parent.
            lua_pushlstring(L, parts[i].data(), parts[i].size());
            lua_pushvalue(L, -2);
            lua_settable(L, -4);
        } else if (lua_type(L, -1) != LUA_TTABLE) {
            // Userdata ends a write here, although WalkGet would step through it.
            lua_pushboolean(L, 0);
            return 1;
        }
        lua_remove(L, -2);
    }
    lua_pushlstring(L, parts.back().data(), parts.back().size());
    lua_pushvalue(L, 2);
    lua_settable(L, -3);
    lua_pushboolean(L, 1);
    return 1;
}

}  // namespace

LuaEnv::LuaEnv() : m_Core(std::make_shared<LuaEnvCore>()) {
    m_Core->Adopt(new LuaBinding(*m_Core));
    m_Core->env = this;
}

LuaEnv::~LuaEnv() {
    Dispose();
}

lua_State* LuaEnv::state() const {
    return m_Core->L;
}

bool LuaEnv::disposed() const {
    return !m_Core->alive();
}

void LuaEnv::PushFunction(lua_State* L, lua_CFunction fn) {
    LuaBinding::PushCFunction(L, fn);
}

void LuaEnv::PushFunction(lua_State* L, HostFunction fn) {
    LuaBinding::PushHostFunction(L, std::move(fn));
}

bool LuaEnv::SetGlobalFunction(std::string_view path, lua_CFunction fn) {
    lua_State* L = state();
    if (!L || !fn) return false;
    LuaStackGuard guard(L);
    PushFunction(L, fn);
    return PopToGlobal(L, path);
}

bool LuaEnv::SetGlobalFunction(std::string_view path, HostFunction fn) {
    lua_State* L = state();
    if (!L || !fn) return false;
    LuaStackGuard guard(L);
    PushFunction(L, std::move(fn));
    return PopToGlobal(L, path);
}

void LuaEnv::AddLoader(Loader loader) {
    // An empty loader is dropped, since calling an empty std::function throws.
    if (m_Core->binding && loader) m_Core->binding->AddLoader(std::move(loader));
}

bool LuaEnv::ProtectedCall(lua_State* L, int nargs, int nresults, LuaError* error) {
    // Index of the function. With a top of 5 and two arguments it is 3; the handler is inserted
    // there and moves the function to 4. Failure cuts the stack to 2, and success removes the
    // handler so that results start at 3.
    const int fn = lua_gettop(L) - nargs;
    if (!lua_checkstack(L, 2)) {
        // Function and arguments are dropped as after a failed call, so callers see one failure
        // contract.
        lua_settop(L, fn - 1);
        if (error) *error = LuaError{"Lua stack overflow", {}};
        return false;
    }
    lua_pushcfunction(L, &LuaBinding::Traceback);
    lua_insert(L, fn);
    const int status = lua_pcall(L, nargs, nresults, fn);
    if (status != LUA_OK) {
        // The error object is on top of the stack and must be read before it is cut.
        if (error) *error = LuaErrorFromStack(L, status);
        lua_settop(L, fn - 1);
        return false;
    }
    lua_remove(L, fn);
    return true;
}

LuaResult LuaEnv::DoBuffer(const void* data, std::size_t length, std::string_view chunkName) {
    LuaResult r;
    // Held locally: the chunk may dispose of this environment (the close then waits for this call).
    std::shared_ptr<LuaEnvCore> core = m_Core;
    lua_State* L = core->L;
    if (!L) {
        r.error.message = "the Lua environment has been disposed";
        return r;
    }
    const int top = lua_gettop(L);
    const std::string name(chunkName);
    if (luaL_loadbufferx(L, static_cast<const char*>(data), length, name.c_str(), "t") != LUA_OK) {
        // LuaErrorFromStack uses the status only to recognise Lua's own errors, so a fixed code
        // serves every load failure.
        r.error = LuaErrorFromStack(L, LUA_ERRSYNTAX);
        lua_settop(L, top);
        return r;
    }
    // The bracket also spans the conversion of the results, so a Dispose made by the chunk cannot
    // close the state while they are read. Each path from here must reach LeaveCall, hence the
    // catch below.
    core->EnterCall();
    if (ProtectedCall(L, 0, LUA_MULTRET, &r.error)) {
        r.ok = true;
        try {
            // The number of results shows only in the stack: a top of 3 before and 5 after means
            // results at 4 and 5.
            for (int i = top + 1; i <= lua_gettop(L); ++i) r.values.push_back(LuaToValue(L, i));
        } catch (const std::exception& e) {
            r.ok = false;
            // Results are all or nothing: one that does not convert discards those before it.
            r.values.clear();
            r.error = LuaError{std::string("conversion failed: ") + e.what(), {}};
        }
        lua_settop(L, top);
    }
    core->LeaveCall();
    return r;
}

LuaResult LuaEnv::DoString(std::string_view chunk, std::string_view chunkName) {
    return DoBuffer(chunk.data(), chunk.size(), chunkName);
}

ValueList LuaEnv::DoStringOrThrow(std::string_view chunk, std::string_view chunkName) {
    LuaResult r = DoString(chunk, chunkName);
    if (!r.ok) throw LuaException(std::move(r.error));
    return std::move(r.values);
}

void LuaEnv::PushGlobal(lua_State* L, std::string_view path) const {
    lua_pushcfunction(L, &WalkGet);
    lua_pushlstring(L, path.data(), path.size());
    // One value is pushed in either case, with nil in place of an error raised by a metamethod.
    if (lua_pcall(L, 1, 1, 0) != LUA_OK) {
        lua_pop(L, 1);
        lua_pushnil(L);
    }
}

bool LuaEnv::PopToGlobal(lua_State* L, std::string_view path) {
    lua_pushcfunction(L, &WalkSet);
    lua_pushlstring(L, path.data(), path.size());
    lua_rotate(L, -3, 2);  // value, fn, path -> fn, path, value
    // The call consumes the value even when it fails, so only the message is left to pop.
    if (lua_pcall(L, 2, 1, 0) != LUA_OK) {
        lua_pop(L, 1);
        return false;
    }
    const bool ok = lua_toboolean(L, -1) != 0;
    lua_pop(L, 1);
    return ok;
}

Value LuaEnv::GetGlobal(std::string_view path) const {
    lua_State* L = state();
    if (!L) return Value();
    LuaStackGuard guard(L);
    PushGlobal(L, path);
    return LuaToValue(L, -1);
}

std::shared_ptr<LuaTable> LuaEnv::GetTable(std::string_view path) const {
    lua_State* L = state();
    if (!L) return nullptr;
    LuaStackGuard guard(L);
    PushGlobal(L, path);
    if (!lua_istable(L, -1)) return nullptr;
    return std::make_shared<LuaTable>(m_Core, L);
}

std::shared_ptr<LuaTable> LuaEnv::NewTable() {
    lua_State* L = state();
    if (!L) return nullptr;
    lua_newtable(L);
    return std::make_shared<LuaTable>(m_Core, L);
}

void LuaEnv::Tick() {
    if (!m_Core->alive()) return;
    m_Core->DrainReleases();
}

void LuaEnv::FullGc() {
    if (lua_State* L = state()) lua_gc(L, LUA_GCCOLLECT);
}

bool LuaEnv::GcStep(int kilobytes) {
    lua_State* L = state();
    return L && lua_gc(L, LUA_GCSTEP, kilobytes) != 0;
}

std::size_t LuaEnv::memoryBytes() const {
    lua_State* L = state();
    if (!L) return 0;
    // Lua reports whole kilobytes and the remaining bytes separately: 3 and 100 make 3172.
    return static_cast<std::size_t>(lua_gc(L, LUA_GCCOUNT)) * 1024 +
           static_cast<std::size_t>(lua_gc(L, LUA_GCCOUNTB));
}

void LuaEnv::DropCachedCallables() {
    if (m_Core->alive()) m_Core->binding->DropCachedCallables();
}

void LuaEnv::Dispose() {
    // The destructor comes here again after an explicit Dispose, so Close must accept repeated
    // calls. The core is kept, which lets the queries still answer.
    m_Core->Close();
}

std::size_t LuaEnv::pendingReleases() const {
    return m_Core->pendingReleases();
}

std::size_t LuaEnv::cachedCallables() const {
    return m_Core->alive() ? m_Core->binding->cachedCallables() : 0;
}

}  // namespace platform
