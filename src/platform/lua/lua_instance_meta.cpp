// Instance metatables: member lookup on engine objects and value types, their fields, properties,
// text and finalizers, and the userdata that carry them.
#include <array>
#include <new>
#include <string_view>
#include <typeindex>

#include "platform/lua/lua_binding.h"
#include "platform/lua/lua_call.h"
#include "platform/lua/lua_guard.h"
#include "platform/lua/lua_stack.h"
#include "platform/lua/lua_userdata.h"
#include "platform/reflect/reflect_error.h"
#include "platform/reflect/type_registry.h"

namespace platform {

namespace lua_detail {

// The binding of our userdata at idx (its payload in `ud`), or null. `expected` is tried first.
// An engine object with a metatable of its own is known by that metatable's metatable, which must be
// an object type's.
const TypeBinding* UserdataBinding(lua_State* L, int idx, void** ud, const TypeBinding* expected) {
    *ud = lua_touserdata(L, idx);
    if (!*ud || !lua_getmetatable(L, idx)) return nullptr;
    const void* mt = lua_topointer(L, -1);
    if (expected && expected->metatablePtr == mt) {
        lua_settop(L, -2);
        return expected;
    }
    if (!lua_getmetatable(L, -1)) {
        lua_settop(L, -2);
        return LuaBinding::Of(L)->BindingOfMetatable(mt);
    }
    const void* type = lua_topointer(L, -1);
    lua_settop(L, -3);
    const TypeBinding* tb =
        expected && expected->metatablePtr == type ? expected : LuaBinding::Of(L)->BindingOfMetatable(type);
    return tb && tb->kind == LuaBinding::Kind::Object ? tb : nullptr;
}

// Argument 1 of an instance metamethod, checked to be a userdata of that type: a script holding the
// metatable through the debug library could pass anything.
void* SelfPayload(lua_State* L, const TypeBinding& tb, std::string_view member) {
    void* ud = nullptr;
    if (UserdataBinding(L, 1, &ud, &tb) != &tb)
        throw ReflectError(tb.name + "." + std::string(member) + ": called on a " + luaL_typename(L, 1));
    return ud;
}

// The live object in a userdata known to be of type `tb`; throws when it has been destroyed.
Object* OwnSelf(const ObjectBox& box, const TypeBinding& tb, std::string_view member) {
    Object* o = box.ref.Get();
    if (!o) throw ReflectError(tb.name + "." + std::string(member) + ": the object has been destroyed");
    return o;
}

void* ObjectSelf(lua_State* L, const TypeBinding& tb, std::string_view member) {
    return OwnSelf(*static_cast<ObjectBox*>(SelfPayload(L, tb, member)), tb, member);
}

Value& ValueSelf(lua_State* L, const TypeBinding& tb, std::string_view member) {
    return *static_cast<Value*>(SelfPayload(L, tb, member));
}

// The self pointer members of a value type take.
void* ValueSelfPointer(Value& v) {
    switch (v.kind()) {
        case ValueKind::Vector2:
            return v.GetMutable<Vector2>();
        case ValueKind::Vector3:
            return v.GetMutable<Vector3>();
        case ValueKind::Vector4:
            return v.GetMutable<Vector4>();
        case ValueKind::Vector2Int:
            return v.GetMutable<Vector2Int>();
        case ValueKind::Vector3Int:
            return v.GetMutable<Vector3Int>();
        case ValueKind::Quaternion:
            return v.GetMutable<Quaternion>();
        case ValueKind::Color:
            return v.GetMutable<Color>();
        case ValueKind::Rect:
            return v.GetMutable<Rect>();
        case ValueKind::Boxed:
            return v.MutableBoxed().Mutable();
        default:
            throw ReflectError(std::string("not a value type: ") + v.TypeName());
    }
}

std::string KeyText(lua_State* L, int idx) {
    if (lua_type(L, idx) == LUA_TSTRING) return lua_tostring(L, idx);
    return std::string("(") + luaL_typename(L, idx) + " key)";
}

namespace {

// The value types Value holds inline need no finalizer.
bool IsInlineValueType(std::type_index t) {
    return t == typeid(Vector2) || t == typeid(Vector3) || t == typeid(Vector4) || t == typeid(Vector2Int) ||
           t == typeid(Vector3Int) || t == typeid(Quaternion) || t == typeid(Color) || t == typeid(Rect);
}

// The float fields of the inline value types are read and written directly; the registry serves the rest.
float* FloatField(Value& v, lua_Integer i) {
    auto pick = [i](float& a, float& b, float* c = nullptr, float* d = nullptr) -> float* {
        switch (i) {
            case 0:
                return &a;
            case 1:
                return &b;
            case 2:
                return c;
            case 3:
                return d;
            default:
                return nullptr;
        }
    };
    switch (v.kind()) {
        case ValueKind::Vector2: {
            auto* p = v.GetMutable<Vector2>();
            return pick(p->x, p->y);
        }
        case ValueKind::Vector3: {
            auto* p = v.GetMutable<Vector3>();
            return pick(p->x, p->y, &p->z);
        }
        case ValueKind::Vector4: {
            auto* p = v.GetMutable<Vector4>();
            return pick(p->x, p->y, &p->z, &p->w);
        }
        case ValueKind::Quaternion: {
            auto* p = v.GetMutable<Quaternion>();
            return pick(p->x, p->y, &p->z, &p->w);
        }
        case ValueKind::Color: {
            auto* p = v.GetMutable<Color>();
            return pick(p->r, p->g, &p->b, &p->a);
        }
        case ValueKind::Rect: {
            auto* p = v.GetMutable<Rect>();
            return pick(p->x, p->y, &p->width, &p->height);
        }
        default:
            return nullptr;
    }
}

// Index of a direct float field of the type, or -1.
int FloatFieldIndex(std::type_index t, std::string_view name) {
    static const std::pair<std::type_index, std::array<const char*, 4>> kFields[] = {
        {typeid(Vector2), {"x", "y", nullptr, nullptr}}, {typeid(Vector3), {"x", "y", "z", nullptr}},
        {typeid(Vector4), {"x", "y", "z", "w"}},         {typeid(Quaternion), {"x", "y", "z", "w"}},
        {typeid(Color), {"r", "g", "b", "a"}},           {typeid(Rect), {"x", "y", "width", "height"}},
    };
    for (const auto& [type, names] : kFields) {
        if (type != t) continue;
        for (int i = 0; i < 4; ++i)
            if (names[i] && name == names[i]) return i;
    }
    return -1;
}

const PropertyInfo* PropertyOf(lua_State* L, int idx) {
    return static_cast<const PropertyInfo*>(lua_touserdata(L, idx));
}

// Pushes the member entry for the key at 2 (a method closure, a property as light userdata, or false) and
// caches it in the members table (upvalue 1).
int ResolveMember(lua_State* L, const TypeBinding& tb) {
    if (lua_type(L, 2) != LUA_TSTRING || !tb.info) {
        lua_pushboolean(L, 0);
        return LUA_TBOOLEAN;
    }
    std::size_t len = 0;
    const char* s = lua_tolstring(L, 2, &len);
    std::string name(s, len);
    LuaBinding& b = *LuaBinding::Of(L);
    std::vector<const MethodInfo*> methods = VisibleOnly(tb.info->FindMethods(name));
    if (!methods.empty()) {
        MethodBinding& mb = b.NewMethodBinding(tb.info, name, std::move(methods), false, false,
                                               tb.kind == LuaBinding::Kind::Value);
        mb.ownerBinding = &tb;
        b.PushMethodClosure(L, mb);
    } else if (const int field =
                   tb.kind == LuaBinding::Kind::Value ? FloatFieldIndex(tb.info->cpp, name) : -1;
               field >= 0) {
        lua_pushinteger(L, field);
    } else if (const PropertyInfo* p = tb.info->FindProperty(name); p && p->IsScriptVisible()) {
        lua_pushlightuserdata(L, const_cast<PropertyInfo*>(p));
    } else {
        lua_pushboolean(L, 0);
    }
    lua_pushvalue(L, 2);
    lua_pushvalue(L, -2);
    lua_rawset(L, lua_upvalueindex(1));
    return lua_type(L, -1);
}

// `own`: the object's userdata when the caller knows it is the object the members belong to.
int IndexSlow(lua_State* L, int entry, ObjectBox* own = nullptr) {
    const int base = lua_gettop(L);
    const auto& tb = *static_cast<const TypeBinding*>(lua_touserdata(L, lua_upvalueindex(2)));
    if (entry == LUA_TNIL) entry = ResolveMember(L, tb);
    if (entry == LUA_TFUNCTION) return LuaReturn(L, base, 1);
    if (entry == LUA_TNUMBER) {
        const lua_Integer i = lua_tointeger(L, -1);
        float* f = FloatField(ValueSelf(L, tb, KeyText(L, 2)), i);
        if (!f) throw ReflectError(tb.name + "." + KeyText(L, 2) + ": not a field of this value");
        lua_pushnumber(L, static_cast<lua_Number>(*f));
        return LuaReturn(L, base, 1);
    }
    if (entry != LUA_TLIGHTUSERDATA) throw ReflectError(tb.name + " has no member '" + KeyText(L, 2) + "'");
    const PropertyInfo* p = PropertyOf(L, -1);
    Value v;
    if (p->isStatic)
        v = p->GetRaw(nullptr);
    else if (own)
        v = p->GetRaw(OwnSelf(*own, tb, p->name));
    else if (tb.kind == LuaBinding::Kind::Object)
        v = p->GetRaw(ObjectSelf(L, tb, p->name));
    else
        v = p->Get(ValueSelf(L, tb, p->name));
    LuaPushValue(L, v);
    return LuaReturn(L, base, 1);
}

// The float field of a value userdata of type `tb` at argument 1, or null (the slow path then explains).
float* FastFloatField(lua_State* L, const TypeBinding& tb, lua_Integer field) {
    void* ud = nullptr;
    return UserdataBinding(L, 1, &ud, &tb) == &tb ? FloatField(*static_cast<Value*>(ud), field) : nullptr;
}

// Everything but a cached method: kept out of line so the method lookup stays a leaf without a frame.
[[gnu::noinline]] int IndexNotMethod(lua_State* L, int entry) {
    if (entry == LUA_TNUMBER) {
        const auto& tb = *static_cast<const TypeBinding*>(lua_touserdata(L, lua_upvalueindex(2)));
        if (const float* f = FastFloatField(L, tb, lua_tointeger(L, -1))) {
            lua_pushnumber(L, static_cast<lua_Number>(*f));
            return 1;
        }
    }
    return LuaGuarded(L, [&] { return IndexSlow(L, entry); });
}

int InstanceIndex(lua_State* L) {
    lua_pushvalue(L, 2);
    const int entry = lua_rawget(L, lua_upvalueindex(1));
    return entry == LUA_TFUNCTION ? 1 : IndexNotMethod(L, entry);
}

// Engine objects start with their type's metatable, whose __index is a host function. One whose
// methods a script keeps looking up gets a metatable of its own, with a table as __index holding the
// methods found so far: a method call is then a plain table hit. What that table lacks goes to a
// closure made for the object, which knows it without checking its argument. The object's own
// metatable copies its type's and has it as metatable, by which the object's type is still known.
// Objects a script only passes around stay a bare userdata.
constexpr std::uint32_t kOwnMetatableAfter = 16;  // method lookups

// __index behind an engine object's own member table (1), for keys it does not hold yet. Upvalues:
// the type's members, its binding, the object.
int OwnMemberIndex(lua_State* L) {
    lua_settop(L, 2);
    lua_pushvalue(L, 2);
    int entry = lua_rawget(L, lua_upvalueindex(1));
    const auto& tb = *static_cast<const TypeBinding*>(lua_touserdata(L, lua_upvalueindex(2)));
    if (entry == LUA_TNIL) {
        lua_settop(L, 2);
        LuaGuarded(L, [&] {
            ResolveMember(L, tb);
            return 1;
        });
        entry = lua_type(L, -1);
    }
    if (entry == LUA_TFUNCTION) {
        if (lua_type(L, 1) == LUA_TTABLE) {
            lua_pushvalue(L, 2);
            lua_pushvalue(L, -2);
            lua_rawset(L, 1);
        }
        return 1;
    }
    lua_pushvalue(L, lua_upvalueindex(3));
    lua_replace(L, 1);
    auto* own = static_cast<ObjectBox*>(lua_touserdata(L, 1));
    return LuaGuarded(L, [&] { return IndexSlow(L, entry, own); });
}

// Pushes a metatable of its own for the object at `self`, of type `tb`.
void PushOwnMetatable(lua_State* L, const TypeBinding& tb, int self) {
    self = lua_absindex(L, self);
    lua_rawgeti(L, LUA_REGISTRYINDEX, tb.metatable);
    const int type = lua_gettop(L);
    lua_createtable(L, 0, 5);
    lua_pushnil(L);
    while (lua_next(L, type)) {
        lua_pushvalue(L, -2);
        lua_insert(L, -2);
        lua_rawset(L, type + 1);
    }
    lua_createtable(L, 0, 4);  // the methods found
    lua_createtable(L, 0, 1);  // its metatable
    lua_rawgeti(L, LUA_REGISTRYINDEX, tb.members);
    lua_pushlightuserdata(L, const_cast<TypeBinding*>(&tb));
    lua_pushvalue(L, self);
    lua_pushcclosure(L, &OwnMemberIndex, 3);
    lua_setfield(L, -2, "__index");
    lua_setmetatable(L, -2);
    lua_setfield(L, type + 1, "__index");
    lua_pushvalue(L, type);
    lua_setmetatable(L, type + 1);
    lua_remove(L, type);
}

// A method of the object at 1 was looked up through its type's __index.
[[gnu::noinline]] void CountMethodLookup(lua_State* L, const TypeBinding& tb) {
    if (lua_type(L, 1) != LUA_TUSERDATA || !lua_getmetatable(L, 1)) return;
    const bool ours = lua_topointer(L, -1) == tb.metatablePtr;
    lua_settop(L, -2);
    if (!ours || ++static_cast<ObjectBox*>(lua_touserdata(L, 1))->methodLookups < kOwnMetatableAfter) return;
    PushOwnMetatable(L, tb, 1);
    lua_setmetatable(L, 1);
}

// __index of engine object types, called with the object while it has its type's metatable.
int ObjectIndex(lua_State* L) {
    lua_pushvalue(L, 2);
    const int entry = lua_rawget(L, lua_upvalueindex(1));
    if (entry != LUA_TFUNCTION) return IndexNotMethod(L, entry);
    CountMethodLookup(L, *static_cast<const TypeBinding*>(lua_touserdata(L, lua_upvalueindex(2))));
    return 1;
}

int InstanceNewIndex(lua_State* L) {
    lua_pushvalue(L, 2);
    if (lua_rawget(L, lua_upvalueindex(1)) == LUA_TNUMBER && lua_type(L, 3) == LUA_TNUMBER) {
        const auto& tb = *static_cast<const TypeBinding*>(lua_touserdata(L, lua_upvalueindex(2)));
        if (float* f = FastFloatField(L, tb, lua_tointeger(L, -1))) {
            *f = static_cast<float>(lua_tonumber(L, 3));
            return 0;
        }
    }
    lua_settop(L, 3);
    return LuaGuarded(L, [&] {
        const auto& tb = *static_cast<const TypeBinding*>(lua_touserdata(L, lua_upvalueindex(2)));
        lua_pushvalue(L, 2);
        int entry = lua_rawget(L, lua_upvalueindex(1));
        if (entry == LUA_TNIL) entry = ResolveMember(L, tb);
        if (entry == LUA_TFUNCTION)
            throw ReflectError(tb.name + "." + KeyText(L, 2) + " is a method and cannot be assigned");
        if (entry == LUA_TNUMBER) {
            float* f = FloatField(ValueSelf(L, tb, KeyText(L, 2)), lua_tointeger(L, -1));
            int isNumber = 0;
            const lua_Number n = lua_tonumberx(L, 3, &isNumber);
            if (!f) throw ReflectError(tb.name + "." + KeyText(L, 2) + ": not a field of this value");
            if (!isNumber)
                throw ReflectError(tb.name + "." + KeyText(L, 2) + ": expected float, got " +
                                   luaL_typename(L, 3));
            *f = static_cast<float>(n);
            lua_settop(L, 3);
            return 0;
        }
        if (entry != LUA_TLIGHTUSERDATA)
            throw ReflectError(tb.name + " has no member '" + KeyText(L, 2) + "'");
        const PropertyInfo* p = PropertyOf(L, -1);
        Value v = LuaToValue(L, 3, *p->type);
        if (p->isStatic)
            p->SetRaw(nullptr, v);
        else if (tb.kind == LuaBinding::Kind::Object)
            p->SetRaw(ObjectSelf(L, tb, p->name), v);
        else
            p->Set(ValueSelf(L, tb, p->name), v);
        lua_settop(L, 3);
        return 0;
    });
}

int InstanceToString(lua_State* L) {
    return LuaGuarded(L, [&] {
        const auto& tb = *static_cast<const TypeBinding*>(lua_touserdata(L, lua_upvalueindex(1)));
        Value self;
        void* raw = nullptr;
        void* payload = SelfPayload(L, tb, "__tostring");
        if (tb.kind == LuaBinding::Kind::Object) {
            Object* o = static_cast<ObjectBox*>(payload)->ref.Get();
            if (!o) {
                lua_pushliteral(L, "null");
                return 1;
            }
            self = Value(o);
            raw = o;
        } else {
            self = *static_cast<Value*>(payload);
            raw = ValueSelfPointer(self);
        }
        if (tb.info) {
            for (const MethodInfo* m : tb.info->FindMethods("__tostring")) {
                if (m->params.empty()) {
                    Value text = m->invoker(raw, {}, *m);
                    if (text.kind() == ValueKind::String) {
                        lua_pushlstring(L, text.AsString().data(), text.AsString().size());
                        return 1;
                    }
                }
            }
        }
        std::string text = self.ToString();
        lua_pushlstring(L, text.data(), text.size());
        return 1;
    });
}

}  // namespace

}  // namespace lua_detail

using namespace lua_detail;

LuaBinding::TypeBinding& LuaBinding::BindingFor(const TypeInfo* info, Kind kind) {
    if (!info) {
        if (!m_UnregisteredStruct) {
            m_UnregisteredStruct = std::make_unique<TypeBinding>();
            m_UnregisteredStruct->kind = Kind::Value;
            m_UnregisteredStruct->name = "struct";
            BuildMetatable(*m_UnregisteredStruct);
        }
        return *m_UnregisteredStruct;
    }
    auto it = m_Types.find(info);
    if (it != m_Types.end()) return *it->second;
    auto tb = std::make_unique<TypeBinding>();
    tb->info = info;
    tb->kind = kind;
    tb->name = info->name;
    BuildMetatable(*tb);
    return *m_Types.emplace(info, std::move(tb)).first->second;
}

LuaBinding::TypeBinding& LuaBinding::BindingForObject(const Object& object) {
    auto it = m_ByDynamicType.find(typeid(object));
    if (it != m_ByDynamicType.end()) return *it->second;
    const TypeInfo* info = TypeRegistry::Instance().TypeOf(&object);
    if (!info) info = TypeRegistry::Instance().Find<Object>();
    if (!info) throw ReflectError("the engine object types are not registered");
    TypeBinding& tb = BindingFor(info, Kind::Object);
    m_ByDynamicType.emplace(typeid(object), &tb);
    return tb;
}

void LuaBinding::BuildMetatable(TypeBinding& tb) {
    lua_State* L = m_L;
    LuaStackGuard guard(L);
    lua_createtable(L, 0, 16);
    tb.metatablePtr = lua_topointer(L, -1);
    m_ByMetatable.emplace(tb.metatablePtr, &tb);
    lua_pushlstring(L, tb.name.data(), tb.name.size());
    lua_setfield(L, -2, "__name");
    // Scripts see the type name instead of the metatable.
    lua_pushlstring(L, tb.name.data(), tb.name.size());
    lua_setfield(L, -2, "__metatable");

    lua_newtable(L);  // members cache
    lua_pushvalue(L, -1);
    tb.members = luaL_ref(L, LUA_REGISTRYINDEX);
    lua_pushvalue(L, -1);
    lua_pushlightuserdata(L, &tb);
    lua_pushcclosure(L, tb.kind == Kind::Object ? &ObjectIndex : &InstanceIndex, 2);
    lua_setfield(L, -3, "__index");
    lua_pushlightuserdata(L, &tb);
    lua_pushcclosure(L, &InstanceNewIndex, 2);
    lua_setfield(L, -2, "__newindex");

    lua_pushlightuserdata(L, &tb);
    lua_pushcclosure(L, &InstanceToString, 1);
    lua_setfield(L, -2, "__tostring");

    if (tb.kind == Kind::Value) {
        if (!tb.info || !IsInlineValueType(tb.info->cpp)) {
            SetFinalizer<Value>(L);
        }
        if (tb.info) {
            static const char* const kOperators[] = {"__add", "__sub", "__mul", "__div", "__mod",   "__idiv",
                                                     "__unm", "__eq",  "__lt",  "__le",  "__concat"};
            for (const char* op : kOperators) {
                auto overloads = VisibleOnly(tb.info->FindStaticMethods(op));
                if (overloads.empty()) continue;
                MethodBinding& mb = NewMethodBinding(tb.info, op, std::move(overloads), true, false, false);
                lua_pushlightuserdata(L, &mb);
                lua_pushcclosure(L, &OperatorMeta, 1);
                lua_setfield(L, -2, op);
            }
        }
    }
    lua_pushvalue(L, -1);
    tb.metatable = luaL_ref(L, LUA_REGISTRYINDEX);
}

void LuaBinding::PushObject(lua_State* L, Object* object) {
    if (!object || object->IsDestroyed()) {
        lua_pushnil(L);
        return;
    }
    const Ref<Object> ref(object);
    const auto key = static_cast<lua_Integer>(ref.Hash());
    lua_rawgeti(L, LUA_REGISTRYINDEX, m_ObjectCache);
    if (lua_rawgeti(L, -1, key) == LUA_TUSERDATA) {
        lua_remove(L, -2);
        return;
    }
    lua_pop(L, 1);
    const TypeBinding& tb = BindingForObject(*object);
    new (lua_newuserdatauv(L, sizeof(ObjectBox), 0)) ObjectBox{ref};
    lua_rawgeti(L, LUA_REGISTRYINDEX, tb.metatable);
    lua_setmetatable(L, -2);
    lua_pushvalue(L, -1);
    lua_rawseti(L, -3, key);
    lua_remove(L, -2);
}

void LuaBinding::PushValueType(lua_State* L, const Value& value) {
    const auto kind = static_cast<std::size_t>(value.kind());
    const TypeBinding* tb = kind < m_ByValueKind.size() ? m_ByValueKind[kind] : nullptr;
    if (!tb) {
        const TypeInfo* info = value.kind() == ValueKind::Boxed
                                   ? value.AsBoxed().info()
                                   : TypeRegistry::Instance().Find(value.TypeName());
        TypeBinding& found = BindingFor(info, Kind::Value);
        if (value.kind() != ValueKind::Boxed && info && kind < m_ByValueKind.size())
            m_ByValueKind[kind] = &found;
        tb = &found;
    }
    new (lua_newuserdatauv(L, sizeof(Value), 0)) Value(value);
    lua_rawgeti(L, LUA_REGISTRYINDEX, tb->metatable);
    lua_setmetatable(L, -2);
}

const LuaBinding::TypeBinding* LuaBinding::BindingAt(lua_State* L, int idx) const {
    void* ud = nullptr;
    return lua_type(L, idx) == LUA_TUSERDATA ? UserdataBinding(L, idx, &ud) : nullptr;
}

const Ref<Object>* LuaBinding::HandleIn(void* payload) {
    return &static_cast<ObjectBox*>(payload)->ref;
}

const Ref<Object>* LuaBinding::ObjectHandleAt(lua_State* L, int idx, const TypeBinding** type) const {
    const TypeBinding* tb = BindingAt(L, idx);
    if (!tb || tb->kind != Kind::Object) return nullptr;
    if (type) *type = tb;
    return &static_cast<ObjectBox*>(lua_touserdata(L, idx))->ref;
}

Value* LuaBinding::ValueAt(lua_State* L, int idx, const TypeBinding** type) const {
    const TypeBinding* tb = BindingAt(L, idx);
    if (!tb || tb->kind != Kind::Value) return nullptr;
    if (type) *type = tb;
    return static_cast<Value*>(lua_touserdata(L, idx));
}

}  // namespace platform
