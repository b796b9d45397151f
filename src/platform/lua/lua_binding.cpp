#include "platform/lua/lua_binding.h"

#include <algorithm>
#include <memory>
#include <new>
#include <span>
#include <string_view>

#include "platform/core/log.h"
#include "platform/core/object.h"
#include "platform/lua/lua_function.h"
#include "platform/lua/lua_guard.h"
#include "platform/lua/lua_stack.h"
#include "platform/reflect/reflect_error.h"
#include "platform/reflect/type_registry.h"

namespace platform {

namespace {

// Registry keys of the metatables of the userdata behind host functions and host callables.
char kHostFunctionMeta;
char kHostCallableMeta;

using TypeBinding = LuaBinding::TypeBinding;
using MethodBinding = LuaBinding::MethodBinding;

struct ObjectBox {
    Ref<Object> ref;
};

// Arguments converted for one call; up to a few live on the C++ stack and only the converted ones are
// ever constructed.
class ArgBuffer {
public:
    explicit ArgBuffer(std::size_t capacity) {
        if (capacity > kInline) {
            m_Heap.reserve(capacity);
            m_Data = nullptr;
        } else {
            m_Data = reinterpret_cast<Value*>(m_Storage);
        }
    }
    ~ArgBuffer() { Clear(); }
    ArgBuffer(const ArgBuffer&) = delete;
    ArgBuffer& operator=(const ArgBuffer&) = delete;

    void Add(Value&& v) {
        if (m_Data)
            new (m_Data + m_Size) Value(std::move(v));
        else
            m_Heap.push_back(std::move(v));
        ++m_Size;
    }
    void Clear() {
        if (m_Data)
            std::destroy_n(m_Data, m_Size);
        else
            m_Heap.clear();
        m_Size = 0;
    }
    std::span<Value> span() { return m_Data ? std::span<Value>(m_Data, m_Size) : std::span<Value>(m_Heap); }

private:
    static constexpr std::size_t kInline = 6;
    alignas(Value) unsigned char m_Storage[kInline * sizeof(Value)];
    Value* m_Data;
    std::vector<Value> m_Heap;
    std::size_t m_Size = 0;
};

std::string Qualified(const MethodBinding& mb) {
    return (mb.owner ? mb.owner->name : std::string("?")) + "." + mb.name;
}

bool Visible(const MethodInfo* m) {
    return (m->flags & kMemberScript) != 0;
}

std::vector<const MethodInfo*> VisibleOnly(std::span<const MethodInfo* const> all) {
    std::vector<const MethodInfo*> out;
    out.reserve(all.size());
    for (const MethodInfo* m : all)
        if (Visible(m)) out.push_back(m);
    return out;
}

// The value types Value holds inline need no finalizer.
bool IsInlineValueType(std::type_index t) {
    return t == typeid(Vector2) || t == typeid(Vector3) || t == typeid(Vector4) || t == typeid(Vector2Int) ||
           t == typeid(Vector3Int) || t == typeid(Quaternion) || t == typeid(Color) || t == typeid(Rect);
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

// One argument: numbers for numeric parameters and the plain kinds inline, tables as the parameter asks,
// the rest as LuaToValue does.
Value ArgValue(lua_State* L, int idx, const TypeRef* type) {
    if (type) {
        int ok = 0;
        if (type->kind == TypeKind::Float) {
            const lua_Number n = lua_tonumberx(L, idx, &ok);
            if (ok) return Value(static_cast<double>(n));
        } else if (type->kind == TypeKind::Int || type->kind == TypeKind::Enum) {
            const lua_Integer i = lua_tointegerx(L, idx, &ok);
            if (ok) return Value(static_cast<std::int64_t>(i));
        }
    }
    switch (lua_type(L, idx)) {
        case LUA_TNUMBER:
            if (lua_isinteger(L, idx)) return Value(static_cast<std::int64_t>(lua_tointeger(L, idx)));
            return Value(static_cast<double>(lua_tonumber(L, idx)));
        case LUA_TBOOLEAN:
            return Value(lua_toboolean(L, idx) != 0);
        case LUA_TNIL:
        case LUA_TNONE:
            return Value();
        case LUA_TSTRING: {
            std::size_t n = 0;
            const char* s = lua_tolstring(L, idx, &n);
            return Value(std::string(s, n));
        }
        default:
            return type ? LuaToValue(L, idx, *type) : LuaToValue(L, idx);
    }
}

void ConvertFor(lua_State* L, int first, int count, const MethodInfo* m, ArgBuffer& out) {
    out.Clear();
    for (int i = 0; i < count; ++i) {
        const auto k = static_cast<std::size_t>(i);
        out.Add(ArgValue(L, first + i, m && k < m->params.size() ? m->params[k].type : nullptr));
    }
}

[[noreturn]] void NoOverload(const MethodBinding& mb, std::span<const Value> args) {
    std::string error;
    ResolveOverload(mb.overloads, args, &error);
    throw ReflectError(error.empty() ? Qualified(mb) + ": no overload fits" : error);
}

// Converts the arguments and picks the overload; throws with the registry's explanation when none fits.
const MethodInfo* Choose(lua_State* L, const MethodBinding& mb, int first, int count, ArgBuffer& args) {
    if (mb.overloads.size() == 1) {
        const MethodInfo* m = mb.overloads[0];
        ConvertFor(L, first, count, m, args);
        if (!m->TakesCount(args.span().size())) NoOverload(mb, args.span());
        return m;
    }
    if (mb.overloads.empty()) throw ReflectError(Qualified(mb) + ": no overload is visible to scripts");
    bool tableArgument = false;
    if (mb.copiesTables)
        for (int i = 0; i < count && !tableArgument; ++i)
            tableArgument = lua_type(L, first + i) == LUA_TTABLE;
    if (tableArgument) {
        // Tables convert differently per overload (a List, a Map or a reference): score each conversion.
        const MethodInfo* best = nullptr;
        int bestScore = -1;
        for (const MethodInfo* m : mb.overloads) {
            ArgBuffer candidate(static_cast<std::size_t>(count));
            ConvertFor(L, first, count, m, candidate);
            const int score = m->Score(candidate.span());
            if (score > bestScore) best = m, bestScore = score;
        }
        if (best) {
            ConvertFor(L, first, count, best, args);
            return best;
        }
    }
    ConvertFor(L, first, count, nullptr, args);
    const MethodInfo* m = ResolveOverload(mb.overloads, args.span());
    if (!m) NoOverload(mb, args.span());
    return m;
}

int PushResult(lua_State* L, const MethodInfo& m, const Value& result) {
    const bool voidResult = m.result && m.result->kind == TypeKind::Void && !m.isConstructor;
    if (m.byRefCount > 0 && result.kind() == ValueKind::List) {
        const ValueList& list = result.AsList();
        luaL_checkstack(L, static_cast<int>(list.size()), "too many results");
        int count = 0;
        for (std::size_t i = voidResult ? 1 : 0; i < list.size(); ++i, ++count) LuaPushValue(L, list[i]);
        return count;
    }
    if (voidResult) return 0;
    LuaPushValue(L, result);
    return 1;
}

// The binding of our userdata at idx (its payload in `ud`), or null. `expected` is tried first.
const TypeBinding* UserdataBinding(lua_State* L, int idx, void** ud, const TypeBinding* expected = nullptr) {
    *ud = lua_touserdata(L, idx);
    if (!*ud || !lua_getmetatable(L, idx)) return nullptr;
    const void* mt = lua_topointer(L, -1);
    lua_settop(L, -2);
    if (expected && expected->metatablePtr == mt) return expected;
    return LuaBinding::Of(L)->BindingOfMetatable(mt);
}

// Argument 1 of an instance metamethod, checked to be a userdata of that type: a script holding the
// metatable through the debug library could pass anything.
void* SelfPayload(lua_State* L, const TypeBinding& tb, std::string_view member) {
    void* ud = nullptr;
    if (UserdataBinding(L, 1, &ud, &tb) != &tb)
        throw ReflectError(tb.name + "." + std::string(member) + ": called on a " + luaL_typename(L, 1));
    return ud;
}

void* ObjectSelf(lua_State* L, const TypeBinding& tb, std::string_view member) {
    Object* o = static_cast<ObjectBox*>(SelfPayload(L, tb, member))->ref.Get();
    if (!o) throw ReflectError(tb.name + "." + std::string(member) + ": the object has been destroyed");
    return o;
}

Value& ValueSelf(lua_State* L, const TypeBinding& tb, std::string_view member) {
    return *static_cast<Value*>(SelfPayload(L, tb, member));
}

// The instance a method closure is called on (argument 1).
void* SelfOf(lua_State* L, const MethodBinding& mb) {
    void* ud = nullptr;
    const TypeBinding* tb = UserdataBinding(L, 1, &ud, mb.ownerBinding);
    if (!tb)
        throw ReflectError(Qualified(mb) + ": called without an instance (use obj:" + mb.name + "(...))");
    if (tb->kind == LuaBinding::Kind::Object) {
        Object* o = static_cast<ObjectBox*>(ud)->ref.Get();
        if (!o) throw ReflectError(tb->name + "." + mb.name + ": the object has been destroyed");
        if (tb != mb.ownerBinding &&
            (mb.valueSelf || !tb->info || (tb->info != mb.owner && !tb->info->IsA(*mb.owner))))
            throw ReflectError(Qualified(mb) + ": called on a " + tb->name);
        return o;
    }
    if (!mb.valueSelf || tb->info != mb.owner)
        throw ReflectError(Qualified(mb) + ": called on a " + tb->name);
    return ValueSelfPointer(*static_cast<Value*>(ud));
}

int Invoke(lua_State* L, const MethodBinding& mb) {
    int first = 1;
    void* self = nullptr;
    if (mb.isConstructor) {
        first = 2;  // __call passes the class table first
    } else if (!mb.isStatic) {
        self = SelfOf(L, mb);
        first = 2;
    }
    const int count = std::max(0, lua_gettop(L) - first + 1);
    ArgBuffer args(static_cast<std::size_t>(count));
    const MethodInfo* m = Choose(L, mb, first, count, args);
    const Value result = m->invoker(self, args.span(), *m);
    return PushResult(L, *m, result);
}

int CallMethod(lua_State* L) {
    const auto& mb = *static_cast<const MethodBinding*>(lua_touserdata(L, lua_upvalueindex(1)));
    return LuaGuarded(L, [&] { return Invoke(L, mb); });
}

// ---- instances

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

std::string KeyText(lua_State* L, int idx) {
    if (lua_type(L, idx) == LUA_TSTRING) return lua_tostring(L, idx);
    return std::string("(") + luaL_typename(L, idx) + " key)";
}

int IndexSlow(lua_State* L, int entry) {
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

int InstanceIndex(lua_State* L) {
    lua_pushvalue(L, 2);
    const int entry = lua_rawget(L, lua_upvalueindex(1));
    if (entry == LUA_TFUNCTION) return 1;
    if (entry == LUA_TNUMBER) {
        const auto& tb = *static_cast<const TypeBinding*>(lua_touserdata(L, lua_upvalueindex(2)));
        if (const float* f = FastFloatField(L, tb, lua_tointeger(L, -1))) {
            lua_pushnumber(L, static_cast<lua_Number>(*f));
            return 1;
        }
    }
    return LuaGuarded(L, [&] { return IndexSlow(L, entry); });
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

// Finalizers leave an empty object behind, so a second call (the debug library can make one) is harmless.
// Upvalue 1 is the metatable the finalizer belongs to: anything else passed in is left alone.
template <class T>
int Finalize(lua_State* L) {
    if (lua_type(L, 1) != LUA_TUSERDATA || !lua_getmetatable(L, 1)) return 0;
    const bool ours = lua_rawequal(L, -1, lua_upvalueindex(1));
    lua_pop(L, 1);
    if (!ours) return 0;
    auto* p = static_cast<T*>(lua_touserdata(L, 1));
    std::destroy_at(p);
    new (p) T();
    return 0;
}

template <class T>
void SetFinalizer(lua_State* L) {
    lua_pushvalue(L, -1);
    lua_pushcclosure(L, &Finalize<T>, 1);
    lua_setfield(L, -2, "__gc");
}

// Operators of value types come from static methods named after the metamethods. When no overload of
// this type fits, the other operand's type gets its turn (2 * v, q * v).
int OperatorMeta(lua_State* L) {
    return LuaGuarded(L, [&] {
        const auto& mb = *static_cast<const MethodBinding*>(lua_touserdata(L, lua_upvalueindex(1)));
        const int n = mb.unary ? 1 : 2;
        ArgBuffer args(static_cast<std::size_t>(n));
        ConvertFor(L, 1, n, nullptr, args);
        const MethodInfo* m = ResolveOverload(mb.overloads, args.span());
        if (!m && n == 2) {
            for (int side = 1; side <= 2 && !m; ++side) {
                const TypeBinding* other = LuaBinding::Of(L)->BindingAt(L, side);
                if (other && other->info && other->info != mb.owner && !mb.unary)
                    m = ResolveOverload(VisibleOnly(other->info->FindStaticMethods(mb.name)), args.span());
            }
        }
        if (!m) {
            if (mb.name == "__eq") {
                lua_pushboolean(L, 0);
                return 1;
            }
            std::string given;
            for (const Value& v : args.span()) given += (given.empty() ? "" : ", ") + v.TypeName();
            throw ReflectError(Qualified(mb) + ": no overload takes (" + given + ")");
        }
        Value result = m->invoker(nullptr, args.span(), *m);
        LuaPushValue(L, result);
        return 1;
    });
}

// ---- class tables

const PropertyInfo* StaticProperty(const TypeInfo& t, std::string_view name) {
    for (const TypeInfo* c = &t; c; c = c->Base())
        for (const auto& p : c->properties)
            if (p->isStatic && p->name == name && p->IsScriptVisible()) return p.get();
    return nullptr;
}

int ClassIndex(lua_State* L) {
    return LuaGuarded(L, [&] {
        const auto& t = *static_cast<const TypeInfo*>(lua_touserdata(L, lua_upvalueindex(1)));
        if (!lua_istable(L, 1)) throw ReflectError("CS." + t.name + ": class table expected");
        if (lua_type(L, 2) != LUA_TSTRING) {
            lua_pushnil(L);
            return 1;
        }
        std::string name = lua_tostring(L, 2);
        if (const PropertyInfo* p = StaticProperty(t, name)) {
            LuaPushValue(L, p->GetRaw(nullptr));
            return 1;
        }
        LuaBinding& b = *LuaBinding::Of(L);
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
        p->SetRaw(nullptr, LuaToValue(L, 3, *p->type));
        return 0;
    });
}

int DefaultConstruct(lua_State* L) {
    return LuaGuarded(L, [&] {
        const auto& t = *static_cast<const TypeInfo*>(lua_touserdata(L, lua_upvalueindex(1)));
        if (!t.makeDefault) throw ReflectError("CS." + t.name + " has no constructor");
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

int NamespaceIndex(lua_State* L);

// Pushes what CS.<name> (or a namespace's member of that full name) is; false, pushing nothing, for none.
bool PushCsEntry(lua_State* L, const std::string& name) {
    LuaBinding& b = *LuaBinding::Of(L);
    if (const TypeInfo* t = TypeRegistry::Instance().Find(name)) {
        b.PushClassTable(L, *t);
    } else if (const EnumInfo* e = TypeRegistry::Instance().FindEnum(name);
               e && e->declaringTypeName.empty()) {
        b.PushEnumTable(L, *e);
    } else if (IsNamespace(name)) {
        lua_newtable(L);
        lua_createtable(L, 0, 1);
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
    if (!PushCsEntry(L, name)) return 0;
    lua_pushvalue(L, 2);
    lua_pushvalue(L, -2);
    lua_rawset(L, 1);
    return 1;
}

int NamespaceIndex(lua_State* L) {
    return LuaGuarded(L, [&] {
        if (!lua_istable(L, 1) || lua_type(L, 2) != LUA_TSTRING) return 0;
        return CacheCsEntry(L, std::string(lua_tostring(L, lua_upvalueindex(1))) + "." + lua_tostring(L, 2));
    });
}

int CsIndex(lua_State* L) {
    return LuaGuarded(L, [&] {
        if (!lua_istable(L, 1)) throw ReflectError("CS: table expected");
        if (lua_type(L, 2) != LUA_TSTRING) return 0;
        return CacheCsEntry(L, lua_tostring(L, 2));
    });
}

int EnumMissing(lua_State* L) {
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
        lua_settop(L, 2);
        return lua_next(L, 1) ? 2 : 0;
    });
    lua_pushvalue(L, lua_upvalueindex(1));
    lua_pushnil(L);
    return 3;
}

// ---- functions

int CTrampoline(lua_State* L) {
    auto fn = reinterpret_cast<lua_CFunction>(lua_touserdata(L, lua_upvalueindex(1)));
    return LuaGuarded(L, [&] { return fn(L); });
}

int HostTrampoline(lua_State* L) {
    auto* fn = static_cast<LuaBinding::HostFunction*>(lua_touserdata(L, lua_upvalueindex(1)));
    return LuaGuarded(L, [&] { return (*fn)(L); });
}

int CallHostCallable(lua_State* L) {
    return LuaGuarded(L, [&] {
        const auto& c = *static_cast<const Callable*>(lua_touserdata(L, lua_upvalueindex(1)));
        const int n = lua_gettop(L);
        ArgBuffer args(static_cast<std::size_t>(n));
        ConvertFor(L, 1, n, nullptr, args);
        Value result = c.Invoke(args.span());
        LuaPushValue(L, result);
        return 1;
    });
}

int IsNullFn(lua_State* L) {
    lua_pushboolean(L, LuaIsNull(L, 1) ? 1 : 0);
    return 1;
}

int HostSearcher(lua_State* L) {
    auto& loaders = *static_cast<std::vector<LuaBinding::Loader>*>(lua_touserdata(L, lua_upvalueindex(1)));
    std::string name = luaL_checkstring(L, 1);
    return LuaGuarded(L, [&] {
        for (const auto& loader : loaders) {
            std::size_t length = 0;
            const std::uint8_t* data = loader(name, length);
            if (!data) continue;
            const std::string chunkName = "@" + name;
            if (luaL_loadbufferx(L, reinterpret_cast<const char*>(data), length, chunkName.c_str(), "t") !=
                LUA_OK) {
                std::string message = lua_tostring(L, -1);
                lua_pop(L, 1);
                throw std::runtime_error("error loading module '" + name + "':\n\t" + message);
            }
            lua_pushlstring(L, name.data(), name.size());
            return 2;
        }
        lua_pushfstring(L, "no host loader has '%s'", name.c_str());
        return 1;
    });
}

int Panic(lua_State* L) {
    const char* msg = lua_tostring(L, -1);
    Log::Error(std::string("Lua: unprotected error: ") + (msg ? msg : "(error object is not a string)"));
    return 0;  // Lua aborts
}

}  // namespace

// ---- LuaBinding

LuaBinding::LuaBinding(LuaEnvCore& core) : m_Core(core) {
    m_L = luaL_newstate();
    if (!m_L) throw std::bad_alloc();
    *static_cast<LuaBinding**>(lua_getextraspace(m_L)) = this;
    lua_atpanic(m_L, &Panic);
    luaL_openlibs(m_L);
    InstallGlobals();
}

LuaBinding::~LuaBinding() {
    lua_close(m_L);
}

LuaBinding* LuaBinding::Of(lua_State* L) {
    return *static_cast<LuaBinding**>(lua_getextraspace(L));
}

void LuaBinding::InstallGlobals() {
    lua_State* L = m_L;
    LuaStackGuard guard(L);

    lua_createtable(L, 0, 1);
    SetFinalizer<LuaBinding::HostFunction>(L);
    lua_rawsetp(L, LUA_REGISTRYINDEX, &kHostFunctionMeta);
    lua_createtable(L, 0, 1);
    SetFinalizer<Callable>(L);
    lua_rawsetp(L, LUA_REGISTRYINDEX, &kHostCallableMeta);

    lua_newtable(L);
    lua_createtable(L, 0, 1);
    lua_pushliteral(L, "v");
    lua_setfield(L, -2, "__mode");
    lua_setmetatable(L, -2);
    m_ObjectCache = luaL_ref(L, LUA_REGISTRYINDEX);

    lua_newtable(L);
    lua_createtable(L, 0, 1);
    lua_pushcfunction(L, &CsIndex);
    lua_setfield(L, -2, "__index");
    lua_setmetatable(L, -2);
    lua_setglobal(L, "CS");

    lua_pushcfunction(L, &IsNullFn);
    lua_setglobal(L, "IsNull");

    // Host loaders go right after package.preload.
    lua_getglobal(L, "package");
    lua_getfield(L, -1, "searchers");
    const auto n = static_cast<lua_Integer>(lua_rawlen(L, -1));
    for (lua_Integer i = n; i >= 2; --i) {
        lua_rawgeti(L, -1, i);
        lua_rawseti(L, -2, i + 1);
    }
    lua_pushlightuserdata(L, &m_Loaders);
    lua_pushcclosure(L, &HostSearcher, 1);
    lua_rawseti(L, -2, 2);
}

int LuaBinding::Traceback(lua_State* L) {
    const char* msg = lua_tostring(L, 1);
    if (!msg) {
        if (luaL_callmeta(L, 1, "__tostring") && lua_type(L, -1) == LUA_TSTRING)
            msg = lua_tostring(L, -1);
        else
            msg = lua_pushfstring(L, "(error object is a %s value)", luaL_typename(L, 1));
    }
    luaL_traceback(L, L, msg, 1);
    return 1;
}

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
    lua_pushlightuserdata(L, &tb);
    lua_pushcclosure(L, &InstanceIndex, 2);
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

LuaBinding::MethodBinding& LuaBinding::NewMethodBinding(const TypeInfo* owner, const std::string& name,
                                                        std::vector<const MethodInfo*> overloads,
                                                        bool isStatic, bool isConstructor, bool valueSelf) {
    auto mb = std::make_unique<MethodBinding>();
    mb->owner = owner;
    mb->name = name;
    mb->isStatic = isStatic;
    mb->isConstructor = isConstructor;
    mb->valueSelf = valueSelf;
    mb->unary = name == "__unm" || name == "__len";
    for (const MethodInfo* m : overloads)
        for (const ParamInfo& p : m->params)
            if (p.type && (p.type->kind == TypeKind::List || p.type->kind == TypeKind::Map))
                mb->copiesTables = true;
    mb->overloads = std::move(overloads);
    m_Methods.push_back(std::move(mb));
    return *m_Methods.back();
}

void LuaBinding::PushMethodClosure(lua_State* L, MethodBinding& m) {
    lua_pushlightuserdata(L, &m);
    lua_pushcclosure(L, &CallMethod, 1);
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
    lua_createtable(L, 0, 1);
    lua_pushlightuserdata(L, info);
    lua_pushcclosure(L, &EnumMissing, 1);
    lua_setfield(L, -2, "__index");
    lua_setmetatable(L, -2);
    lua_pushvalue(L, -1);
    lua_pushcclosure(L, &EnumPairs, 1);
    lua_setfield(L, -3, "__pairs");
    lua_setfield(L, -2, "__index");
    lua_pushlightuserdata(L, info);
    lua_pushcclosure(L, &EnumReadOnly, 1);
    lua_setfield(L, -2, "__newindex");
    lua_pushstring(L, e.fullName.c_str());
    lua_setfield(L, -2, "__name");
    lua_pushboolean(L, 0);
    lua_setfield(L, -2, "__metatable");
    lua_setmetatable(L, -2);
}

Callable LuaBinding::ToCallable(lua_State* L, int idx) {
    if (lua_type(L, idx) != LUA_TFUNCTION) return Callable();
    if (lua_tocfunction(L, idx) == &CallHostCallable) {
        lua_getupvalue(L, idx, 1);
        Callable c = *static_cast<const Callable*>(lua_touserdata(L, -1));
        lua_pop(L, 1);
        return c;
    }
    const void* key = lua_topointer(L, idx);
    auto it = m_Callables.find(key);
    if (it != m_Callables.end()) {
        if (auto existing = it->second.lock(); existing && existing->IsValid()) return Callable(existing);
    }
    lua_pushvalue(L, idx);
    auto fn = std::make_shared<LuaCallable>(core(), L);
    m_Callables[key] = fn;
    if (m_Callables.size() >= m_PruneAt) PruneCallables();
    return Callable(std::move(fn));
}

void LuaBinding::PushCallable(lua_State* L, const Callable& c) {
    if (!c.get()) {
        lua_pushnil(L);
        return;
    }
    if (const LuaCallable* fn = LuaCallable::From(c)) {
        fn->Push(L);
        return;
    }
    new (lua_newuserdatauv(L, sizeof(Callable), 0)) Callable(c);
    lua_rawgetp(L, LUA_REGISTRYINDEX, &kHostCallableMeta);
    lua_setmetatable(L, -2);
    lua_pushcclosure(L, &CallHostCallable, 1);
}

void LuaBinding::PushHostFunction(lua_State* L, HostFunction fn) {
    new (lua_newuserdatauv(L, sizeof(HostFunction), 0)) HostFunction(std::move(fn));
    lua_rawgetp(L, LUA_REGISTRYINDEX, &kHostFunctionMeta);
    lua_setmetatable(L, -2);
    lua_pushcclosure(L, &HostTrampoline, 1);
}

void LuaBinding::PushCFunction(lua_State* L, lua_CFunction fn) {
    lua_pushlightuserdata(L, reinterpret_cast<void*>(fn));
    lua_pushcclosure(L, &CTrampoline, 1);
}

std::size_t LuaBinding::cachedCallables() const {
    std::size_t n = 0;
    for (const auto& [key, weak] : m_Callables)
        if (!weak.expired()) ++n;
    return n;
}

void LuaBinding::PruneCallables() {
    std::erase_if(m_Callables, [](const auto& entry) { return entry.second.expired(); });
    m_PruneAt = std::max<std::size_t>(64, m_Callables.size() * 2);
}

}  // namespace platform
