#pragma once
// The one value type that crosses the registry: arguments and results of registered members, field values
// of scene files, and whatever the Lua binding passes in and out.
#include <concepts>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <variant>
#include <vector>

#include "platform/core/ref.h"
#include "platform/math/color.h"
#include "platform/math/quaternion.h"
#include "platform/math/rect.h"
#include "platform/math/vector2.h"
#include "platform/math/vector2_int.h"
#include "platform/math/vector3.h"
#include "platform/math/vector3_int.h"
#include "platform/math/vector4.h"
#include "platform/reflect/boxed_value.h"
#include "platform/reflect/callable.h"

namespace platform {

class Object;
class EnumInfo;
class Value;

// Order matches the alternatives of Value's variant.
enum class ValueKind : std::uint8_t {
    Nil,
    Bool,
    Int,
    Float,
    String,
    Vector2,
    Vector3,
    Vector4,
    Vector2Int,
    Vector3Int,
    Quaternion,
    Color,
    Rect,
    Object,
    Enum,
    List,
    Map,
    Callable,
    Script,
    Boxed,
};
const char* ValueKindName(ValueKind kind);

using ValueList = std::vector<Value>;
using ValueMap = std::map<std::string, Value, std::less<>>;

// A member of a registered enumeration; `type` may be null for a bare number that was tagged later.
struct EnumValue {
    std::int64_t value = 0;
    const EnumInfo* type = nullptr;
    bool operator==(const EnumValue& o) const { return value == o.value && type == o.type; }
};

// Weak: reads as null once the object is destroyed.
struct ObjectRef {
    Ref<Object> ref;
    bool operator==(const ObjectRef& o) const { return ref.SameAs(o.ref); }
};

class Value {
public:
    Value() = default;
    Value(std::nullptr_t) {}
    template <class B>
    requires std::same_as<B, bool> Value(B b) : m_Data(b) {}
    template <class I>
    requires(std::is_integral_v<I> && !std::same_as<I, bool> && !std::same_as<I, char>) Value(I i)
        : m_Data(static_cast<std::int64_t>(i)) {}
    Value(float f) : m_Data(static_cast<double>(f)) {}
    Value(double d) : m_Data(d) {}
    Value(const char* s) : m_Data(std::string(s ? s : "")) {}
    Value(std::string s) : m_Data(std::move(s)) {}
    Value(std::string_view s) : m_Data(std::string(s)) {}
    Value(const Vector2& v) : m_Data(v) {}
    Value(const Vector3& v) : m_Data(v) {}
    Value(const Vector4& v) : m_Data(v) {}
    Value(const Vector2Int& v) : m_Data(v) {}
    Value(const Vector3Int& v) : m_Data(v) {}
    Value(const Quaternion& q) : m_Data(q) {}
    Value(const Color& c) : m_Data(c) {}
    Value(const Rect& r) : m_Data(r) {}
    // Any engine object; null gives nil.
    template <class T>
    requires std::derived_from<T, Object> Value(T* object) {
        if (object) m_Data = ObjectRef{Ref<Object>(static_cast<Object*>(object))};
    }
    Value(ObjectRef ref) : m_Data(std::move(ref)) {}
    Value(EnumValue e) : m_Data(e) {}
    Value(ValueList list) : m_Data(std::make_shared<const ValueList>(std::move(list))) {}
    Value(ValueMap map) : m_Data(std::make_shared<const ValueMap>(std::move(map))) {}
    Value(Callable c) : m_Data(std::move(c)) {}
    Value(std::shared_ptr<ScriptRef> s) : m_Data(std::move(s)) {}
    Value(BoxedValue b) : m_Data(std::move(b)) {}

    static Value Enum(std::int64_t v, const EnumInfo* type) { return Value(EnumValue{v, type}); }
    template <class T>
    static Value Box(T v) {
        return Value(BoxedValue::Make(std::move(v)));
    }

    ValueKind kind() const { return static_cast<ValueKind>(m_Data.index()); }
    const char* KindName() const { return ValueKindName(kind()); }
    // Names the registered type of objects, enums and boxed values as well ("Transform", "Color32").
    std::string TypeName() const;

    bool IsNil() const { return kind() == ValueKind::Nil; }
    bool IsNumber() const { return kind() == ValueKind::Int || kind() == ValueKind::Float; }

    // Checked accessors: each throws ReflectError naming the expected and the actual kind.
    bool AsBool() const;
    // Int, Enum, or a Float with an integral value.
    std::int64_t AsInt() const;
    // Float, Int or Enum.
    double AsFloat() const;
    const std::string& AsString() const;
    // Null when nil or when the object has been destroyed.
    Object* AsObject() const;
    const ObjectRef& AsObjectRef() const;
    const EnumValue& AsEnum() const;
    const ValueList& AsList() const;
    const ValueMap& AsMap() const;
    const Callable& AsCallable() const;
    const std::shared_ptr<ScriptRef>& AsScript() const;
    const BoxedValue& AsBoxed() const;
    // Copy-on-write access for building values in place.
    ValueList& MutableList();
    ValueMap& MutableMap();
    BoxedValue& MutableBoxed();

    // The math alternatives, by type: Get<Vector3>() etc. Null when the value holds something else.
    template <class T>
    const T* Get() const {
        return std::get_if<T>(&m_Data);
    }
    template <class T>
    T* GetMutable() {
        return std::get_if<T>(&m_Data);
    }

    // Map entry or null (also null when this is not a map).
    const Value* Find(std::string_view key) const;

    // Readable form for messages and logs.
    std::string ToString() const;
    // Lists and maps compare by content, objects by identity, callables by handle.
    bool operator==(const Value& o) const;
    bool operator!=(const Value& o) const { return !(*this == o); }

private:
    using Data = std::variant<std::monostate, bool, std::int64_t, double, std::string, Vector2, Vector3,
                              Vector4, Vector2Int, Vector3Int, Quaternion, Color, Rect, ObjectRef, EnumValue,
                              std::shared_ptr<const ValueList>, std::shared_ptr<const ValueMap>, Callable,
                              std::shared_ptr<ScriptRef>, BoxedValue>;
    [[noreturn]] void WrongKind(const char* expected) const;
    Data m_Data;
};

template <class... A>
Value Callable::operator()(A&&... args) const {
    const Value values[] = {Value(std::forward<A>(args))..., Value()};
    return Invoke(std::span<const Value>(values, sizeof...(A)));
}

}  // namespace platform
