#include "platform/lua/lua_call.h"

#include <algorithm>
#include <string_view>

#include "platform/lua/lua_guard.h"
#include "platform/lua/lua_stack.h"
#include "platform/lua/lua_userdata.h"
#include "platform/reflect/reflect_error.h"

namespace platform {

namespace lua_detail {

namespace {

bool Visible(const MethodInfo* m) {
    return (m->flags & kMemberScript) != 0;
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

// The instance a method closure is called on (argument 1).
void* SelfOf(lua_State* L, const MethodBinding& mb) {
    void* ud = nullptr;
    const TypeBinding* tb = UserdataBinding(L, 1, &ud, mb.ownerBinding);
    if (tb == mb.ownerBinding && tb && tb->kind == LuaBinding::Kind::Object) {
        if (Object* o = static_cast<ObjectBox*>(ud)->ref.Get()) return o;
    }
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

int PushDirectResult(lua_State* L, const MethodInfo& m, const MethodInfo::DirectResult& r) {
    switch (m.result->kind) {
        case TypeKind::Void:
            return 0;
        case TypeKind::Bool:
            lua_pushboolean(L, r.number != 0);
            return 1;
        case TypeKind::Int:
            lua_pushinteger(L, static_cast<lua_Integer>(r.integer));
            return 1;
        default:
            lua_pushnumber(L, static_cast<lua_Number>(r.number));
            return 1;
    }
}

// Numbers and bools straight from the stack into a method that takes only those; false, having done
// nothing, when an argument is missing or of another type (the general path then explains).
bool InvokeDirect(lua_State* L, const MethodInfo& m, void* self, int count, int& results) {
    if (static_cast<std::size_t>(count) != m.params.size()) return false;
    double args[MethodInfo::kMaxDirectArgs];
    for (int i = 0; i < count; ++i) {
        const TypeKind kind = m.params[static_cast<std::size_t>(i)].type->kind;
        const int type = lua_type(L, 2 + i);
        if (kind == TypeKind::Bool) {
            if (type != LUA_TBOOLEAN) return false;
            args[i] = lua_toboolean(L, 2 + i) ? 1 : 0;
        } else {
            if (type != LUA_TNUMBER) return false;
            args[i] = lua_tonumber(L, 2 + i);
        }
    }
    results = PushDirectResult(L, m, m.direct(self, args, m));
    return true;
}

int Invoke(lua_State* L, const MethodBinding& mb) {
    if (mb.direct) {
        void* self = SelfOf(L, mb);
        int results = 0;
        if (InvokeDirect(L, *mb.direct, self, lua_gettop(L) - 1, results)) return results;
    }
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

}  // namespace

std::string Qualified(const MethodBinding& mb) {
    return (mb.owner ? mb.owner->name : std::string("?")) + "." + mb.name;
}

std::vector<const MethodInfo*> VisibleOnly(std::span<const MethodInfo* const> all) {
    std::vector<const MethodInfo*> out;
    out.reserve(all.size());
    for (const MethodInfo* m : all)
        if (Visible(m)) out.push_back(m);
    return out;
}

void ConvertFor(lua_State* L, int first, int count, const MethodInfo* m, ArgBuffer& out) {
    out.Clear();
    for (int i = 0; i < count; ++i) {
        const auto k = static_cast<std::size_t>(i);
        out.AddFrom(
            [&] { return ArgValue(L, first + i, m && k < m->params.size() ? m->params[k].type : nullptr); });
    }
}

int CallMethod(lua_State* L) {
    const auto& mb = *static_cast<const MethodBinding*>(lua_touserdata(L, lua_upvalueindex(1)));
    return LuaGuarded(L, [&] { return Invoke(L, mb); });
}

namespace {

// One number or bool per parameter, from stack slot 2 on; false at the first that is neither.
bool DirectArgs(lua_State* L, const MethodBinding& mb, double* args) {
    for (int i = 0; i < mb.directArgs; ++i) {
        if (mb.directBools & (1u << i)) {
            if (lua_type(L, 2 + i) != LUA_TBOOLEAN) return false;
            args[i] = lua_toboolean(L, 2 + i) ? 1 : 0;
        } else {
            int isNumber = 0;
            args[i] = lua_tonumberx(L, 2 + i, &isNumber);
            if (!isNumber) return false;
        }
    }
    return true;
}

// An engine object's method that takes only numbers and bools (upvalue 1 its binding). Called on a live
// instance of exactly the type whose members hold the closure, with one number or bool per parameter,
// the arguments go from the stack straight into the method; anything else (another type, a destroyed
// object, a string or a missing argument) takes the general path, which converts or explains as it
// does for every method. The type check compares the address of the object's metatable or, when it has
// one of its own, of that one's metatable: the registry keeps every type's metatable alive, so no other
// table can take that address.
int CallDirect(lua_State* L) {
    const auto& mb = *static_cast<const MethodBinding*>(lua_touserdata(L, lua_upvalueindex(1)));
    const int top = lua_gettop(L);
    auto* box = static_cast<ObjectBox*>(lua_touserdata(L, 1));
    if (top == mb.directArgs + 1 && box && lua_getmetatable(L, 1)) {
        // The metatables stay where they are: the results are taken from the top.
        double args[MethodInfo::kMaxDirectArgs];
        Object* self = nullptr;
        lua_getmetatable(L, -1);  // pushes nothing for a type's metatable, which has none
        if (lua_topointer(L, -1) == mb.ownerBinding->metatablePtr && (self = box->ref.Get()) &&
            DirectArgs(L, mb, args)) {
            const MethodInfo& m = *mb.direct;
            return LuaGuarded(L, [&] { return PushDirectResult(L, m, m.direct(self, args, m)); });
        }
        lua_settop(L, top);
    }
    return LuaGuarded(L, [&] { return Invoke(L, mb); });
}

}  // namespace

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

}  // namespace lua_detail

using namespace lua_detail;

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
    if (mb->overloads.size() == 1 && mb->overloads[0]->direct && !isStatic && !isConstructor) {
        mb->direct = mb->overloads[0];
        mb->directArgs = static_cast<int>(mb->direct->params.size());
        for (std::size_t i = 0; i < mb->direct->params.size(); ++i)
            if (mb->direct->params[i].type->kind == TypeKind::Bool) mb->directBools |= 1u << i;
    }
    m_Methods.push_back(std::move(mb));
    return *m_Methods.back();
}

void LuaBinding::PushMethodClosure(lua_State* L, MethodBinding& m) {
    lua_pushlightuserdata(L, &m);
    const bool direct = m.direct && m.ownerBinding && m.ownerBinding->kind == Kind::Object;
    lua_pushcclosure(L, direct ? &CallDirect : &CallMethod, 1);
}

}  // namespace platform
