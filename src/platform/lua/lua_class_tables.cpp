/*
 * Builds the tables through which scripts reach registered types and enums, each made when a
 * script first asks for it. CsIndex and NamespaceIndex turn a key into a full registered name,
 * PushCsEntry pushes a class, enum or namespace table for it, and CacheCsEntry stores the result
 * in the indexed table. ClassIndex does the same one level down for the members of a type. The
 * metamethods find their TypeInfo or EnumInfo through a light userdata upvalue, so those objects
 * must stay at their address while the tables are in use.
 */
#include "platform/lua/lua_class_tables.h"

#include <string>
#include <string_view>
#include <vector>

#include "platform/lua/lua_binding.h"
#include "platform/lua/lua_call.h"
#include "platform/lua/lua_guard.h"
#include "platform/lua/lua_stack.h"
#include "platform/lua/lua_userdata.h"
#include "platform/reflect/reflect_error.h"
#include "platform/reflect/type_registry.h"

namespace platform {

namespace lua_detail {

namespace {

// Walks from the type up its base chain, so a derived property wins over an inherited one of the
// same name. A property hidden from scripts is skipped and the search goes on.
const PropertyInfo* StaticProperty(const TypeInfo& t, std::string_view name) {
    for (const TypeInfo* c = &t; c; c = c->Base())
        for (const auto& p : c->properties)
            if (p->isStatic && p->name == name && p->IsScriptVisible()) return p.get();
    return nullptr;
}

int ClassIndex(lua_State* L) {
    return LuaGuarded(L, [&] {
        const auto& t = *static_cast<const TypeInfo*>(lua_touserdata(L, lua_upvalueindex(1)));
        // The rawset at the end needs a real table at index 1, and a script can call this
        // metamethod directly with something else.
        if (!lua_istable(L, 1)) throw ReflectError("CS." + t.name + ": class table expected");
        if (lua_type(L, 2) != LUA_TSTRING) {
            lua_pushnil(L);
            return 1;
        }
        std::string name = lua_tostring(L, 2);
        if (const PropertyInfo* p = StaticProperty(t, name)) {
            // Returns before the caching step: a stored value would go stale and, being present in
            // the table, would keep later writes from reaching ClassNewIndex.
            LuaPushValue(L, p->GetRaw(nullptr));
            return 1;
        }
        LuaBinding& b = *LuaBinding::Of(L);
        // The order decides name clashes: static methods hide a nested enum, and both hide
        // instance methods of the same name.
        if (auto statics = VisibleOnly(t.FindStaticMethods(name)); !statics.empty()) {
            b.PushMethodClosure(L, b.NewMethodBinding(&t, name, std::move(statics), true, false, false));
        } else if (const EnumInfo* e = t.FindEnum(name)) {
            b.PushEnumTable(L, *e);
        } else if (auto methods = VisibleOnly(t.FindMethods(name)); !methods.empty()) {
            // Instance methods with an explicit self: CS.Transform.SetParent(t, parent).
            b.PushMethodClosure(L, b.NewMethodBinding(&t, name, std::move(methods), false, false,
                                                      t.isValueType && !t.isObject));
        } else {
            throw ReflectError("CS." + t.name + " has no static member '" + name + "'");
        }
        // Key and value are copied so that the value is still on top as the result. The write must
        // be raw, since a normal one would run ClassNewIndex, which accepts only static
        // properties.
        lua_pushvalue(L, 2);
        lua_pushvalue(L, -2);
        lua_rawset(L, 1);
        return 1;
    });
}

int ClassNewIndex(lua_State* L) {
    return LuaGuarded(L, [&] {
        const auto& t = *static_cast<const TypeInfo*>(lua_touserdata(L, lua_upvalueindex(1)));
        std::string name = KeyText(L, 2);
        const PropertyInfo* p = StaticProperty(t, name);
        if (!p) throw ReflectError("CS." + t.name + " has no static property '" + name + "'");
        // Conversion to the declared type comes first, so a value that does not convert never
        // reaches the setter.
        p->SetRaw(nullptr, LuaToValue(L, 3, *p->type));
        return 0;
    });
}

int DefaultConstruct(lua_State* L) {
    return LuaGuarded(L, [&] {
        const auto& t = *static_cast<const TypeInfo*>(lua_touserdata(L, lua_upvalueindex(1)));
        if (!t.makeDefault) throw ReflectError("CS." + t.name + " has no constructor");
        // __call passes the class table as argument 1: CS.T() arrives with a top of 1, while
        // CS.T(5) has 2 and is refused.
        if (lua_gettop(L) > 1) throw ReflectError("CS." + t.name + " has no constructor taking arguments");
        LuaPushValue(L, t.makeDefault());
        return 1;
    });
}

int ClassToString(lua_State* L) {
    const auto& t = *static_cast<const TypeInfo*>(lua_touserdata(L, lua_upvalueindex(1)));
    lua_pushfstring(L, "CS.%s", t.name.c_str());
    return 1;
}

// A namespace ("Keel" of "Keel.ResourceAssetBundle") is a prefix of registered names that is no type itself.
bool IsNamespace(std::string_view prefix) {
    for (const TypeInfo* t : TypeRegistry::Instance().Types())
        if (t->name.size() > prefix.size() + 1 && t->name.compare(0, prefix.size(), prefix) == 0 &&
            t->name[prefix.size()] == '.')
            return true;
    return false;
}

// Declared early because namespaces nest: PushCsEntry installs this function, which comes back to
// PushCsEntry for the next level.
int NamespaceIndex(lua_State* L);

// Pushes what CS.<name> (or a namespace's member of that full name) is; false, pushing nothing, for none.
bool PushCsEntry(lua_State* L, const std::string& name) {
    LuaBinding& b = *LuaBinding::Of(L);
    // Types are tried before namespaces, so a type whose name also prefixes others gets its class
    // table. An enum declared inside a type is passed over here and is reached through ClassIndex.
    if (const TypeInfo* t = TypeRegistry::Instance().Find(name)) {
        b.PushClassTable(L, *t);
    } else if (const EnumInfo* e = TypeRegistry::Instance().FindEnum(name);
               e && e->declaringTypeName.empty()) {
        b.PushEnumTable(L, *e);
    } else if (IsNamespace(name)) {
        lua_newtable(L);
        lua_createtable(L, 0, 1);
        // The full prefix travels as the closure's upvalue, because the table itself does not know
        // its name.
        lua_pushlstring(L, name.data(), name.size());
        lua_pushcclosure(L, &NamespaceIndex, 1);
        lua_setfield(L, -2, "__index");
        lua_setmetatable(L, -2);
    } else {
        return false;
    }
    return true;
}

// Lookups of CS and of its namespace tables are cached in the table they were made on.
int CacheCsEntry(lua_State* L, const std::string& name) {
    // No result reads as nil in Lua. A miss is not cached, so a name registered later is still
    // found.
    if (!PushCsEntry(L, name)) return 0;
    lua_pushvalue(L, 2);
    lua_pushvalue(L, -2);
    lua_rawset(L, 1);
    return 1;
}

int NamespaceIndex(lua_State* L) {
    return LuaGuarded(L, [&] {
        if (!lua_istable(L, 1) || lua_type(L, 2) != LUA_TSTRING) return 0;
        // In the table for "Keel", the key "ResourceAssetBundle" looks up
        // "Keel.ResourceAssetBundle" but is cached under the short key, which is still at index 2.
        return CacheCsEntry(L, std::string(lua_tostring(L, lua_upvalueindex(1))) + "." + lua_tostring(L, 2));
    });
}

int EnumMissing(lua_State* L) {
    // The return type is spelled out because a body that only throws would deduce void.
    return LuaGuarded(L, [&]() -> int {
        const auto& e = *static_cast<const EnumInfo*>(lua_touserdata(L, lua_upvalueindex(1)));
        throw ReflectError(e.fullName + " has no member '" + KeyText(L, 2) + "'");
    });
}

int EnumReadOnly(lua_State* L) {
    return LuaGuarded(L, [&]() -> int {
        const auto& e = *static_cast<const EnumInfo*>(lua_touserdata(L, lua_upvalueindex(1)));
        throw ReflectError(e.fullName + " is read-only");
    });
}

// pairs() over an enum table walks its members.
int EnumPairs(lua_State* L) {
    lua_pushcfunction(L, [](lua_State* L) -> int {
        // lua_next takes the previous key from the top, so extra arguments are cut and a missing
        // key becomes nil. Returning nothing at the end stops the loop.
        lua_settop(L, 2);
        return lua_next(L, 1) ? 2 : 0;
    });
    lua_pushvalue(L, lua_upvalueindex(1));
    lua_pushnil(L);
    return 3;
}

}  // namespace

int CsIndex(lua_State* L) {
    return LuaGuarded(L, [&] {
        if (!lua_istable(L, 1)) throw ReflectError("CS: table expected");
        if (lua_type(L, 2) != LUA_TSTRING) return 0;
        return CacheCsEntry(L, lua_tostring(L, 2));
    });
}

}  // namespace lua_detail

using namespace lua_detail;

void LuaBinding::PushClassTable(lua_State* L, const TypeInfo& type) {
    lua_newtable(L);
    lua_createtable(L, 0, 6);
    auto* info = const_cast<TypeInfo*>(&type);
    lua_pushlightuserdata(L, info);
    lua_pushcclosure(L, &ClassIndex, 1);
    lua_setfield(L, -2, "__index");
    lua_pushlightuserdata(L, info);
    lua_pushcclosure(L, &ClassNewIndex, 1);
    lua_setfield(L, -2, "__newindex");
    lua_pushlightuserdata(L, info);
    lua_pushcclosure(L, &ClassToString, 1);
    lua_setfield(L, -2, "__tostring");
    auto ctors = VisibleOnly([&] {
        std::vector<const MethodInfo*> all;
        for (const auto& m : type.constructors.overloads) all.push_back(m.get());
        return all;
    }());
    // Types whose constructors are all hidden from scripts take the second branch too, just like
    // types without any.
    if (!ctors.empty()) {
        PushMethodClosure(L, NewMethodBinding(&type, type.name, std::move(ctors), true, true, false));
    } else {
        lua_pushlightuserdata(L, info);
        lua_pushcclosure(L, &DefaultConstruct, 1);
    }
    lua_setfield(L, -2, "__call");
    lua_pushfstring(L, "CS.%s", type.name.c_str());
    lua_setfield(L, -2, "__name");
    lua_setmetatable(L, -2);
}

void LuaBinding::PushEnumTable(lua_State* L, const EnumInfo& e) {
    // An empty proxy over the members, so that writes reach __newindex; reads stay table lookups.
    auto* info = const_cast<EnumInfo*>(&e);
    lua_newtable(L);  // proxy
    lua_createtable(L, 0, 5);
    lua_createtable(L, 0, static_cast<int>(e.members.size()));  // members
    for (const auto& [name, value] : e.members) {
        lua_pushinteger(L, static_cast<lua_Integer>(value));
        lua_setfield(L, -2, name.c_str());
    }
    // A read goes from the empty proxy to the members table and, if the name is not there, through
    // this inner metatable to EnumMissing, which raises an error instead of giving nil.
    lua_createtable(L, 0, 1);
    lua_pushlightuserdata(L, info);
    lua_pushcclosure(L, &EnumMissing, 1);
    lua_setfield(L, -2, "__index");
    lua_setmetatable(L, -2);
    // The members table is needed twice: this copy becomes the upvalue of EnumPairs, since the
    // proxy has nothing to iterate, and the original becomes __index below.
    lua_pushvalue(L, -1);
    lua_pushcclosure(L, &EnumPairs, 1);
    lua_setfield(L, -3, "__pairs");
    lua_setfield(L, -2, "__index");
    lua_pushlightuserdata(L, info);
    lua_pushcclosure(L, &EnumReadOnly, 1);
    lua_setfield(L, -2, "__newindex");
    lua_pushstring(L, e.fullName.c_str());
    lua_setfield(L, -2, "__name");
    // With this field set, getmetatable on the proxy returns false and setmetatable raises an
    // error.
    lua_pushboolean(L, 0);
    lua_setfield(L, -2, "__metatable");
    lua_setmetatable(L, -2);
}

}  // namespace platform
