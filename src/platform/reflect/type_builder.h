/*
 * Turns C++ members, functions and lambdas into TypeInfo records whose callbacks take and return
 * Value. The traits split a signature into result and parameter types, and FillParams describes
 * the parameters. The invokers made by the Bind functions convert the arguments, call, and convert
 * the result through InvokeWith, after SelfCast has found the instance where one is needed. A
 * TypeBuilder writes into its TypeInfo as each call of the chain runs and remembers the member
 * added last for Doc and the flag calls. Its destructor installs the component factory, so that
 * step follows the whole chain.
 */
#pragma once
// Registration helpers. At the end of a class's .cpp, one function that its module's Register...Module()
// calls (docs/registration.md):
//
//   void RegisterTransformTypes() {
//       Register<Transform>("Transform")
//           .Base<Component>()
//           .Property("position", &Transform::position, &Transform::SetPosition)
//           .Method("SetParent", &Transform::SetParent, {"parent", {"worldPositionStays", true}})
//           .StaticMethod("Distance", &Vector3::Distance)
//           .Enum<Space>("Space", {{"World", 0}, {"Self", 1}});
//   }
//
// Methods take member function pointers, function pointers or lambdas whose first parameter is the
// instance (T&, const T&, T*). Overloaded C++ functions are picked with Overload<Signature>(&T::Name).
// Non-const reference parameters are in/out: they may be given, and their final values are returned after
// the result. References to engine objects (const Transform&) are taken as objects and must not be nil.
//
// Operators are static methods named after the Lua metamethods ("__add", "__sub", "__mul", "__div",
// "__unm", "__eq", "__lt", "__le"), overloaded by operand types; "__tostring" is an instance method.
// Lookups cache what they find, so registration must be over before the first lookup: programs call their
// modules' registration first thing.
//
// Concrete component types are entered into the ComponentFactory by name (creation with `new T`, copy
// assignment for Instantiate followed by remapping registered object references into the copy) when the
// builder goes out of scope, unless NoFactory() was called.
#include <cstddef>
#include <cstring>
#include <functional>
#include <initializer_list>
#include <memory>
#include <optional>
#include <string>
#include <tuple>
#include <type_traits>
#include <typeinfo>
#include <utility>
#include <vector>

#include "platform/core/component.h"
#include "platform/core/component_factory.h"
#include "platform/reflect/convert.h"
#include "platform/reflect/reflect_error.h"
#include "platform/reflect/type_info.h"
#include "platform/reflect/type_registry.h"

namespace platform {

// A parameter's name and optional default: "parent" or {"worldPositionStays", true}.
struct Param {
    // Implicit on purpose of the brace lists: each plain string in a Params list becomes a
    // parameter without a default. Such a parameter is required, unless it is a trailing in/out
    // one that FillParams gives a starting value.
    Param(const char* n) : name(n) {}  // NOLINT: brace lists of names read naturally
    Param(const char* n, Value d) : name(n), defaultValue(std::move(d)) {}
    std::string name;
    std::optional<Value> defaultValue;
};
using Params = std::vector<Param>;

// Defaults of the trailing parameters, without names: .Method("M", &T::M, Defaults(true, 1.5f)).
struct DefaultValues {
    // Matched to the parameters from the right: two values for a method of three parameters belong
    // to the second and the third.
    std::vector<Value> values;
};
template <class... A>
DefaultValues Defaults(A&&... values) {
    return DefaultValues{{Value(std::forward<A>(values))...}};
}

// Picks one C++ overload: Overload<void(Transform*, bool)>(&Transform::SetParent).
template <class Sig, class C>
constexpr auto Overload(Sig C::*member) {
    // Naming Sig is what lets the compiler choose among the overloads. For a const member function
    // the const belongs to Sig, as in Overload<float() const>(&T::Get).
    return member;
}
template <class Sig>
constexpr auto Overload(Sig* function) {
    return function;
}

namespace detail {

template <class... P>
struct TypeList {
    static constexpr std::size_t size = sizeof...(P);
};

template <class F>
struct FnTraits : FnTraits<decltype(&std::remove_cvref_t<F>::operator())> {
    static constexpr bool isMember = false;
};
template <class R, class... P>
struct FnTraits<R (*)(P...)> {
    using Result = R;
    using Args = TypeList<P...>;
    static constexpr bool isMember = false;
};
template <class R, class... P>
struct FnTraits<R (*)(P...) noexcept> : FnTraits<R (*)(P...)> {};
template <class R, class C, class... P>
struct FnTraits<R (C::*)(P...)> {
    using Result = R;
    using Args = TypeList<P...>;
    using Class = C;
    static constexpr bool isMember = true;
};
// The const and noexcept forms inherit from the plain one, so qualifiers drop out and the binding
// code has a single shape to deal with.
template <class R, class C, class... P>
struct FnTraits<R (C::*)(P...) const> : FnTraits<R (C::*)(P...)> {};
template <class R, class C, class... P>
struct FnTraits<R (C::*)(P...) noexcept> : FnTraits<R (C::*)(P...)> {};
template <class R, class C, class... P>
struct FnTraits<R (C::*)(P...) const noexcept> : FnTraits<R (C::*)(P...)> {};

// Lambdas: the call operator's class is not an instance type.
template <class F>
struct CallableTraits {
    using Op = FnTraits<decltype(&std::remove_cvref_t<F>::operator())>;
    using Result = typename Op::Result;
    using Args = typename Op::Args;
    static constexpr bool isMember = false;
};
// Pointers have no call operator, so they go to FnTraits directly. A member function pointer keeps
// isMember true and its Class, and that decides how SetGetter, SetSetter and AddMethod bind it.
template <class F>
requires std::is_pointer_v<F> || std::is_member_function_pointer_v<F>
struct CallableTraits<F> : FnTraits<F> {
};

template <class L>
struct Front;
template <class P0, class... P>
struct Front<TypeList<P0, P...>> {
    using Type = P0;
    using Rest = TypeList<P...>;
};

// How one parameter is held while converting and passed on.
template <class P>
struct ArgTraits {
    using Bare = std::remove_cvref_t<P>;
    // Three shapes come out of these lines. A parameter const Transform& is an objectRef held as
    // Transform*, float& is byRef and held as float, and float or const float& is held as float
    // with neither flag. A non-const reference to an Object is an objectRef too, so it is never
    // treated as in/out.
    static constexpr bool objectRef = std::is_reference_v<P> && std::derived_from<Bare, Object>;
    static constexpr bool byRef =
        !objectRef && std::is_lvalue_reference_v<P> && !std::is_const_v<std::remove_reference_t<P>>;
    using Storage = std::conditional_t<objectRef, Bare*, Bare>;
    static const TypeRef* Type() { return TypeOf<Storage>(); }
};

// Object references come back as objects.
template <class R>
const TypeRef* ResultType() {
    if constexpr (std::is_reference_v<R> && std::derived_from<std::remove_cvref_t<R>, Object>)
        return TypeOf<std::remove_cvref_t<R>*>();
    else
        return TypeOf<std::remove_cvref_t<R>>();
}

template <class R, class Fn>
Value CallForValue(Fn&& fn) {
    if constexpr (std::is_void_v<R>) {
        fn();
        return Value();
    } else if constexpr (std::is_reference_v<R> && std::derived_from<std::remove_cvref_t<R>, Object>) {
        // Wraps the address of the returned object, not a copy of it. The lambdas passed in return
        // decltype(auto) for this reason: with plain auto, fn() would give a temporary whose
        // address cannot be taken. Constness is cast away to get the plain object pointer that
        // Value is built from.
        return Value(const_cast<std::remove_cvref_t<R>*>(&fn()));
    } else {
        return ToValue(fn());
    }
}

std::string ArgumentError(const MethodInfo& m, std::size_t index, const char* what);

template <class S>
S ConvertArg(const MethodInfo& m, std::span<const Value> args, std::size_t i) {
    try {
        return FromValue<S>(m.Arg(args, i));
    } catch (const ReflectError& e) {
        // The conversion error knows only the value, so the method, the position and the parameter
        // name are added here, where they are known.
        throw ReflectError(ArgumentError(m, i, e.what()));
    }
}

template <class P, class S>
decltype(auto) PassArg(const MethodInfo& m, std::size_t i, S& s) {
    // s is a slot in InvokeWith's tuple. A non-const reference parameter writes straight into that
    // slot, which is where InvokeWith later reads the final value. An rvalue reference parameter
    // may empty its slot; nothing reads it afterwards, because byRef covers lvalue references
    // only.
    if constexpr (ArgTraits<P>::objectRef) {
        // The slot holds a pointer here, and a null one has to be stopped before a reference is
        // formed from it.
        if (!s) throw ReflectError(ArgumentError(m, i, "must not be nil"));
        return static_cast<P>(*s);
    } else if constexpr (std::is_rvalue_reference_v<P>) {
        return std::move(s);
    } else {
        return static_cast<S&>(s);
    }
}

// Converts the arguments, calls `fn(args...)`, converts the result (and by-reference values back).
template <class R, class... P, class Fn>
Value InvokeWith(const MethodInfo& m, std::span<const Value> args, Fn&& fn, TypeList<P...>) {
    return [&]<std::size_t... I>(std::index_sequence<I...>)->Value {
        // The braces make the conversions run from left to right, so of several bad arguments the
        // first is the one reported. All of them finish before the call, so a bad argument means
        // fn is not run at all. The tuple owns the converted values until the function returns,
        // which the references handed to fn depend on.
        std::tuple<typename ArgTraits<P>::Storage...> st{
            ConvertArg<typename ArgTraits<P>::Storage>(m, args, I)...};
        Value result =
            CallForValue<R>([&]() -> decltype(auto) { return fn(PassArg<P>(m, I, std::get<I>(st))...); });
        // Without in/out parameters the result goes back alone. For bool F(float a, float& b) the
        // caller gets a list of two, the bool and the final b. A void function with in/out
        // parameters still puts an empty Value first, so the positions do not shift.
        if (m.byRefCount == 0) return result;
        ValueList out{std::move(result)};
        (
            [&] {
                if constexpr (ArgTraits<P>::byRef) out.push_back(ToValue(std::get<I>(st)));
            }(),
            ...);
        return Value(std::move(out));
    }
    (std::index_sequence_for<P...>{});
}

// Parameter and result types a direct call passes as plain numbers.
template <class P>
inline constexpr bool kDirectParam =
    std::is_same_v<P, float> || std::is_same_v<P, double> || std::is_same_v<P, bool>;
// The types must match exactly, so a const float& result or parameter does not qualify, though
// float does. Integers qualify as results but not as parameters, and char does not qualify even as
// a result.
template <class R>
inline constexpr bool kDirectResult = std::is_void_v<R> || std::is_same_v<R, float> ||
                                      std::is_same_v<R, double> || std::is_same_v<R, bool> ||
                                      (std::is_integral_v<R> && !std::is_same_v<R, char>);

template <class P>
P DirectArg(double a) {
    // Any nonzero number counts as true, so 0.5 gives true. For float the double is narrowed.
    if constexpr (std::is_same_v<P, bool>)
        return a != 0;
    else
        return static_cast<P>(a);
}

// Integers leave through their own 64-bit field, since a double holds every whole number exactly
// only up to 2^53. The bool branch has to come before the last one: bool is an integral type too
// and would otherwise end up in integer instead of number. For a void function both fields keep
// their initial values.
template <class R, class Fn, class Seq>
MethodInfo::DirectResult DirectCall(Fn&& fn, Seq seq) {
    MethodInfo::DirectResult out;
    if constexpr (std::is_void_v<R>) {
        fn(seq);
    } else if constexpr (std::is_same_v<R, bool>) {
        out.number = fn(seq) ? 1 : 0;
    } else if constexpr (std::is_floating_point_v<R>) {
        out.number = static_cast<double>(fn(seq));
    } else {
        out.integer = static_cast<std::int64_t>(fn(seq));
    }
    return out;
}

// Names a member in error messages.
struct MemberName {
    // The name is a view of the string inside the MethodInfo or PropertyInfo, so a MemberName must
    // not outlive the member it was made from.
    const TypeInfo* type;
    std::string_view name;
    MemberName(const MethodInfo& m) : type(m.declaringType), name(m.name) {}    // NOLINT
    MemberName(const PropertyInfo& p) : type(p.declaringType), name(p.name) {}  // NOLINT
    std::string Qualified() const;
};

[[noreturn]] void ThrowSelf(MemberName m, const char* what);

// `Member` (a MethodInfo or PropertyInfo) becomes a MemberName only on the way to an error, so the
// exact-type case stays a few instructions on every call.
// Members of a base class are mostly called on one derived type after another (a component's
// `enabled` on the same script type all frame), so the offset of C within the last dynamic type seen
// is kept per thread: within one complete type it never changes. Any other type takes the
// dynamic_cast, which also decides whether it is a C at all.
template <class C>
[[gnu::noinline]] C* SelfCastSlow(void* self, MemberName m) {
    if (!self) ThrowSelf(m, "called without an instance");
    auto* o = static_cast<Object*>(self);
    // Every C has its own pair of these variables, because each instantiation of the template
    // does. If C starts 16 bytes into the type seen last, offset is 16, and the next object of
    // that type costs one comparison and one addition. On a thread's first call seen is null and
    // cannot match.
    thread_local const std::type_info* seen = nullptr;
    thread_local std::ptrdiff_t offset = 0;
    const std::type_info& type = typeid(*o);
    if (&type == seen) return reinterpret_cast<C*>(reinterpret_cast<char*>(o) + offset);
    auto* p = dynamic_cast<C*>(o);
    if (!p) ThrowSelf(m, "called on an object of another type");
    // Stored only after the cast has succeeded. The shortcut above can therefore never hand out a
    // pointer for a type that is not a C.
    seen = &type;
    offset = reinterpret_cast<char*>(p) - reinterpret_cast<char*>(o);
    return p;
}

// The pointer in self must have been made from an Object* when C derives from Object, and from a
// C* otherwise, because casting back from void* is only valid to the type it came from.
template <class C, class Member>
[[gnu::always_inline]] inline C* SelfCast(void* self, const Member& m) {
    if constexpr (std::derived_from<C, Object>) {
        auto* o = static_cast<Object*>(self);
        // The common case, the exact type, without a full dynamic_cast.
        if constexpr (std::is_polymorphic_v<C> && !std::is_abstract_v<C> && requires { static_cast<C*>(o); })
            if (o && typeid(*o) == typeid(C)) return static_cast<C*>(o);
        // Reached for null, for types derived from C, and for a C that is abstract or has Object
        // as a virtual base. In that last case the static_cast down does not compile, which the
        // requires test detects.
        return SelfCastSlow<C>(self, m);
    } else {
        if (!self) ThrowSelf(m, "called without an instance");
        return static_cast<C*>(self);
    }
}

// Converts the value given to a property setter.
template <class V>
typename ArgTraits<V>::Storage ConvertSetterValue(MemberName m, const Value& v) {
    try {
        auto s = FromValue<typename ArgTraits<V>::Storage>(v);
        // An object reference is held as a pointer that PassSetterValue will dereference, so null
        // must be refused at this point.
        if constexpr (ArgTraits<V>::objectRef)
            if (!s) ThrowSelf(m, "value must not be nil");
        return s;
    } catch (const ReflectError& e) {
        throw ReflectError(m.Qualified() + ": " + e.what());
    }
}
template <class V, class S>
decltype(auto) PassSetterValue(S& s) {
    if constexpr (ArgTraits<V>::objectRef)
        return static_cast<V>(*s);
    else if constexpr (std::is_rvalue_reference_v<V>)
        return std::move(s);
    else
        return static_cast<S&>(s);
}

template <class... P>
void FillParams(MethodInfo& m, const Params& given, TypeList<P...>) {
    constexpr std::size_t n = sizeof...(P);
    // Fewer names than parameters are fine, and the rest are numbered; more names than parameters
    // point to a mismatch with the C++ signature and are refused.
    if (given.size() > n)
        throw ReflectError(m.QualifiedName() + ": " + std::to_string(given.size()) + " parameter names for " +
                           std::to_string(n) + " parameters");
    m.params.clear();
    std::vector<std::optional<Value>> refDefaults(n);
    [[maybe_unused]] std::size_t i = 0;
    (
        [&] {
            ParamInfo p;
            p.type = ArgTraits<P>::Type();
            p.byRef = ArgTraits<P>::byRef;
            // The comma fold runs from left to right, so i follows the parameter order. Generated
            // names count from 1: with two parameters and one name given, the second is called
            // arg2.
            p.name = i < given.size() ? given[i].name : "arg" + std::to_string(i + 1);
            if (i < given.size()) p.defaultValue = given[i].defaultValue;
            // Without a default constructor there is nothing to start from. The slot in
            // refDefaults then stays empty, and the argument has to be given.
            if constexpr (ArgTraits<P>::byRef &&
                          std::is_default_constructible_v<typename ArgTraits<P>::Storage>)
                refDefaults[i] = ToValue(typename ArgTraits<P>::Storage{});
            m.params.push_back(std::move(p));
            ++i;
        }(),
        ...);
    // Trailing in/out parameters may be left out; they start from a default value.
    for (std::size_t k = n; k-- > 0;) {
        // Walks back from the last parameter and stops at the first one that must be given. For
        // (int a, float& b), b starts at 0 and only a is required. For (float& a, int b) the loop
        // stops at b at once and a stays required, which keeps optional parameters at the end as
        // FinishMethod demands.
        if (m.params[k].defaultValue) continue;
        if (!refDefaults[k]) break;
        m.params[k].defaultValue = refDefaults[k];
    }
}

void FinishMethod(MethodInfo& m);  // checks defaults, computes minArgs and byRefCount

// Remaps object references into an Instantiate copy.
Value RemapObjects(const Value& v, const CloneMap& map);
void CopyRegisteredFields(const TypeInfo& type, const Object& source, Object& target, const CloneMap& map,
                          bool objectFieldsOnly);

}  // namespace detail

template <class T>
class TypeBuilder {
public:
    // Classifies T at compile time. Objects get an instance test, which is false for null because
    // dynamic_cast of null gives null. Other types become value types only if they can be both
    // copied and default-constructed; a type that meets neither condition gets no mark. The
    // factory is wanted by default only for concrete components with a default constructor, since
    // creation passes no arguments.
    explicit TypeBuilder(TypeInfo& info) : m_Info(&info) {
        if constexpr (std::derived_from<T, Object>) {
            info.isObject = true;
            info.isInstance = [](const Object* o) { return dynamic_cast<const T*>(o) != nullptr; };
            if constexpr (std::derived_from<T, Component> && !std::is_abstract_v<T> &&
                          std::is_default_constructible_v<T>)
                m_Factory = true;
        } else if constexpr (std::is_copy_constructible_v<T> && std::is_default_constructible_v<T>) {
            info.isValueType = true;
            info.makeDefault = [] { return ToValue(T{}); };
        }
    }
    // A copy would install the factory a second time. Chain calls return a reference, so storing
    // the end of a chain in a new builder does not compile; keep the builder from Register itself
    // and call the members on it.
    TypeBuilder(const TypeBuilder&) = delete;
    // The moved-from builder loses its m_Info, which tells its destructor to do nothing.
    TypeBuilder(TypeBuilder&& o) noexcept : m_Info(o.m_Info), m_Factory(o.m_Factory), m_Last(o.m_Last) {
        o.m_Info = nullptr;
    }
    ~TypeBuilder() {
        if constexpr (std::derived_from<T, Component>) {
            // For a chain on a temporary builder this runs at the closing semicolon, so
            // NoFactory() works at any place in the chain.
            if (m_Info && m_Factory) InstallFactory();
        }
    }

    template <class B>
    TypeBuilder& Base() {
        static_assert(std::is_base_of_v<B, T>, "Base<B>() needs B to be a base class of T");
        // Only the type id is stored, so B need not be registered yet when this runs. There is one
        // slot, and a second call replaces the first.
        m_Info->baseType = std::type_index(typeid(B));
        return *this;
    }
    // No instances: only static members (Mathf).
    TypeBuilder& Static() {
        m_Info->isStatic = true;
        // The constructor marks any copyable, default-constructible class as a value type, and a
        // class with only static members usually is one, so the mark is taken back here.
        m_Info->isValueType = false;
        return *this;
    }
    TypeBuilder& NoFactory() {
        m_Factory = false;
        return *this;
    }
    // Documents the type, or the member registered last.
    TypeBuilder& Doc(std::string text) {
        // Text for the type itself has to come before the first member, because from then on Doc
        // goes to a member. Enum does not count as one: Doc after Enum still goes to the method or
        // property before it.
        if (m_LastProperty)
            m_LastProperty->doc = std::move(text);
        else if (m_Last)
            m_Last->doc = std::move(text);
        else
            m_Info->doc = std::move(text);
        return *this;
    }
    // Member flags of the member registered last.
    TypeBuilder& Serialized() { return SetFlag(kMemberSerialized, true); }
    TypeBuilder& NotSerialized() { return SetFlag(kMemberSerialized, false); }
    TypeBuilder& Hidden() { return SetFlag(kMemberScript, false); }

    // Data member: read and written by scripts, scene files and the copier (const members are read-only).
    template <class M, class C>
    TypeBuilder& Field(std::string name, M C::*member) {
        static_assert(std::is_base_of_v<C, T>, "field of another class");
        auto& p = AddProperty(std::move(name), false);
        p.isField = true;
        p.flags = kMemberScript | kMemberSerialized;
        p.type = detail::ArgTraits<M&>::Type();
        // The callbacks keep a reference to p. It stays valid while more properties are added,
        // because each PropertyInfo has its own allocation and the vector moves only the
        // unique_ptr.
        p.getter = [member, &p](void* self) -> Value {
            return ToValue(detail::SelfCast<C>(self, p)->*member);
        };
        if constexpr (!std::is_const_v<M>) {
            p.setter = [member, &p](void* self, const Value& v) {
                detail::SelfCast<C>(self, p)->*member = detail::ConvertSetterValue<M>(p, v);
            };
        }
        return *this;
    }
    // Read-only property: a const member function, or a function/lambda taking the instance.
    template <class G>
    TypeBuilder& Property(std::string name, G getter) {
        auto& p = AddProperty(std::move(name), false);
        SetGetter(p, getter);
        return *this;
    }
    template <class G, class S>
    TypeBuilder& Property(std::string name, G getter, S setter) {
        auto& p = AddProperty(std::move(name), false);
        SetGetter(p, getter);
        // The property's type comes from the getter, while the setter converts to its own
        // parameter type. A getter returning const Vector3& can thus be paired with a setter
        // taking Vector3.
        SetSetter(p, setter);
        return *this;
    }
    template <class V>
    TypeBuilder& StaticField(std::string name, V* variable) {
        auto& p = AddProperty(std::move(name), true);
        p.isField = true;
        p.type = TypeOf<std::remove_cv_t<V>>();
        // Only the address is kept, so the variable must live as long as the property can be used,
        // as globals and static members do.
        p.getter = [variable](void*) -> Value { return ToValue(*variable); };
        if constexpr (!std::is_const_v<V>)
            p.setter = [variable, &p](void*, const Value& v) {
                *variable = detail::ConvertSetterValue<V>(p, v);
            };
        return *this;
    }
    template <class G>
    TypeBuilder& StaticProperty(std::string name, G getter) {
        auto& p = AddProperty(std::move(name), true);
        SetStaticGetter(p, getter);
        return *this;
    }
    template <class G, class S>
    TypeBuilder& StaticProperty(std::string name, G getter, S setter) {
        auto& p = AddProperty(std::move(name), true);
        SetStaticGetter(p, getter);
        using Tr = detail::CallableTraits<S>;
        using V = typename detail::Front<typename Tr::Args>::Type;
        // V is the setter's first and only used parameter; there is no instance to skip as in
        // SetSetter.
        p.setter = [setter, &p](void*, const Value& v) {
            auto s = detail::ConvertSetterValue<V>(p, v);
            std::invoke(setter, detail::PassSetterValue<V>(s));
        };
        return *this;
    }

    template <class F>
    TypeBuilder& Method(std::string name, F f, const Params& params = {}) {
        AddMethod<false>(std::move(name), f, params);
        return *this;
    }
    template <class F>
    TypeBuilder& Method(std::string name, F f, const DefaultValues& defaults) {
        AddMethod<false>(std::move(name), f, {});
        ApplyDefaults(defaults);
        return *this;
    }
    template <class F>
    TypeBuilder& StaticMethod(std::string name, F f, const Params& params = {}) {
        AddMethod<true>(std::move(name), f, params);
        return *this;
    }
    template <class F>
    TypeBuilder& StaticMethod(std::string name, F f, const DefaultValues& defaults) {
        AddMethod<true>(std::move(name), f, {});
        ApplyDefaults(defaults);
        return *this;
    }
    // Sees every argument as given; `documented` names the expected parameters for docs and stubs.
    TypeBuilder& RawMethod(std::string name, std::function<Value(void* self, std::span<const Value>)> fn,
                           const Params& documented = {}, bool isStatic = false) {
        auto& m = NewMethod(std::move(name), isStatic, false);
        m.isRaw = true;
        for (const Param& p : documented)
            m.params.push_back({p.name, TypeOf<Value>(), p.defaultValue, false});
        m.result = TypeOf<Value>();
        m.invoker = [fn = std::move(fn)](void* self, std::span<const Value> args, const MethodInfo&) {
            return fn(self, args);
        };
        // isRaw has to be set before this call, because FinishMethod lets a required parameter
        // follow an optional one only for raw methods.
        detail::FinishMethod(m);
        return *this;
    }
    // Constructor from arguments: T(A...), a value (value types).
    template <class... A>
    TypeBuilder& Constructor(const Params& params = {}) {
        // Goes through the function form below, so the types in A are the ones the arguments are
        // converted to. Constructor<float, float>() adds an overload with two float parameters.
        return Constructor([](A... a) { return T(std::forward<A>(a)...); }, params);
    }
    // Constructor through a function returning T (value types) or T* (objects).
    template <class F>
    TypeBuilder& Constructor(F f, const Params& params = {}) {
        // Constructors share one group under the type's name, and each call adds an overload to
        // it. They are bound like free functions, as there is no instance yet.
        auto& m = NewMethod(m_Info->name, true, true);
        using Tr = detail::CallableTraits<F>;
        BindFree<typename Tr::Result>(m, f, params, typename Tr::Args{});
        return *this;
    }
    // Nested enumeration, reachable as <Type>.<Name>; values are fixed numbers.
    template <class E>
    TypeBuilder& Enum(const std::string& name,
                      std::initializer_list<std::pair<const char*, std::int64_t>> members) {
        static_assert(std::is_enum_v<E>);
        EnumInfo& e = TypeRegistry::Instance().AddEnum(name, typeid(E), m_Info->name);
        for (const auto& [n, v] : members) e.members.emplace_back(n, v);
        m_Info->enums.push_back(&e);
        return *this;
    }

    TypeInfo& info() { return *m_Info; }

private:
    TypeBuilder& SetFlag(std::uint32_t flag, bool on) {
        std::uint32_t* flags = m_LastProperty ? &m_LastProperty->flags : (m_Last ? &m_Last->flags : nullptr);
        // A flag call ahead of the first member has nothing to act on. The throw ends the
        // registration function that made the call.
        if (!flags) throw ReflectError(m_Info->name + ": member flag set before any member");
        *flags = on ? (*flags | flag) : (*flags & ~flag);
        return *this;
    }

    PropertyInfo& AddProperty(std::string name, bool isStatic) {
        // Looks at this type only, but at static and instance properties together, so a Field and
        // a StaticField of the same name clash. Methods have no such check, because a repeated
        // name there means another overload.
        for (auto& existing : m_Info->properties)
            if (existing->name == name) throw ReflectError(m_Info->name + "." + name + " registered twice");
        auto p = std::make_unique<PropertyInfo>();
        p->name = std::move(name);
        p->declaringType = m_Info;
        p->isStatic = isStatic;
        m_LastProperty = p.get();
        m_Last = nullptr;
        m_Info->properties.push_back(std::move(p));
        return *m_Info->properties.back();
    }

    template <class G>
    void SetGetter(PropertyInfo& p, G getter) {
        using Tr = detail::CallableTraits<G>;
        using R = typename Tr::Result;
        p.type = detail::ResultType<R>();
        // A member function is called on the instance, while a function or lambda receives it as
        // first parameter, by pointer or by reference as S asks. In both forms decltype(auto)
        // keeps a returned reference a reference, so CallForValue can hand back the object itself.
        if constexpr (Tr::isMember) {
            using C = typename Tr::Class;
            p.getter = [getter, &p](void* self) -> Value {
                C* c = detail::SelfCast<C>(self, p);
                return detail::CallForValue<R>([&]() -> decltype(auto) { return (c->*getter)(); });
            };
        } else {
            using C =
                std::remove_cvref_t<std::remove_pointer_t<typename detail::Front<typename Tr::Args>::Type>>;
            using S = typename detail::Front<typename Tr::Args>::Type;
            p.getter = [getter, &p](void* self) -> Value {
                C* c = detail::SelfCast<C>(self, p);
                return detail::CallForValue<R>([&]() -> decltype(auto) {
                    if constexpr (std::is_pointer_v<S>)
                        return getter(c);
                    else
                        return getter(*c);
                });
            };
        }
    }

    template <class S>
    void SetSetter(PropertyInfo& p, S setter) {
        using Tr = detail::CallableTraits<S>;
        if constexpr (Tr::isMember) {
            using C = typename Tr::Class;
            using V = typename detail::Front<typename Tr::Args>::Type;
            p.setter = [setter, &p](void* self, const Value& v) {
                // The instance is checked before the value is converted, so a call without an
                // instance reports that first, even if the value is wrong as well.
                C* c = detail::SelfCast<C>(self, p);
                auto s = detail::ConvertSetterValue<V>(p, v);
                (c->*setter)(detail::PassSetterValue<V>(s));
            };
        } else {
            using Sf = typename detail::Front<typename Tr::Args>::Type;
            using C = std::remove_cvref_t<std::remove_pointer_t<Sf>>;
            using V = typename detail::Front<typename detail::Front<typename Tr::Args>::Rest>::Type;
            p.setter = [setter, &p](void* self, const Value& v) {
                C* c = detail::SelfCast<C>(self, p);
                auto s = detail::ConvertSetterValue<V>(p, v);
                if constexpr (std::is_pointer_v<Sf>)
                    setter(c, detail::PassSetterValue<V>(s));
                else
                    setter(*c, detail::PassSetterValue<V>(s));
            };
        }
    }

    template <class G>
    void SetStaticGetter(PropertyInfo& p, G getter) {
        using R = typename detail::CallableTraits<G>::Result;
        p.type = detail::ResultType<R>();
        p.getter = [getter](void*) -> Value {
            return detail::CallForValue<R>([&]() -> decltype(auto) { return std::invoke(getter); });
        };
    }

    MethodInfo& NewMethod(std::string name, bool isStatic, bool isConstructor) {
        auto m = std::make_unique<MethodInfo>();
        // Copied, not moved: the name is needed again below as map key and group name.
        m->name = name;
        m->declaringType = m_Info;
        m->isStatic = isStatic;
        m->isConstructor = isConstructor;
        // Constructors are tested first because they are marked static too. Static and instance
        // methods have separate maps, so one name can serve in both. The first overload of a name
        // creates its group through operator[], and later ones join it.
        MethodGroup& g = isConstructor ? m_Info->constructors
                                       : (isStatic ? m_Info->staticMethods[name] : m_Info->methods[name]);
        g.name = name;
        // The raw pointer stays good after the move below, which hands over ownership but leaves
        // the MethodInfo where it is.
        m_Last = m.get();
        m_LastProperty = nullptr;
        g.overloads.push_back(std::move(m));
        return *m_Last;
    }

    template <bool IsStatic, class F>
    void AddMethod(std::string name, F f, const Params& params) {
        MethodInfo& m = NewMethod(std::move(name), IsStatic, false);
        using Tr = detail::CallableTraits<F>;
        using R = typename Tr::Result;
        if constexpr (Tr::isMember) {
            static_assert(std::is_base_of_v<typename Tr::Class, T>, "method of another class");
            static_assert(!IsStatic, "a member function cannot be a static method");
            BindMember<R, typename Tr::Class>(m, f, params, typename Tr::Args{});
        } else if constexpr (IsStatic) {
            BindFree<R>(m, f, params, typename Tr::Args{});
        } else {
            using Self = typename detail::Front<typename Tr::Args>::Type;
            // The instance is taken off the list before binding, so names and defaults start at
            // the second parameter: for a lambda (T& t, float x) the first name given belongs to
            // x.
            BindSelfFirst<R, Self>(m, f, params, typename detail::Front<typename Tr::Args>::Rest{});
        }
    }

    template <class R, class C, class F, class... P>
    void BindMember(MethodInfo& m, F f, const Params& params, detail::TypeList<P...> list) {
        detail::FillParams(m, params, list);
        m.result = detail::ResultType<R>();
        m.invoker = [f](void* self, std::span<const Value> args, const MethodInfo& mi) -> Value {
            C* c = detail::SelfCast<C>(self, mi);
            return detail::InvokeWith<R>(
                mi, args,
                [&](auto&&... a) -> decltype(auto) { return (c->*f)(std::forward<decltype(a)>(a)...); },
                detail::TypeList<P...>{});
        };
        // A signature such as void(float, bool) gets a second entry that skips Value altogether.
        // That entry reads one double per parameter from args and fills in no defaults, so its
        // caller must supply all of them. For other signatures direct is left alone and the
        // invoker is the way in.
        if constexpr ((detail::kDirectParam<P> && ...) && detail::kDirectResult<R> &&
                      sizeof...(P) <= MethodInfo::kMaxDirectArgs) {
            static_assert(sizeof(F) <= sizeof(m.directTarget) && std::is_trivially_copyable_v<F>);
            // The direct callback is a lambda without captures and so has no state of its own. The
            // member function pointer travels as raw bytes in directTarget and is copied back out
            // at each call, which is why F must fit there and be trivially copyable.
            std::memcpy(m.directTarget, &f, sizeof(F));
            m.direct = [](void* self, const double* args, const MethodInfo& mi) {
                F f;
                std::memcpy(&f, mi.directTarget, sizeof(F));
                C* c = detail::SelfCast<C>(self, mi);
                return detail::DirectCall<R>(
                    [&]<std::size_t... I>(std::index_sequence<I...>)->decltype(auto) {
                        return (c->*f)(detail::DirectArg<P>(args[I])...);
                    },
                    std::index_sequence_for<P...>{});
            };
        }
        detail::FinishMethod(m);
    }

    template <class R, class Self, class F, class... P>
    void BindSelfFirst(MethodInfo& m, F f, const Params& params, detail::TypeList<P...> list) {
        using C = std::remove_cvref_t<std::remove_pointer_t<Self>>;
        static_assert(std::is_base_of_v<C, T>, "the first parameter of a method is the instance");
        detail::FillParams(m, params, list);
        m.result = detail::ResultType<R>();
        // Sets the invoker only, so methods given as functions or lambdas take their arguments as
        // Values even if all of them are numbers. C may be a base of T, in which case SelfCast
        // finds that part of the object.
        m.invoker = [f](void* self, std::span<const Value> args, const MethodInfo& mi) -> Value {
            C* c = detail::SelfCast<C>(self, mi);
            return detail::InvokeWith<R>(
                mi, args,
                [&](auto&&... a) -> decltype(auto) {
                    if constexpr (std::is_pointer_v<Self>)
                        return f(c, std::forward<decltype(a)>(a)...);
                    else
                        return f(*c, std::forward<decltype(a)>(a)...);
                },
                detail::TypeList<P...>{});
        };
        detail::FinishMethod(m);
    }

    template <class R, class F, class... P>
    void BindFree(MethodInfo& m, F f, const Params& params, detail::TypeList<P...> list) {
        detail::FillParams(m, params, list);
        m.result = detail::ResultType<R>();
        // The instance pointer is ignored, which lets static methods and constructors share this
        // binding.
        m.invoker = [f](void*, std::span<const Value> args, const MethodInfo& mi) -> Value {
            return detail::InvokeWith<R>(
                mi, args, [&](auto&&... a) -> decltype(auto) { return f(std::forward<decltype(a)>(a)...); },
                detail::TypeList<P...>{});
        };
        detail::FinishMethod(m);
    }

    void ApplyDefaults(const DefaultValues& d) {
        MethodInfo& m = *m_Last;
        if (d.values.size() > m.params.size())
            throw ReflectError(m.QualifiedName() + ": more defaults than parameters");
        // With three parameters and two values first is 1, and the values land on the second and
        // third. AddMethod has already run FinishMethod without these defaults, so it runs again
        // below; for three plain parameters that brings minArgs from 3 down to 1.
        std::size_t first = m.params.size() - d.values.size();
        for (std::size_t i = 0; i < d.values.size(); ++i) m.params[first + i].defaultValue = d.values[i];
        detail::FinishMethod(m);
    }

    void InstallFactory() {
        // m_Factory is known only at run time, yet the code inside must compile for every
        // component type. The condition is therefore tested again here, which leaves the body out
        // for abstract types.
        if constexpr (std::derived_from<T, Component> && !std::is_abstract_v<T> &&
                      std::is_default_constructible_v<T>) {
            const TypeInfo* info = m_Info;
            ComponentFactory::CopyFn copy = [info](const Component& s, Component& t, const CloneMap& map) {
                if constexpr (std::is_copy_assignable_v<T>) {
                    static_cast<T&>(t) = static_cast<const T&>(s);
                    // The assignment copies references as they are, so a field that points to an
                    // object cloned along with this one would still name the original. This pass
                    // rewrites the serialized, writable fields that can hold objects; plain values
                    // are already in place and are skipped.
                    detail::CopyRegisteredFields(*info, s, t, map, true);
                } else {
                    // Without copy assignment only the serialized, writable registered fields
                    // reach the copy. Everything else keeps what the default constructor gave it.
                    detail::CopyRegisteredFields(*info, s, t, map, false);
                }
            };
            ComponentFactory::Register(m_Info->name, typeid(T), ComponentFactory::DefaultCreate<T>(), copy);
            m_Info->isComponent = true;
            m_Info->create = ComponentFactory::DefaultCreate<T>();
            // The same copy under the Object signature. The static casts do not test anything, so
            // both objects must be of type T.
            m_Info->copier = [copy](const Object& s, Object& t, const CloneMap& map) {
                copy(static_cast<const Component&>(s), static_cast<Component&>(t), map);
            };
        }
    }

    TypeInfo* m_Info;
    bool m_Factory = false;
    // At most one of these two is set: adding a method clears m_LastProperty, and adding a
    // property clears m_Last. Both are null until the first member, which is how Doc recognises
    // text for the type. They point to objects owned by m_Info.
    MethodInfo* m_Last = nullptr;
    PropertyInfo* m_LastProperty = nullptr;
};

// Registers (or extends) T under `name`.
template <class T>
TypeBuilder<T> Register(const std::string& name) {
    // The builder works on the registry's own entry, so members are there as soon as their chain
    // call returns, also when a later call in the chain throws.
    return TypeBuilder<T>(TypeRegistry::Instance().AddType(name, typeid(T)));
}

// Top-level enumeration.
template <class E>
void RegisterEnum(const std::string& name,
                  std::initializer_list<std::pair<const char*, std::int64_t>> members) {
    static_assert(std::is_enum_v<E>);
    EnumInfo& e = TypeRegistry::Instance().AddEnum(name, typeid(E), "");
    for (const auto& [n, v] : members) e.members.emplace_back(n, v);
}

// Typed callable: name and parameter names (for documentation and stubs).
template <class D>
void RegisterDelegate(const std::string& name, std::vector<std::string> paramNames = {},
                      std::string doc = {}) {
    DelegateInfo& d = TypeRegistry::Instance().AddDelegate(name, typeid(D));
    d.type = TypeOf<D>();
    d.paramNames = std::move(paramNames);
    d.doc = std::move(doc);
}

// Runs one file's registration function; failures are logged, never thrown.
void RunRegistration(void (*fn)());

}  // namespace platform
