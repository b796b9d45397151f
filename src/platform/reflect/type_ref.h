#pragma once
// Runtime description of a C++ parameter, field or result type, made by TypeOf<T>() (convert.h). It drives
// overload choice (Score), conversion from scene files, documentation and editor stubs.
#include <atomic>
#include <cstdint>
#include <span>
#include <string>
#include <typeindex>

namespace platform {

class Object;
class Value;
class TypeInfo;
class EnumInfo;
class DelegateInfo;

enum class TypeKind : std::uint8_t {
    Void,
    Any,  // a Value itself: takes everything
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

class TypeRef {
public:
    TypeKind kind = TypeKind::Any;
    std::type_index cpp = typeid(void);
    // Name used when the C++ type is not registered ("int", "float", "string", "function", ...).
    const char* builtinName = "any";
    // Int: accepted range.
    std::int64_t minInt = INT64_MIN;
    std::int64_t maxInt = INT64_MAX;
    // Also takes nil (std::optional).
    bool nullable = false;
    // List and Map: element type.
    const TypeRef* element = nullptr;
    // Object: dynamic type test against the C++ type.
    bool (*isInstance)(const Object*) = nullptr;
    // Callable: signature (for documentation; any function is accepted).
    const TypeRef* result = nullptr;
    std::span<const TypeRef* const> params;

    // Registered name when there is one: "Transform", "Space", "LuaDelegateFloat", "List<int>".
    std::string Name() const;
    // Registered type of Object and Boxed kinds, registered enum of Enum (null when not registered).
    const TypeInfo* Info() const;
    const EnumInfo* Enum() const;
    const DelegateInfo* Delegate() const;

    // How well a value fits: -1 not at all, 1 by a loose conversion (nil for a reference, a Vector3 for a
    // Vector2), 2 by a numeric conversion, 3 exactly.
    int Score(const Value& v) const;
    // The reason Score is -1, for error messages ("expected float, got string").
    std::string Mismatch(const Value& v) const;

    // True when values of this type can contain object references (objects, or lists and maps of them).
    bool HoldsObjects() const;

    TypeRef() = default;
    TypeRef(const TypeRef& o);
    TypeRef& operator=(const TypeRef&) = delete;

private:
    // Registry lookups are cached on first use; registration is finished by then.
    mutable std::atomic<const void*> m_Cache{nullptr};
};

}  // namespace platform
