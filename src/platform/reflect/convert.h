/*
 * Three templates, NewTypeRef, FromValue and ToValue, each walk a chain of if constexpr tests on
 * the type without const and reference, and the first match decides. A kind of type added to one
 * chain needs its branch in the others, or it falls through to the boxed struct case. TypeOf keeps
 * the descriptor that NewTypeRef builds, and FromValue uses it to score integers and to report a
 * mismatch. Lists, maps and optionals recurse into their element type, so the templates are
 * declared before they are defined. The delegate header comes last because it completes function
 * conversions declared here.
 */
#pragma once
// Conversion between C++ types and Value, and the TypeRef of each C++ type. Instantiated where members are
// registered, so the C++ types are complete there.
//
//   bool, integers (range-checked), enums, float/double, std::string / std::string_view / const char*,
//   the math types, T* and Ref<T> for engine objects, Callable, Delegate<...> types, std::function,
//   std::shared_ptr<ScriptRef>, std::vector<E>, std::map<std::string, E>, std::optional<E>, Value itself;
//   any other copyable struct travels boxed.
#include <concepts>
#include <functional>
#include <limits>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <typeinfo>
#include <unordered_map>
#include <utility>
#include <vector>

#include "platform/core/ref.h"
#include "platform/reflect/reflect_error.h"
#include "platform/reflect/type_ref.h"
#include "platform/reflect/value.h"

namespace platform {

namespace detail {

// Element exists only in the matching specialisation, so it may be named only after value has been
// tested. The map, optional and Ref traits below follow the same pattern.
template <class T>
struct IsVector : std::false_type {};
template <class E, class A>
struct IsVector<std::vector<E, A>> : std::true_type {
    using Element = E;
};
// Only maps with std::string keys match; a map with int keys is treated as an ordinary copyable
// struct and boxed.
template <class T>
struct IsStringMap : std::false_type {};
template <class E, class C, class A>
struct IsStringMap<std::map<std::string, E, C, A>> : std::true_type {
    using Element = E;
};
template <class E, class H, class Q, class A>
struct IsStringMap<std::unordered_map<std::string, E, H, Q, A>> : std::true_type {
    using Element = E;
};
template <class T>
struct IsOptional : std::false_type {};
template <class E>
struct IsOptional<std::optional<E>> : std::true_type {
    using Element = E;
};
template <class T>
struct IsRef : std::false_type {};
template <class E>
struct IsRef<Ref<E>> : std::true_type {
    using Element = E;
};
template <class T>
struct IsStdFunction : std::false_type {};
template <class R, class... A>
struct IsStdFunction<std::function<R(A...)>> : std::true_type {};

// Covers Object itself and pointers to const. The pointee has to be a complete type, since a
// forward declaration does not show its base.
template <class T>
concept ObjectPointer =
    std::is_pointer_v<T> && std::derived_from<std::remove_cv_t<std::remove_pointer_t<T>>, Object>;
// Recognised by the nested DelegateSignature alone, but FromValue and ToValue also cast to
// DelegateBase and NewTypeRef calls ResultType and ParamTypes, so a delegate type has to offer all
// of these.
template <class T>
concept DelegateType = requires {
    typename T::DelegateSignature;
};
// The same-type test keeps out other smart pointers that have an element_type, such as
// std::unique_ptr.
template <class T>
concept ScriptRefPointer = requires {
    typename T::element_type;
}
&&std::is_same_v<T, std::shared_ptr<typename T::element_type>>&&
    std::derived_from<typename T::element_type, ScriptRef>;

template <class T>
constexpr TypeKind InlineKind() {
    if constexpr (std::is_same_v<T, Vector2>)
        return TypeKind::Vector2;
    else if constexpr (std::is_same_v<T, Vector3>)
        return TypeKind::Vector3;
    else if constexpr (std::is_same_v<T, Vector4>)
        return TypeKind::Vector4;
    else if constexpr (std::is_same_v<T, Vector2Int>)
        return TypeKind::Vector2Int;
    else if constexpr (std::is_same_v<T, Vector3Int>)
        return TypeKind::Vector3Int;
    else if constexpr (std::is_same_v<T, Quaternion>)
        return TypeKind::Quaternion;
    else if constexpr (std::is_same_v<T, Color>)
        return TypeKind::Color;
    else if constexpr (std::is_same_v<T, Rect>)
        return TypeKind::Rect;
    else
        return TypeKind::Void;
}
template <class T>
constexpr bool kIsInline = InlineKind<T>() != TypeKind::Void;

// The last branch is taken without a test, so ask only for types that pass kIsInline. A type added
// to InlineKind must be added here too, or it would be called Rect.
template <class T>
constexpr const char* InlineName() {
    if constexpr (std::is_same_v<T, Vector2>)
        return "Vector2";
    else if constexpr (std::is_same_v<T, Vector3>)
        return "Vector3";
    else if constexpr (std::is_same_v<T, Vector4>)
        return "Vector4";
    else if constexpr (std::is_same_v<T, Vector2Int>)
        return "Vector2Int";
    else if constexpr (std::is_same_v<T, Vector3Int>)
        return "Vector3Int";
    else if constexpr (std::is_same_v<T, Quaternion>)
        return "Quaternion";
    else if constexpr (std::is_same_v<T, Color>)
        return "Color";
    else
        return "Rect";
}

// Loose conversions between inline math types (Vector3 given where a Vector2 is taken, ...).
template <class T>
T InlineFrom(const Value& v);

[[noreturn]] void ThrowMismatch(const TypeRef& type, const Value& v);

// std::function <-> Callable, defined in delegate.h.
template <class F>
F FunctionFromCallable(Callable c);
template <class R, class... A>
Callable CallableFromFunction(const std::function<R(A...)>& f);

}  // namespace detail

template <class T>
const TypeRef* TypeOf();
template <class T>
T FromValue(const Value& v);
template <class T>
Value ToValue(const T& v);

namespace detail {

// Returns a heap object that the caller owns; TypeOf stores it in a static and never frees it.
template <class T>
TypeRef* NewTypeRef() {
    using D = std::remove_cvref_t<T>;
    auto* r = new TypeRef();
    r->cpp = typeid(D);
    if constexpr (std::is_void_v<D>) {
        r->kind = TypeKind::Void;
        r->builtinName = "void";
    } else if constexpr (std::is_same_v<D, Value>) {
        r->kind = TypeKind::Any;
        r->builtinName = "any";
    } else if constexpr (std::is_same_v<D, bool>) {
        // Has to come before the integral branch, because std::is_integral_v is also true for
        // bool.
        r->kind = TypeKind::Bool;
        r->builtinName = "bool";
    } else if constexpr (std::is_enum_v<D>) {
        r->kind = TypeKind::Enum;
        r->builtinName = "int";
    } else if constexpr (std::is_integral_v<D>) {
        r->kind = TypeKind::Int;
        r->builtinName = std::is_unsigned_v<D> ? "uint" : "int";
        // The bounds are kept as signed 64-bit numbers. std::uint8_t gives 0 to 255, while the top
        // of std::uint64_t does not fit and is cut to INT64_MAX.
        r->minInt = static_cast<std::int64_t>(std::numeric_limits<D>::min());
        r->maxInt = std::numeric_limits<D>::max() > static_cast<std::uint64_t>(INT64_MAX)
                        ? INT64_MAX
                        : static_cast<std::int64_t>(std::numeric_limits<D>::max());
    } else if constexpr (std::is_floating_point_v<D>) {
        r->kind = TypeKind::Float;
        r->builtinName = "float";
    } else if constexpr (std::is_same_v<D, std::string> || std::is_same_v<D, std::string_view> ||
                         std::is_same_v<D, const char*>) {
        r->kind = TypeKind::String;
        r->builtinName = "string";
    } else if constexpr (kIsInline<D>) {
        r->kind = InlineKind<D>();
        r->builtinName = InlineName<D>();
    } else if constexpr (ObjectPointer<D>) {
        using O = std::remove_cv_t<std::remove_pointer_t<D>>;
        r->kind = TypeKind::Object;
        // Replaces the pointer type set above: T*, const T* and Ref<T> all name the class T here.
        r->cpp = typeid(O);
        r->builtinName = "Object";
        r->isInstance = [](const Object* o) { return dynamic_cast<const O*>(o) != nullptr; };
    } else if constexpr (IsRef<D>::value) {
        using O = typename IsRef<D>::Element;
        r->kind = TypeKind::Object;
        r->cpp = typeid(O);
        r->builtinName = "Object";
        r->isInstance = [](const Object* o) { return dynamic_cast<const O*>(o) != nullptr; };
    } else if constexpr (std::is_same_v<D, Callable> || IsStdFunction<D>::value) {
        r->kind = TypeKind::Callable;
        r->builtinName = "function";
    } else if constexpr (DelegateType<D>) {
        r->kind = TypeKind::Callable;
        r->builtinName = "function";
        // Unlike a plain Callable or std::function, a delegate records its signature in the
        // descriptor.
        r->result = D::ResultType();
        r->params = D::ParamTypes();
    } else if constexpr (ScriptRefPointer<D>) {
        r->kind = TypeKind::Script;
        r->builtinName = "table";
    } else if constexpr (IsVector<D>::value) {
        r->kind = TypeKind::List;
        r->builtinName = "list";
        r->element = TypeOf<typename IsVector<D>::Element>();
    } else if constexpr (IsStringMap<D>::value) {
        r->kind = TypeKind::Map;
        r->builtinName = "map";
        r->element = TypeOf<typename IsStringMap<D>::Element>();
    } else if constexpr (IsOptional<D>::value) {
        // An optional is its element type that also takes nil.
        delete r;
        // Copies the element's descriptor before marking it, because that one is shared: setting
        // nullable on it would make plain uses of the element type take nil as well.
        auto* o = new TypeRef(*TypeOf<typename IsOptional<D>::Element>());
        o->nullable = true;
        return o;
    } else {
        // Stops the build for raw pointers that no branch above took and for move-only classes,
        // which a box could not copy.
        static_assert(std::is_copy_constructible_v<D> && std::is_class_v<D>,
                      "type cannot be converted to or from a registry Value");
        r->kind = TypeKind::Boxed;
        r->builtinName = "struct";
    }
    return r;
}

}  // namespace detail

// One TypeRef per C++ type, alive for the whole process.
template <class T>
const TypeRef* TypeOf() {
    // Initialised on first use, once even with several threads. The static is per template
    // argument, so TypeOf<int> and TypeOf<const int&> give two descriptors with the same content
    // at different addresses.
    static const TypeRef* const ref = detail::NewTypeRef<T>();
    return ref;
}

template <class T>
T FromValue(const Value& v) {
    using D = std::remove_cvref_t<T>;
    if constexpr (std::is_same_v<D, Value>) {
        return v;
    } else if constexpr (std::is_same_v<D, bool>) {
        if (v.kind() != ValueKind::Bool) detail::ThrowMismatch(*TypeOf<D>(), v);
        return v.AsBool();
    } else if constexpr (std::is_enum_v<D>) {
        if (TypeOf<D>()->Score(v) < 0) detail::ThrowMismatch(*TypeOf<D>(), v);
        return static_cast<D>(v.AsInt());
    } else if constexpr (std::is_integral_v<D>) {
        // Checked before the cast, which would wrap silently: 300 cast to std::uint8_t is 44.
        if (TypeOf<D>()->Score(v) < 0) detail::ThrowMismatch(*TypeOf<D>(), v);
        return static_cast<D>(v.AsInt());
    } else if constexpr (std::is_floating_point_v<D>) {
        if (!v.IsNumber() && v.kind() != ValueKind::Enum) detail::ThrowMismatch(*TypeOf<D>(), v);
        return static_cast<D>(v.AsFloat());
    } else if constexpr (std::is_same_v<D, std::string>) {
        if (v.IsNil()) return std::string();
        return v.AsString();
    } else if constexpr (std::is_same_v<D, std::string_view>) {
        // The view does not own its text, so it must not outlive the string that AsString refers
        // to. The const char* branch has the same limit.
        if (v.IsNil()) return std::string_view();
        return std::string_view(v.AsString());
    } else if constexpr (std::is_same_v<D, const char*>) {
        if (v.IsNil()) return nullptr;
        return v.AsString().c_str();
    } else if constexpr (detail::kIsInline<D>) {
        return detail::InlineFrom<D>(v);
    } else if constexpr (detail::ObjectPointer<D>) {
        using O = std::remove_pointer_t<D>;
        if (v.IsNil()) return nullptr;
        if (v.kind() != ValueKind::Object) detail::ThrowMismatch(*TypeOf<D>(), v);
        Object* o = v.AsObject();
        if (!o) return nullptr;
        auto* t = dynamic_cast<O*>(o);
        // An object of the wrong class throws, so a null result means nil or no object, never a
        // mismatch.
        if (!t) detail::ThrowMismatch(*TypeOf<D>(), v);
        return t;
    } else if constexpr (detail::IsRef<D>::value) {
        return D(FromValue<typename detail::IsRef<D>::Element*>(v));
    } else if constexpr (std::is_same_v<D, Callable>) {
        if (v.IsNil()) return Callable();
        if (v.kind() != ValueKind::Callable) detail::ThrowMismatch(*TypeOf<D>(), v);
        return v.AsCallable();
    } else if constexpr (detail::DelegateType<D>) {
        D d{};
        // Only the handle is carried over; the delegate's signature is not compared with the
        // function here.
        static_cast<DelegateBase&>(d).callable = FromValue<Callable>(v);
        return d;
    } else if constexpr (detail::IsStdFunction<D>::value) {
        return detail::FunctionFromCallable<D>(FromValue<Callable>(v));
    } else if constexpr (detail::ScriptRefPointer<D>) {
        using E = typename D::element_type;
        if (v.IsNil()) return D();
        if (v.kind() != ValueKind::Script) detail::ThrowMismatch(*TypeOf<D>(), v);
        if constexpr (std::is_same_v<E, ScriptRef>) {
            return v.AsScript();
        } else {
            auto p = std::dynamic_pointer_cast<E>(v.AsScript());
            // Also taken when AsScript gives an empty pointer, so this branch never returns one;
            // an empty result comes from nil alone.
            if (!p) detail::ThrowMismatch(*TypeOf<D>(), v);
            return p;
        }
    } else if constexpr (detail::IsVector<D>::value) {
        using E = typename detail::IsVector<D>::Element;
        // Nil is not an empty list: it throws, as does one element that fails to convert, and the
        // partly filled vector is then discarded.
        if (v.kind() != ValueKind::List) detail::ThrowMismatch(*TypeOf<D>(), v);
        D out;
        out.reserve(v.AsList().size());
        for (const Value& e : v.AsList()) out.push_back(FromValue<E>(e));
        return out;
    } else if constexpr (detail::IsStringMap<D>::value) {
        using E = typename detail::IsStringMap<D>::Element;
        if (v.kind() != ValueKind::Map) detail::ThrowMismatch(*TypeOf<D>(), v);
        D out;
        for (const auto& [k, e] : v.AsMap()) out.emplace(k, FromValue<E>(e));
        return out;
    } else if constexpr (detail::IsOptional<D>::value) {
        // Tested before the element conversion, which has its own reading of nil: for
        // std::optional<std::string> nil gives no value, not an empty string.
        if (v.IsNil()) return D();
        return D(FromValue<typename detail::IsOptional<D>::Element>(v));
    } else {
        if (v.kind() != ValueKind::Boxed) detail::ThrowMismatch(*TypeOf<D>(), v);
        // As compares the exact type, so a box holding a derived struct does not match its base.
        // The result is a copy, leaving the shared data alone.
        const D* p = v.AsBoxed().template As<D>();
        if (!p) detail::ThrowMismatch(*TypeOf<D>(), v);
        return *p;
    }
}

template <class T>
Value ToValue(const T& v) {
    using D = std::remove_cvref_t<T>;
    if constexpr (std::is_same_v<D, Value>) {
        return v;
    } else if constexpr (std::is_same_v<D, bool>) {
        return Value(v);
    } else if constexpr (std::is_enum_v<D>) {
        return Value::Enum(static_cast<std::int64_t>(v), TypeOf<D>()->Enum());
    } else if constexpr (std::is_integral_v<D> || std::is_floating_point_v<D>) {
        return Value(v);
    } else if constexpr (std::is_same_v<D, std::string> || std::is_same_v<D, std::string_view>) {
        return Value(std::string(v));
    } else if constexpr (std::is_same_v<D, const char*> || std::is_same_v<D, char*>) {
        return v ? Value(v) : Value();
    } else if constexpr (detail::kIsInline<D>) {
        return Value(v);
    } else if constexpr (detail::ObjectPointer<D>) {
        // Constness is not kept: a const T* goes into the Value as a pointer to a mutable object.
        return Value(const_cast<std::remove_cv_t<std::remove_pointer_t<D>>*>(v));
    } else if constexpr (detail::IsRef<D>::value) {
        return Value(v.Get());
    } else if constexpr (std::is_same_v<D, Callable>) {
        // A callable whose environment has closed still has an impl, so it is passed on as it is;
        // only one without an impl becomes nil.
        return v.IsValid() || v.get() ? Value(v) : Value();
    } else if constexpr (detail::DelegateType<D>) {
        return ToValue(static_cast<const DelegateBase&>(v).callable);
    } else if constexpr (detail::IsStdFunction<D>::value) {
        // An empty std::function becomes nil, because calling it later would throw
        // std::bad_function_call.
        return v ? Value(detail::CallableFromFunction(v)) : Value();
    } else if constexpr (detail::ScriptRefPointer<D>) {
        return v ? Value(std::static_pointer_cast<ScriptRef>(v)) : Value();
    } else if constexpr (detail::IsVector<D>::value) {
        ValueList out;
        out.reserve(v.size());
        for (const auto& e : v) out.push_back(ToValue(e));
        return Value(std::move(out));
    } else if constexpr (detail::IsStringMap<D>::value) {
        ValueMap out;
        for (const auto& [k, e] : v) out.emplace(k, ToValue(e));
        return Value(std::move(out));
    } else if constexpr (detail::IsOptional<D>::value) {
        // Nil stands for no value, and a present value is converted as its element type, so an
        // optional list travels as a plain list or as nil.
        return v ? ToValue(*v) : Value();
    } else {
        return Value::Box(v);
    }
}

}  // namespace platform

#include "platform/reflect/delegate.h"
