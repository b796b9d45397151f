#pragma once
// The binding's per-state machinery: usertypes built from the type registry (class tables under "CS",
// metatables of engine objects and value types, enum tables), the userdata layouts, the object and
// callable caches, host functions and the require loaders. Host code reaches all of it through LuaEnv and
// lua_stack.h; this header is for the binding's own sources and tests.
#include <lua.hpp>

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <typeindex>
#include <unordered_map>
#include <vector>

#include "platform/core/ref.h"
#include "platform/lua/lua_ref.h"
#include "platform/reflect/type_info.h"

namespace platform {

class LuaCallable;
struct LuaError;

// The error on top of the stack after a failed protected call, split into message and traceback.
LuaError LuaErrorFromStack(lua_State* L, int status);

class LuaBinding {
public:
    using HostFunction = std::function<int(lua_State* L)>;
    using Loader = std::function<const std::uint8_t*(const std::string& module, std::size_t& length)>;

    enum class Kind : std::uint8_t { Object, Value };

    // One registered type as Lua sees it. Addresses are stable for the binding's life.
    struct TypeBinding {
        const TypeInfo* info = nullptr;  // null: a struct type nobody registered
        Kind kind = Kind::Object;
        std::string name;
        // Registry slot of the instance metatable (of an engine object with one of its own, its metatable).
        int metatable = LUA_NOREF;
        const void* metatablePtr = nullptr;  // its identity, for the lookup from a userdata
        int members = LUA_NOREF;             // registry slot of the members found by name
    };

    // One name of one type: its overloads as a closure sees them.
    struct MethodBinding {
        const TypeInfo* owner = nullptr;
        const TypeBinding* ownerBinding =
            nullptr;  // instance methods: the type whose members hold the closure
        std::string name;
        std::vector<const MethodInfo*> overloads;
        bool isStatic = false;
        bool isConstructor = false;
        bool valueSelf = false;     // instance method of a value type
        bool copiesTables = false;  // some overload takes a List or a Map, so tables convert per overload
        bool unary = false;         // __unm, __len: one operand
        const MethodInfo* direct = nullptr;  // the one overload, when it has a direct invoker
        int directArgs = 0;                  // its parameter count
        std::uint32_t directBools = 0;       // bit i: parameter i is a bool (the others are numbers)
    };

    // Creates the state with the standard libraries and installs the script-facing API.
    explicit LuaBinding(LuaEnvCore& core);
    ~LuaBinding();  // closes the state
    LuaBinding(const LuaBinding&) = delete;
    LuaBinding& operator=(const LuaBinding&) = delete;

    // The binding of a state made by a LuaEnv (or one of its coroutines); null otherwise.
    static LuaBinding* Of(lua_State* L);
    lua_State* state() const { return m_L; }
    std::shared_ptr<LuaEnvCore> core() const { return m_Core.shared_from_this(); }
    LuaEnvCore& coreRef() const { return m_Core; }

    // ---- userdata
    void PushObject(lua_State* L, Object* object);
    void PushValueType(lua_State* L, const Value& value);
    // The binding of one of our userdata, or null for anything else.
    const TypeBinding* BindingAt(lua_State* L, int idx) const;
    // Same, given the identity of the value's metatable.
    const TypeBinding* BindingOfMetatable(const void* metatable) const {
        // A small direct-mapped cache in front of the map: scripts touch few types at a time.
        auto& slot =
            m_MetatableCache[(reinterpret_cast<std::uintptr_t>(metatable) >> 6) & (kMetatableCache - 1)];
        if (slot.first == metatable) return slot.second;
        auto it = m_ByMetatable.find(metatable);
        if (it == m_ByMetatable.end()) return nullptr;
        slot = {metatable, it->second};
        return it->second;
    }
    // Handle inside an object userdata (it may be dead), or null when idx holds no engine object.
    const Ref<Object>* ObjectHandleAt(lua_State* L, int idx, const TypeBinding** type = nullptr) const;
    // The handle inside the payload of an object userdata.
    static const Ref<Object>* HandleIn(void* payload);
    // The value inside a value-type userdata, or null.
    Value* ValueAt(lua_State* L, int idx, const TypeBinding** type = nullptr) const;

    TypeBinding& BindingFor(const TypeInfo* info, Kind kind);
    TypeBinding& BindingForObject(const Object& object);

    // ---- class and enum tables
    void PushClassTable(lua_State* L, const TypeInfo& type);
    void PushEnumTable(lua_State* L, const EnumInfo& e);

    // ---- functions
    Callable ToCallable(lua_State* L, int idx);
    void PushCallable(lua_State* L, const Callable& c);
    static void PushHostFunction(lua_State* L, HostFunction fn);
    static void PushCFunction(lua_State* L, lua_CFunction fn);
    void DropCachedCallables() { m_Callables.clear(); }
    std::size_t cachedCallables() const;
    // Forgets cache entries whose callables were dropped.
    void PruneCallables();

    // ---- require
    void AddLoader(Loader loader) { m_Loaders.push_back(std::move(loader)); }

    // Registry slot of the traceback handler (pushed by every protected call).
    static int Traceback(lua_State* L);

    MethodBinding& NewMethodBinding(const TypeInfo* owner, const std::string& name,
                                    std::vector<const MethodInfo*> overloads, bool isStatic,
                                    bool isConstructor, bool valueSelf);
    void PushMethodClosure(lua_State* L, MethodBinding& m);

private:
    friend struct LuaBindingAccess;

    void InstallGlobals();
    void BuildMetatable(TypeBinding& tb);

    LuaEnvCore& m_Core;
    lua_State* m_L = nullptr;
    int m_ObjectCache = LUA_NOREF;  // weak-valued: handle hash -> userdata
    std::unordered_map<const TypeInfo*, std::unique_ptr<TypeBinding>> m_Types;
    std::unique_ptr<TypeBinding> m_UnregisteredStruct;
    std::unordered_map<std::type_index, TypeBinding*> m_ByDynamicType;
    std::unordered_map<const void*, const TypeBinding*> m_ByMetatable;
    static constexpr std::size_t kMetatableCache = 64;
    mutable std::array<std::pair<const void*, const TypeBinding*>, kMetatableCache> m_MetatableCache{};
    std::array<TypeBinding*, 32> m_ByValueKind{};  // inline value kinds
    std::vector<std::unique_ptr<MethodBinding>> m_Methods;
    std::unordered_map<const void*, std::weak_ptr<LuaCallable>> m_Callables;
    std::size_t m_PruneAt = 64;
    std::vector<Loader> m_Loaders;
};

}  // namespace platform
