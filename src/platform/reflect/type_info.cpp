/*
 * Runs reflected calls and property access: from a member name and a list of Values it finds the
 * member, picks an overload, works out the self pointer and calls the stored getter, setter or
 * invoker. Lookups walk from a type to its bases through the registry; method lookups read a
 * per-type table built on first use. Overloads are ranked by summing each argument's fit, and a
 * failed choice yields a message listing what was tried. Failures detected here are thrown as
 * ReflectError, mostly naming the type and member, except in ResolveOverload, which returns null
 * and an optional message.
 */
#include "platform/reflect/type_info.h"

#include <algorithm>

#include "platform/core/object.h"
#include "platform/reflect/reflect_error.h"
#include "platform/reflect/type_registry.h"

namespace platform {

namespace {

// Builds the "Type.member" prefix of error messages. A member with no declaring type prints as
// "?.member", so reporting an error never dereferences null.
std::string Qualified(const TypeInfo* type, std::string_view member) {
    return (type ? type->name : std::string("?")) + "." + std::string(member);
}

// The self pointer a member of `type` takes, from a Value holding an object or a value-type value.
void* SelfOf(Value& self, const TypeInfo* type, std::string_view member) {
    switch (self.kind()) {
        case ValueKind::Object: {
            // The pointer leaves here as an Object* turned into void*, so a thunk must cast it
            // back to Object* first and only then to the concrete class.
            Object* o = self.AsObject();
            if (!o) throw ReflectError(Qualified(type, member) + ": the object has been destroyed");
            return o;
        }
        case ValueKind::Nil:
            throw ReflectError(Qualified(type, member) + ": called on nil");
        case ValueKind::Vector2:
            // The math cases hand out a pointer into the caller's own Value, which is how a setter
            // or method changes it in place. The pointer is good only while that Value lives and
            // keeps its kind.
            return self.GetMutable<Vector2>();
        case ValueKind::Vector3:
            return self.GetMutable<Vector3>();
        case ValueKind::Vector4:
            return self.GetMutable<Vector4>();
        case ValueKind::Vector2Int:
            return self.GetMutable<Vector2Int>();
        case ValueKind::Vector3Int:
            return self.GetMutable<Vector3Int>();
        case ValueKind::Quaternion:
            return self.GetMutable<Quaternion>();
        case ValueKind::Color:
            return self.GetMutable<Color>();
        case ValueKind::Rect:
            return self.GetMutable<Rect>();
        case ValueKind::Boxed: {
            BoxedValue& b = self.MutableBoxed();
            // Boxed values share one kind, so the exact C++ type is compared before the raw
            // pointer is given out; otherwise a thunk would read one struct as another. With a
            // null type there is nothing to compare and the check is skipped.
            if (type && b.type() != type->cpp)
                throw ReflectError(Qualified(type, member) + ": called on a " + self.TypeName());
            return b.Mutable();
        }
        default:
            throw ReflectError(Qualified(type, member) + ": called on a " + self.TypeName());
    }
}

}  // namespace

// ---- PropertyInfo

Value PropertyInfo::GetRaw(void* self) const {
    // Calling an empty std::function would throw bad_function_call, which names no member.
    if (!getter) throw ReflectError(Qualified(declaringType, name) + " cannot be read");
    return getter(self);
}

void PropertyInfo::SetRaw(void* self, const Value& v) const {
    if (!setter) throw ReflectError(Qualified(declaringType, name) + " is read-only");
    setter(self, v);  // the setter's conversion checks the value
}

Value PropertyInfo::Get(Value& self) const {
    // Statics return before SelfOf runs, so they work even when self is nil.
    if (isStatic) return GetRaw(nullptr);
    return GetRaw(SelfOf(self, declaringType, name));
}

void PropertyInfo::Set(Value& self, const Value& v) const {
    if (isStatic) return SetRaw(nullptr, v);
    SetRaw(SelfOf(self, declaringType, name), v);
}

// ---- MethodInfo

std::string MethodInfo::QualifiedName() const {
    return Qualified(declaringType, name);
}

std::string MethodInfo::Signature() const {
    std::string s = name + "(";
    for (std::size_t i = 0; i < params.size(); ++i) {
        const ParamInfo& p = params[i];
        if (i) s += ", ";
        if (p.byRef) s += "ref ";
        s += (p.type ? p.type->Name() : std::string("any")) + " " + p.name;
        if (p.defaultValue) s += " = " + p.defaultValue->ToString();
    }
    // A raw method without documented parameters prints as "Name(...)"; with some it ends in ",
    // ...)".
    if (isRaw) s += params.empty() ? "..." : ", ...";
    s += ")";
    if (result && result->kind != TypeKind::Void && !isConstructor) s += " -> " + result->Name();
    return s;
}

// Reached from Arg() when index i lies past the given arguments. The reference points at the
// default stored in params, so it lives as long as this MethodInfo. The index counts from 0 but
// the message from 1: i = 2 reports argument 3.
const Value& MethodInfo::DefaultArg(std::size_t i) const {
    if (i < params.size() && params[i].defaultValue) return *params[i].defaultValue;
    throw ReflectError(QualifiedName() + ": argument " + std::to_string(i + 1) + " is missing");
}

int MethodInfo::Score(std::span<const Value> args) const {
    // A raw overload that takes the count scores 0, so it loses to a typed overload with a
    // positive total but still beats having no match.
    if (isRaw) return args.size() >= minArgs ? 0 : -1;
    if (args.size() < minArgs || args.size() > params.size()) return -1;
    int total = 0;
    // Only the given arguments are scored; omitted defaults neither help nor hurt. With fits 2 and
    // 3 the total is 5, while a single negative fit rejects the whole overload.
    for (std::size_t i = 0; i < args.size(); ++i) {
        int s = params[i].type->Score(args[i]);
        if (s < 0) return -1;
        total += s;
    }
    return total;
}

namespace {

std::string CountText(const MethodInfo& m) {
    if (m.isRaw) return "at least " + std::to_string(m.minArgs);
    // With three parameters, minArgs 3 gives "3" and minArgs 1 gives "1 to 3".
    if (m.minArgs == m.params.size()) return std::to_string(m.minArgs);
    return std::to_string(m.minArgs) + " to " + std::to_string(m.params.size());
}

// Why this single overload does not take the arguments.
std::string WhyNot(const MethodInfo& m, std::span<const Value> args) {
    if (args.size() < m.minArgs || (!m.isRaw && args.size() > m.params.size()))
        return m.QualifiedName() + ": expects " + CountText(m) + " argument" +
               (m.params.size() == 1 && m.minArgs == 1 ? "" : "s") + ", got " + std::to_string(args.size());
    // Reports the first argument that does not fit. The second bound matters for raw methods,
    // which may receive more arguments than they have documented parameters.
    for (std::size_t i = 0; i < args.size() && i < m.params.size(); ++i)
        if (m.params[i].type->Score(args[i]) < 0)
            return m.QualifiedName() + ": argument " + std::to_string(i + 1) + " (" + m.params[i].name +
                   "): " + m.params[i].type->Mismatch(args[i]);
    return m.QualifiedName() + ": arguments do not fit";
}

}  // namespace

Value MethodInfo::Invoke(void* self, std::span<const Value> args) const {
    // Only the count here: converting the arguments checks their types with the same messages.
    if (!TakesCount(args.size())) throw ReflectError(WhyNot(*this, args));
    // Passes itself along so the invoker can fetch omitted arguments through Arg().
    return invoker(self, args, *this);
}

const MethodInfo* ResolveOverload(std::span<const MethodInfo* const> candidates, std::span<const Value> args,
                                  std::string* error) {
    if (candidates.size() == 1) {
        // Nothing to choose: the call's conversions report a wrong argument type.
        if (candidates[0]->TakesCount(args.size())) return candidates[0];
        if (error) *error = WhyNot(*candidates[0], args);
        return nullptr;
    }
    const MethodInfo* best = nullptr;
    int bestScore = -1;
    for (const MethodInfo* m : candidates) {
        int s = m->Score(args);
        // The strict comparison keeps the earlier candidate on a tie: scores 3, 3 pick the first,
        // scores 3, 4 the second. FindMethods lists derived types first, so a derived overload
        // wins a tie against its base, but a better fitting base overload still wins outright.
        if (s > bestScore) best = m, bestScore = s;
    }
    // Without an error pointer the message is never built, so a failed probe costs only the
    // scoring.
    if (best || !error) return best;
    if (candidates.empty()) {
        *error = "no such method";
        return nullptr;
    }
    std::string given;
    for (std::size_t i = 0; i < args.size(); ++i) given += (i ? ", " : "") + args[i].TypeName();
    *error = candidates[0]->QualifiedName() + ": no overload takes (" + given + "); overloads:";
    for (const MethodInfo* m : candidates) *error += " " + m->Signature() + ";";
    // Drops the last ";" left by the loop. Candidates is not empty here, so there is one to drop.
    error->pop_back();
    return nullptr;
}

const MethodInfo* MethodGroup::Resolve(std::span<const Value> args, std::string* error) const {
    std::vector<const MethodInfo*> c;
    c.reserve(overloads.size());
    for (const auto& m : overloads) c.push_back(m.get());
    return ResolveOverload(c, args, error);
}

// ---- EnumInfo / DelegateInfo

std::optional<std::int64_t> EnumInfo::ValueOf(std::string_view member) const {
    // Linear search with an exact, case-sensitive match.
    for (const auto& [n, v] : members)
        if (n == member) return v;
    return std::nullopt;
}

const std::string* EnumInfo::NameOf(std::int64_t value) const {
    // When several members share a number, the first in the list gives the name. The returned
    // pointer refers into members, so changing that vector can invalidate it.
    for (const auto& [n, v] : members)
        if (v == value) return &n;
    return nullptr;
}

std::string DelegateInfo::Signature() const {
    std::string s = name + "(";
    if (type) {
        for (std::size_t i = 0; i < type->params.size(); ++i) {
            if (i) s += ", ";
            s += type->params[i]->Name();
            // paramNames may be shorter than the parameter list; the remaining parameters then
            // show only their type.
            if (i < paramNames.size()) s += " " + paramNames[i];
        }
    }
    s += ")";
    if (type && type->result && type->result->kind != TypeKind::Void) s += " -> " + type->result->Name();
    return s;
}

// ---- TypeInfo

const TypeInfo* TypeInfo::Base() const {
    if (!baseType) return nullptr;
    // The base is kept as a type_index and looked up on each call. A null result ends the base
    // walks in the methods below.
    return TypeRegistry::Instance().Find(*baseType);
}

bool TypeInfo::IsA(const TypeInfo& other) const {
    // Compares TypeInfo addresses, not names, and starts at this type, so a type counts as its own
    // kind.
    for (const TypeInfo* t = this; t; t = t->Base())
        if (t == &other) return true;
    return false;
}

const PropertyInfo* TypeInfo::FindProperty(std::string_view n) const {
    // The most derived type is searched first, so a property there hides one of the same name in a
    // base.
    for (const TypeInfo* t = this; t; t = t->Base())
        for (const auto& p : t->properties)
            if (p->name == n) return p.get();
    return nullptr;
}

const TypeInfo::Flat& TypeInfo::Flattened() const {
    // Runs once per TypeInfo, even with several threads asking. Methods added to this type or its
    // bases after the first lookup do not appear in the table, so registration has to be finished
    // by then.
    std::call_once(m_FlatOnce, [this] {
        auto flat = std::make_unique<Flat>();
        // Walking upwards appends derived overloads before base ones, the order on which ties in
        // ResolveOverload depend. Base overloads of the same name are added, not hidden.
        for (const TypeInfo* t = this; t; t = t->Base()) {
            for (const auto& [n, g] : t->methods)
                for (const auto& m : g.overloads) flat->methods[n].push_back(m.get());
            for (const auto& [n, g] : t->staticMethods)
                for (const auto& m : g.overloads) flat->statics[n].push_back(m.get());
        }
        m_Flat = std::move(flat);
    });
    return *m_Flat;
}

// The span views a vector inside the cached table, which is not changed after it is built, so it
// stays usable as long as this TypeInfo.
std::span<const MethodInfo* const> TypeInfo::FindMethods(std::string_view n) const {
    const Flat& f = Flattened();
    auto it = f.methods.find(n);
    if (it == f.methods.end()) return {};
    return it->second;
}

std::span<const MethodInfo* const> TypeInfo::FindStaticMethods(std::string_view n) const {
    const Flat& f = Flattened();
    auto it = f.statics.find(n);
    if (it == f.statics.end()) return {};
    return it->second;
}

const EnumInfo* TypeInfo::FindEnum(std::string_view n) const {
    for (const TypeInfo* t = this; t; t = t->Base())
        for (const EnumInfo* e : t->enums)
            if (e->name == n) return e;
    return nullptr;
}

std::vector<const PropertyInfo*> TypeInfo::AllProperties() const {
    std::vector<const TypeInfo*> chain;
    for (const TypeInfo* t = this; t; t = t->Base()) chain.push_back(t);
    std::vector<const PropertyInfo*> out;
    // Reads the chain backwards to put the root type's properties first. A name declared in both
    // base and derived type is listed twice, unlike in FindProperty.
    for (auto it = chain.rbegin(); it != chain.rend(); ++it)
        for (const auto& p : (*it)->properties)
            if (!p->isStatic) out.push_back(p.get());
    return out;
}

namespace {

// Turns both failures, an unknown name and no fitting overload, into exceptions, so callers always
// get a usable reference.
const MethodInfo& Pick(const TypeInfo& type, std::span<const MethodInfo* const> candidates,
                       std::string_view method, std::span<const Value> args, const char* kind) {
    if (candidates.empty())
        throw ReflectError(type.name + " has no " + kind + " '" + std::string(method) + "'");
    std::string error;
    const MethodInfo* m = ResolveOverload(candidates, args, &error);
    if (!m) throw ReflectError(error);
    return *m;
}

}  // namespace

Value TypeInfo::Call(Object* self, std::string_view method, std::span<const Value> args) const {
    const MethodInfo& m = Pick(*this, FindMethods(method), method, args, "method");
    if (!self) throw ReflectError(m.QualifiedName() + ": called on nil");
    // Calls the invoker directly because Pick has already checked the argument count, which Invoke
    // would do again.
    return m.invoker(self, args, m);
}

Value TypeInfo::Call(Value& self, std::string_view method, std::span<const Value> args) const {
    const MethodInfo& m = Pick(*this, FindMethods(method), method, args, "method");
    // The self pointer is resolved for the type that declares the chosen method, which may be a
    // base of this one, so errors name that type.
    return m.invoker(SelfOf(self, m.declaringType, m.name), args, m);
}

Value TypeInfo::CallStatic(std::string_view method, std::span<const Value> args) const {
    const MethodInfo& m = Pick(*this, FindStaticMethods(method), method, args, "static method");
    return m.invoker(nullptr, args, m);
}

Value TypeInfo::Construct(std::span<const Value> args) const {
    std::vector<const MethodInfo*> c;
    for (const auto& m : constructors.overloads) c.push_back(m.get());
    if (c.empty()) {
        // The default factory stands in only when no constructor is registered and no arguments
        // are given; once one is registered, even an empty call must match an overload.
        if (args.empty() && makeDefault) return makeDefault();
        throw ReflectError(name + " has no constructor");
    }
    const MethodInfo& m = Pick(*this, c, name, args, "constructor");
    return m.invoker(nullptr, args, m);
}

}  // namespace platform
