#pragma once
// What the registry knows about one type: its members, enums and how to make and copy instances.
//
// Self pointers: members of an engine object type take the object as `Object*` (passed as void*); members
// of a value type take a pointer to the value itself (Vector3*, Color32*, ...). The Value-taking overloads
// pick the right one.
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <typeindex>
#include <utility>
#include <vector>

#include "platform/reflect/type_ref.h"
#include "platform/reflect/value.h"

namespace platform {

class Component;
class CloneMap;
class TypeInfo;

enum MemberFlags : std::uint32_t {
    kMemberNone = 0,
    kMemberSerialized = 1,  // read and written by scene files and the Instantiate copier
    kMemberScript = 2,      // visible to scripts and in the generated API
};

struct ParamInfo {
    std::string name;
    const TypeRef* type = nullptr;
    std::optional<Value> defaultValue;
    // Non-const reference parameter: its value after the call is returned after the result.
    bool byRef = false;
};

// A field (a data member) or a property (getter and optional setter), instance or static.
class PropertyInfo {
public:
    using Getter = std::function<Value(void* self)>;
    using Setter = std::function<void(void* self, const Value& value)>;

    std::string name;
    const TypeRef* type = nullptr;
    const TypeInfo* declaringType = nullptr;
    bool isStatic = false;
    bool isField = false;
    std::uint32_t flags = kMemberScript;
    std::string doc;
    Getter getter;
    Setter setter;  // empty: read-only

    bool CanWrite() const { return static_cast<bool>(setter); }
    bool IsSerialized() const { return (flags & kMemberSerialized) != 0; }
    bool IsScriptVisible() const { return (flags & kMemberScript) != 0; }

    // Errors (read-only, wrong type, wrong object) throw ReflectError naming "Type.member".
    Value Get(Object* self) const { return GetRaw(self); }
    void Set(Object* self, const Value& v) const { SetRaw(self, v); }
    Value GetRaw(void* self) const;
    void SetRaw(void* self, const Value& v) const;
    // Static members.
    Value Get() const { return GetRaw(nullptr); }
    void Set(const Value& v) const { SetRaw(nullptr, v); }
    // `self` an object value, or a value-type value that is changed in place.
    Value Get(Value& self) const;
    void Set(Value& self, const Value& v) const;
};

// One overload of a method or constructor.
class MethodInfo {
public:
    // Called with the arguments as given; missing trailing ones are read from the defaults through Arg().
    using Invoker = std::function<Value(void* self, std::span<const Value> args, const MethodInfo& method)>;

    std::string name;
    const TypeInfo* declaringType = nullptr;
    std::vector<ParamInfo> params;
    const TypeRef* result = nullptr;
    bool isStatic = false;
    bool isConstructor = false;
    // Takes any number of arguments and sees them all (params then only document the expected ones).
    bool isRaw = false;
    std::size_t minArgs = 0;
    std::size_t byRefCount = 0;
    std::uint32_t flags = kMemberScript;
    std::string doc;
    Invoker invoker;

    // The result of a direct call: `number` for floating-point and bool results (1 or 0), `integer` for
    // integer results; nothing for void.
    struct DirectResult {
        double number = 0;
        std::int64_t integer = 0;
    };
    static constexpr std::size_t kMaxDirectArgs = 8;
    // Set for instance methods whose parameters are all float, double or bool (at most kMaxDirectArgs)
    // and whose result is void, a floating-point number, a bool or an integer: called with exactly one
    // number per parameter (bools as 1 or 0), it skips building Values. Callers check the argument types
    // themselves and use invoker for everything else (defaults, conversions, their messages).
    // A plain function pointer: the hot path of script calls pays no type-erased dispatch.
    using DirectInvoker = DirectResult (*)(void* self, const double* args, const MethodInfo& method);
    DirectInvoker direct = nullptr;
    // What `direct` calls (a member function pointer), stored by the type builder and read back by the
    // thunk it made; sized for a member function pointer of any class.
    alignas(void*) unsigned char directTarget[2 * sizeof(void*)] = {};

    // -1 when the overload cannot take these arguments, otherwise the summed fit (higher is better).
    int Score(std::span<const Value> args) const;
    bool TakesCount(std::size_t count) const { return count >= minArgs && (isRaw || count <= params.size()); }
    // Checks the count, converts and calls; with by-reference parameters the result is a list:
    // [result (nil for void), ref values...]. Errors throw ReflectError naming "Type.Method".
    Value Invoke(void* self, std::span<const Value> args) const;
    // The i-th argument, or its default when the caller left it out.
    const Value& Arg(std::span<const Value> args, std::size_t i) const {
        return i < args.size() ? args[i] : DefaultArg(i);
    }
    // "SetParent(Transform parent, bool worldPositionStays = true)".
    std::string Signature() const;
    std::string QualifiedName() const;

private:
    const Value& DefaultArg(std::size_t i) const;
};

// Overloads under one name; instance and static members keep separate groups.
class MethodGroup {
public:
    std::string name;
    std::vector<std::unique_ptr<MethodInfo>> overloads;

    // Best overload for the arguments, or null with a message in `error` ("no overload takes ...").
    const MethodInfo* Resolve(std::span<const Value> args, std::string* error = nullptr) const;
};

// Best of the candidates for the arguments (ties go to the earlier one), or null with a message in `error`.
// A single candidate is only checked for the argument count; its call checks the types.
const MethodInfo* ResolveOverload(std::span<const MethodInfo* const> candidates, std::span<const Value> args,
                                  std::string* error = nullptr);

class EnumInfo {
public:
    std::string name;      // "Axis"
    std::string fullName;  // "RectTransform.Axis" when nested, else the name
    std::type_index cpp = typeid(void);
    std::string declaringTypeName;
    std::vector<std::pair<std::string, std::int64_t>> members;
    std::string doc;

    std::optional<std::int64_t> ValueOf(std::string_view member) const;
    // Null when the number has no member.
    const std::string* NameOf(std::int64_t value) const;
};

// A typed callable (LuaDelegateFloat, ...): its name and fixed parameter list.
class DelegateInfo {
public:
    std::string name;
    std::type_index cpp = typeid(void);
    const TypeRef* type = nullptr;  // kind Callable, with result and params
    std::vector<std::string> paramNames;
    std::string doc;
    std::string Signature() const;
};

class TypeInfo {
public:
    using ComponentCreate = std::function<std::unique_ptr<Component>()>;
    using Copier = std::function<void(const Object& source, Object& target, const CloneMap& map)>;

    std::string name;
    std::type_index cpp = typeid(void);
    std::string doc;
    bool isObject = false;     // derives from Object: members take Object* selves
    bool isComponent = false;  // creatable by the component factory
    bool isValueType = false;  // copied by value (math types, boxed structs)
    bool isStatic = false;     // no instances (Mathf)
    std::optional<std::type_index> baseType;
    // Object types: dynamic type test.
    bool (*isInstance)(const Object*) = nullptr;
    // Value types: a default-constructed instance as a Value (Vector3 inline, others boxed).
    std::function<Value()> makeDefault;
    ComponentCreate create;
    // Field-wise copier installed for Instantiate (copy assignment, then references remapped).
    Copier copier;

    std::vector<std::unique_ptr<PropertyInfo>> properties;  // in registration order, static ones included
    std::map<std::string, MethodGroup, std::less<>> methods;
    std::map<std::string, MethodGroup, std::less<>> staticMethods;
    MethodGroup constructors;
    std::vector<const EnumInfo*> enums;  // nested enums

    const TypeInfo* Base() const;
    // Same type or derived from it.
    bool IsA(const TypeInfo& other) const;
    // Instance or static property, searching base types too.
    const PropertyInfo* FindProperty(std::string_view n) const;
    // Overloads of the name along the base chain, most derived first (empty when none).
    std::span<const MethodInfo* const> FindMethods(std::string_view n) const;
    std::span<const MethodInfo* const> FindStaticMethods(std::string_view n) const;
    const EnumInfo* FindEnum(std::string_view n) const;
    // Instance properties of this type and its bases, bases first (scene files, copier).
    std::vector<const PropertyInfo*> AllProperties() const;

    // Overload choice over FindMethods plus the call. `self` as for PropertyInfo::Get.
    Value Call(Object* self, std::string_view method, std::span<const Value> args) const;
    Value Call(Value& self, std::string_view method, std::span<const Value> args) const;
    Value CallStatic(std::string_view method, std::span<const Value> args) const;
    // Runs a constructor overload (value types: a new value).
    Value Construct(std::span<const Value> args) const;

private:
    struct Flat {
        std::map<std::string, std::vector<const MethodInfo*>, std::less<>> methods;
        std::map<std::string, std::vector<const MethodInfo*>, std::less<>> statics;
    };
    const Flat& Flattened() const;
    mutable std::once_flag m_FlatOnce;
    mutable std::unique_ptr<Flat> m_Flat;
};

}  // namespace platform
