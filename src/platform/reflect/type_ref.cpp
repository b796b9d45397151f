/*
 * Rates how well a runtime value fits a described C++ type, words the reason when it does not, and
 * turns a value into one of the small math types. Info, Enum and Delegate resolve the C++ type
 * through the registry and share one untyped pointer, m_Cache, so each checks kind before touching
 * it. Score and Name recurse through element for lists and maps. Mismatch builds its text from
 * Name and the same integer test Score uses, and the conversions at the end throw that text when
 * nothing matches.
 */
#include "platform/reflect/type_ref.h"

#include <cmath>

#include "platform/reflect/convert.h"
#include "platform/reflect/type_registry.h"

namespace platform {

// Written by hand because std::atomic cannot be copied. A new field must be added here too, or
// copies silently fall back to its default. The element, result and params pointers are copied as
// they are, so both objects refer to the same descriptions, which must outlive them.
TypeRef::TypeRef(const TypeRef& o)
    : kind(o.kind),
      cpp(o.cpp),
      builtinName(o.builtinName),
      minInt(o.minInt),
      maxInt(o.maxInt),
      nullable(o.nullable),
      element(o.element),
      isInstance(o.isInstance),
      result(o.result),
      params(o.params) {
    m_Cache.store(o.m_Cache.load());
}

const TypeInfo* TypeRef::Info() const {
    // This test makes the cast below valid: m_Cache holds a different pointer type for each group
    // of kinds. Changing kind after a lookup would leave a pointer of the wrong type behind.
    if (kind != TypeKind::Object && kind != TypeKind::Boxed) return nullptr;
    const void* c = m_Cache.load(std::memory_order_acquire);
    if (!c) {
        c = TypeRegistry::Instance().Find(cpp);
        // A miss is not stored, so a later call asks again and finds a type registered in between.
        // Threads racing here store the same pointer.
        if (c) m_Cache.store(c, std::memory_order_release);
    }
    return static_cast<const TypeInfo*>(c);
}

const EnumInfo* TypeRef::Enum() const {
    if (kind != TypeKind::Enum) return nullptr;
    const void* c = m_Cache.load(std::memory_order_acquire);
    if (!c) {
        c = TypeRegistry::Instance().FindEnum(cpp);
        if (c) m_Cache.store(c, std::memory_order_release);
    }
    return static_cast<const EnumInfo*>(c);
}

const DelegateInfo* TypeRef::Delegate() const {
    if (kind != TypeKind::Callable) return nullptr;
    const void* c = m_Cache.load(std::memory_order_acquire);
    if (!c) {
        c = TypeRegistry::Instance().FindDelegate(cpp);
        if (c) m_Cache.store(c, std::memory_order_release);
    }
    return static_cast<const DelegateInfo*>(c);
}

std::string TypeRef::Name() const {
    switch (kind) {
        case TypeKind::Object:
        case TypeKind::Boxed:
            if (const TypeInfo* t = Info()) return t->name;
            return builtinName;
        case TypeKind::Enum:
            if (const EnumInfo* e = Enum()) return e->fullName;
            return builtinName;
        case TypeKind::Callable:
            if (const DelegateInfo* d = Delegate()) return d->name;
            return builtinName;
        case TypeKind::List:
            // A missing element reads as "any". Names nest: a list of maps of ints gives
            // "List<Map<string, int>>" when the int's builtinName is "int".
            return "List<" + (element ? element->Name() : std::string("any")) + ">";
        case TypeKind::Map:
            return "Map<string, " + (element ? element->Name() : std::string("any")) + ">";
        default:
            return builtinName;
    }
}

namespace {

// Needs a Float, Int or Enum value, since AsInt throws for other kinds. The output is written
// before the range test, so it is also set for a whole number outside minInt..maxInt, but not for
// a fraction.
bool IntegralInRange(const TypeRef& t, const Value& v, std::int64_t* out) {
    std::int64_t i;
    if (v.kind() == ValueKind::Float) {
        double d = v.AsFloat();
        // NaN fails the floor comparison, and infinity passes it but fails the bounds. The upper
        // bound is exclusive because it is 2^63, one more than the largest int64, and casting it
        // would be undefined.
        if (std::floor(d) != d || !(d >= -9.2233720368547758e18 && d < 9.2233720368547758e18)) return false;
        i = static_cast<std::int64_t>(d);
    } else {
        i = v.AsInt();
    }
    if (out) *out = i;
    return i >= t.minInt && i <= t.maxInt;
}

// An empty list fits every element type, so List<int> and List<string> overloads tie on it.
bool ElementsFit(const TypeRef* element, const ValueList& list) {
    if (!element || element->kind == TypeKind::Any) return true;
    for (const Value& e : list)
        if (element->Score(e) < 0) return false;
    return true;
}

}  // namespace

int TypeRef::Score(const Value& v) const {
    const ValueKind k = v.kind();
    // Nil is settled before the kinds are compared: an optional int scores 1 for it, a plain int
    // -1.
    if (k == ValueKind::Nil) {
        if (nullable) return 1;
        switch (kind) {
            case TypeKind::Any:
            case TypeKind::String:
            case TypeKind::Object:
            case TypeKind::Callable:
            case TypeKind::Script:
                return 1;
            default:
                return -1;
        }
    }
    switch (kind) {
        case TypeKind::Void:
            return -1;
        case TypeKind::Any:
            return 1;
        case TypeKind::Bool:
            return k == ValueKind::Bool ? 3 : -1;
        case TypeKind::Int:
            // With a range of 0 to 255, Int 200 scores 3, Float 200.0 scores 2, and Int 300 or
            // Float 200.5 scores -1.
            if (k == ValueKind::Int) return IntegralInRange(*this, v, nullptr) ? 3 : -1;
            if (k == ValueKind::Float || k == ValueKind::Enum)
                return IntegralInRange(*this, v, nullptr) ? 2 : -1;
            return -1;
        case TypeKind::Float:
            if (k == ValueKind::Float) return 3;
            if (k == ValueKind::Int) return 2;
            // Lower than the 2 an Int parameter gives, so an enum value prefers an int overload to
            // a float one.
            if (k == ValueKind::Enum) return 1;
            return -1;
        case TypeKind::String:
            return k == ValueKind::String ? 3 : -1;
        // The loose vector pairs scored 1 here and below must match the conversions in InlineFrom,
        // or a value that scored as fitting would throw when converted.
        case TypeKind::Vector2:
            if (k == ValueKind::Vector2) return 3;
            return k == ValueKind::Vector3 || k == ValueKind::Vector2Int ? 1 : -1;
        case TypeKind::Vector3:
            if (k == ValueKind::Vector3) return 3;
            return k == ValueKind::Vector2 || k == ValueKind::Vector3Int ? 1 : -1;
        case TypeKind::Vector4:
            if (k == ValueKind::Vector4) return 3;
            return k == ValueKind::Vector3 || k == ValueKind::Vector2 ? 1 : -1;
        case TypeKind::Vector2Int:
            return k == ValueKind::Vector2Int ? 3 : -1;
        case TypeKind::Vector3Int:
            return k == ValueKind::Vector3Int ? 3 : -1;
        case TypeKind::Quaternion:
            return k == ValueKind::Quaternion ? 3 : -1;
        case TypeKind::Color:
            return k == ValueKind::Color ? 3 : -1;
        case TypeKind::Rect:
            return k == ValueKind::Rect ? 3 : -1;
        case TypeKind::Object: {
            if (k != ValueKind::Object) return -1;
            Object* o = v.AsObject();
            if (!o) return 1;  // destroyed: reads as null
            // Without an isInstance test no live object fits.
            return isInstance && isInstance(o) ? 3 : -1;
        }
        case TypeKind::Enum: {
            if (k == ValueKind::Enum) {
                const EnumInfo* mine = Enum();
                const EnumInfo* theirs = v.AsEnum().type;
                // Enums are told apart only when both sides are registered. If either is unknown,
                // the value is taken as an exact fit.
                if (mine && theirs && mine != theirs) return -1;
                return 3;
            }
            if (k == ValueKind::Int) return 2;
            if (k == ValueKind::Float) return IntegralInRange(*this, v, nullptr) ? 1 : -1;
            return -1;
        }
        case TypeKind::List:
            return k == ValueKind::List && ElementsFit(element, v.AsList()) ? 3 : -1;
        case TypeKind::Map: {
            if (k != ValueKind::Map) return -1;
            // Only the mapped values are checked, and one that does not fit rejects the whole map.
            if (element && element->kind != TypeKind::Any)
                for (const auto& [key, e] : v.AsMap())
                    if (element->Score(e) < 0) return -1;
            return 3;
        }
        case TypeKind::Callable:
            return k == ValueKind::Callable ? 3 : -1;
        case TypeKind::Script:
            return k == ValueKind::Script ? 3 : -1;
        case TypeKind::Boxed:
            return k == ValueKind::Boxed && v.AsBoxed().type() == cpp ? 3 : -1;
    }
    return -1;
}

// Expects a value that Score has rejected; it does not check that itself. With builtinName "int"
// and a range of 0 to 255, Int 300 gives "expected int, got int 300 (out of range)".
std::string TypeRef::Mismatch(const Value& v) const {
    std::string msg = "expected " + Name() + ", got " + v.TypeName();
    if (kind == TypeKind::Int && (v.kind() == ValueKind::Int || v.kind() == ValueKind::Float)) {
        std::int64_t i = 0;
        // Tested first because IntegralInRange also returns false for fractions, which would then
        // be reported as out of range.
        if (v.kind() == ValueKind::Float && std::floor(v.AsFloat()) != v.AsFloat())
            msg += " " + v.ToString() + " (not a whole number)";
        else if (!IntegralInRange(*this, v, &i) || i < minInt || i > maxInt)
            msg += " " + v.ToString() + " (out of range)";
    }
    return msg;
}

bool TypeRef::HoldsObjects() const {
    switch (kind) {
        case TypeKind::Object:
        case TypeKind::Any:
            return true;
        case TypeKind::List:
        case TypeKind::Map:
            // An unknown element type may be anything, so it counts as holding objects.
            return !element || element->HoldsObjects();
        default:
            return false;
    }
}

namespace detail {

void ThrowMismatch(const TypeRef& type, const Value& v) {
    throw ReflectError(type.Mismatch(v));
}

// Tries the exact type first, then the loose conversions for that target. Vector4 reaches a
// Vector2 by way of Vector3. The closing ThrowMismatch does not return, which is why no return
// follows it.
template <class T>
T InlineFrom(const Value& v) {
    if (const T* t = v.Get<T>()) return *t;
    if constexpr (std::is_same_v<T, Vector2>) {
        if (auto* v3 = v.Get<Vector3>()) return Vector2(*v3);
        if (auto* vi = v.Get<Vector2Int>()) return Vector2(*vi);
    } else if constexpr (std::is_same_v<T, Vector3>) {
        if (auto* v2 = v.Get<Vector2>()) return static_cast<Vector3>(*v2);
        if (auto* vi = v.Get<Vector3Int>()) return Vector3(*vi);
    } else if constexpr (std::is_same_v<T, Vector4>) {
        if (auto* v3 = v.Get<Vector3>()) return Vector4(*v3);
        if (auto* v2 = v.Get<Vector2>()) return Vector4(static_cast<Vector3>(*v2));
    }
    ThrowMismatch(*TypeOf<T>(), v);
}

// The template body is visible only in this file, so other files can link only to the types
// instantiated here. A new target type needs its own line.
template Vector2 InlineFrom<Vector2>(const Value&);
template Vector3 InlineFrom<Vector3>(const Value&);
template Vector4 InlineFrom<Vector4>(const Value&);
template Vector2Int InlineFrom<Vector2Int>(const Value&);
template Vector3Int InlineFrom<Vector3Int>(const Value&);
template Quaternion InlineFrom<Quaternion>(const Value&);
template Color InlineFrom<Color>(const Value&);
template Rect InlineFrom<Rect>(const Value&);

}  // namespace detail
}  // namespace platform
