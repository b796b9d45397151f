/*
 * Reads, edits, compares and prints a Value, a variant that holds one of many kinds of data. The
 * typed getters return the stored data or throw ReflectError through WrongKind, whose message
 * takes the actual type from TypeName and, through it, from the registry. Lists and maps sit
 * behind shared pointers to const contents; readers get a reference to them, and the Mutable
 * methods first make a private copy if there is another holder. Callables wrap host functions
 * behind the same interface as other implementations.
 */
#include "platform/reflect/value.h"

#include <cmath>
#include <sstream>

#include "platform/core/object.h"
#include "platform/reflect/reflect_error.h"
#include "platform/reflect/type_registry.h"

namespace platform {

// Returns string literals, so the pointers never expire. The words end up in error messages
// through TypeName.
const char* ValueKindName(ValueKind kind) {
    switch (kind) {
        case ValueKind::Nil:
            return "nil";
        case ValueKind::Bool:
            return "bool";
        case ValueKind::Int:
            return "int";
        case ValueKind::Float:
            return "float";
        case ValueKind::String:
            return "string";
        case ValueKind::Vector2:
            return "Vector2";
        case ValueKind::Vector3:
            return "Vector3";
        case ValueKind::Vector4:
            return "Vector4";
        case ValueKind::Vector2Int:
            return "Vector2Int";
        case ValueKind::Vector3Int:
            return "Vector3Int";
        case ValueKind::Quaternion:
            return "Quaternion";
        case ValueKind::Color:
            return "Color";
        case ValueKind::Rect:
            return "Rect";
        case ValueKind::Object:
            return "object";
        case ValueKind::Enum:
            return "enum";
        case ValueKind::List:
            return "list";
        case ValueKind::Map:
            return "map";
        case ValueKind::Callable:
            return "function";
        case ValueKind::Script:
            return "script value";
        case ValueKind::Boxed:
            return "struct";
    }
    return "?";
}

namespace {

// Adapts a std::function to ICallable. It must not be given an empty one, since calling that
// throws std::bad_function_call; FromFunction filters those out.
class FunctionCallable final : public ICallable {
public:
    explicit FunctionCallable(std::function<Value(std::span<const Value>)> fn) : m_Fn(std::move(fn)) {}
    Value Invoke(std::span<const Value> args) override { return m_Fn(args); }
    std::string Describe() const override { return "host function"; }

private:
    std::function<Value(std::span<const Value>)> m_Fn;
};

}  // namespace

Callable Callable::FromFunction(std::function<Value(std::span<const Value>)> fn) {
    if (!fn) return Callable();
    return Callable(std::make_shared<FunctionCallable>(std::move(fn)));
}

// An invalid callable is not an error: the call does nothing and yields a default Value, which the
// caller cannot tell from a function that returned one.
Value Callable::Invoke(std::span<const Value> args) const {
    if (!IsValid()) return Value();
    return m_Impl->Invoke(args);
}

// Asks the registry, and so takes its lock, on every call. Null when the type is not registered.
const TypeInfo* BoxedValue::info() const {
    return TypeRegistry::Instance().Find(m_Type);
}

// Gives the most precise name available and falls back to a general word when a type is not
// registered. It uses a getter only after the kind has matched, so WrongKind can call it without
// ending up in WrongKind again.
std::string Value::TypeName() const {
    switch (kind()) {
        case ValueKind::Object: {
            Object* o = AsObject();
            // Must come before the registry lookup, which needs a live object. Error messages can
            // thus tell a destroyed object from nil.
            if (!o) return "destroyed object";
            const TypeInfo* t = TypeRegistry::Instance().TypeOf(o);
            return t ? t->name : "object";
        }
        case ValueKind::Enum: {
            const EnumInfo* e = AsEnum().type;
            return e ? e->fullName : "enum";
        }
        case ValueKind::Boxed: {
            const TypeInfo* t = AsBoxed().info();
            return t ? t->name : "struct";
        }
        default:
            return KindName();
    }
}

// Always throws. The getters rely on this and have no return after the call.
void Value::WrongKind(const char* expected) const {
    throw ReflectError(std::string("expected ") + expected + ", got " + TypeName());
}

bool Value::AsBool() const {
    if (auto* b = std::get_if<bool>(&m_Data)) return *b;
    WrongKind("bool");
}

// Accepts enums and whole floats besides ints: 4.0 gives 4, 4.5 throws. Narrower integer ranges
// are not checked here but in TypeRef::Score.
std::int64_t Value::AsInt() const {
    switch (kind()) {
        case ValueKind::Int:
            return std::get<std::int64_t>(m_Data);
        case ValueKind::Enum:
            return std::get<EnumValue>(m_Data).value;
        case ValueKind::Float: {
            double d = std::get<double>(m_Data);
            // NaN is unequal to itself and fails the first test; infinity fails the bounds. -2^63
            // is allowed and 2^63 is not, because the cast must fit in an int64.
            if (std::floor(d) == d && d >= -9.2233720368547758e18 && d < 9.2233720368547758e18)
                return static_cast<std::int64_t>(d);
            throw ReflectError("expected int, got non-integral number " + ToString());
        }
        default:
            WrongKind("int");
    }
}

// Integers beyond 2^53 may be rounded: 9007199254740993 becomes 9007199254740992.
double Value::AsFloat() const {
    switch (kind()) {
        case ValueKind::Float:
            return std::get<double>(m_Data);
        case ValueKind::Int:
            return static_cast<double>(std::get<std::int64_t>(m_Data));
        case ValueKind::Enum:
            return static_cast<double>(std::get<EnumValue>(m_Data).value);
        default:
            WrongKind("float");
    }
}

// Like the other getters that return a reference, this points into the Value, which must outlive
// it and not be assigned meanwhile.
const std::string& Value::AsString() const {
    if (auto* s = std::get_if<std::string>(&m_Data)) return *s;
    WrongKind("string");
}

// Null means either nil or a reference whose object is gone; callers that care must check the
// kind. Any other kind throws in AsObjectRef.
Object* Value::AsObject() const {
    if (IsNil()) return nullptr;
    return AsObjectRef().ref.Get();
}

const ObjectRef& Value::AsObjectRef() const {
    if (auto* o = std::get_if<ObjectRef>(&m_Data)) return *o;
    WrongKind("object");
}

const EnumValue& Value::AsEnum() const {
    if (auto* e = std::get_if<EnumValue>(&m_Data)) return *e;
    WrongKind("enum");
}

// The first star follows the variant's pointer, the second the shared pointer, which must not be
// null.
const ValueList& Value::AsList() const {
    if (auto* l = std::get_if<std::shared_ptr<const ValueList>>(&m_Data)) return **l;
    WrongKind("list");
}

const ValueMap& Value::AsMap() const {
    if (auto* m = std::get_if<std::shared_ptr<const ValueMap>>(&m_Data)) return **m;
    WrongKind("map");
}

const Callable& Value::AsCallable() const {
    if (auto* c = std::get_if<Callable>(&m_Data)) return *c;
    WrongKind("function");
}

// The kind being Script does not mean the pointer is set, so ToString tests it before use.
const std::shared_ptr<ScriptRef>& Value::AsScript() const {
    if (auto* s = std::get_if<std::shared_ptr<ScriptRef>>(&m_Data)) return *s;
    WrongKind("script value");
}

const BoxedValue& Value::AsBoxed() const {
    if (auto* b = std::get_if<BoxedValue>(&m_Data)) return *b;
    WrongKind("struct");
}

// Turns nil into an empty list, so a list can be built up from a default value. Get the reference
// again after the Value has been copied: the contents may be shared once more, and writing through
// an old reference would change both.
ValueList& Value::MutableList() {
    if (IsNil()) m_Data = std::make_shared<const ValueList>();
    auto* l = std::get_if<std::shared_ptr<const ValueList>>(&m_Data);
    if (!l) WrongKind("list");
    // With two holders the count is 2, so this Value moves to its own copy and the other keeps the
    // old contents. Only the outer list is copied; a nested list stays shared until MutableList is
    // called on that element.
    if (l->use_count() > 1) *l = std::make_shared<const ValueList>(**l);
    return const_cast<ValueList&>(**l);
}

ValueMap& Value::MutableMap() {
    if (IsNil()) m_Data = std::make_shared<const ValueMap>();
    auto* m = std::get_if<std::shared_ptr<const ValueMap>>(&m_Data);
    if (!m) WrongKind("map");
    if (m->use_count() > 1) *m = std::make_shared<const ValueMap>(**m);
    return const_cast<ValueMap&>(**m);
}

// Nil throws here, unlike for lists and maps, because there is no C++ type from which to build an
// empty struct.
BoxedValue& Value::MutableBoxed() {
    auto* b = std::get_if<BoxedValue>(&m_Data);
    if (!b) WrongKind("struct");
    b->Mutable();
    return *b;
}

// A missing key and a Value that is not a map both give null instead of throwing, so optional
// fields can be read without checking the kind first. The pointer refers to an entry inside the
// map and must not outlive it.
const Value* Value::Find(std::string_view key) const {
    auto* m = std::get_if<std::shared_ptr<const ValueMap>>(&m_Data);
    if (!m) return nullptr;
    auto it = (*m)->find(key);
    return it == (*m)->end() ? nullptr : &it->second;
}

// Kinds must match, so Int 1 and Float 1.0 are not equal.
bool Value::operator==(const Value& o) const {
    if (kind() != o.kind()) return false;
    switch (kind()) {
        // Lists and maps are compared by contents, element by element through this operator.
        // Comparing the variants would compare the shared pointers, and two equal lists built
        // separately would differ.
        case ValueKind::List:
            return AsList() == o.AsList();
        case ValueKind::Map:
            return AsMap() == o.AsMap();
        default:
            return m_Data == o.m_Data;
    }
}

// Meant for people to read, not to be parsed back: strings are quoted but not escaped, and some
// kinds print only a name or description.
std::string Value::ToString() const {
    std::ostringstream s;
    switch (kind()) {
        case ValueKind::Nil:
            return "nil";
        case ValueKind::Bool:
            return AsBool() ? "true" : "false";
        case ValueKind::Int:
            return std::to_string(std::get<std::int64_t>(m_Data));
        case ValueKind::Float:
            // A stream prints six significant digits by default, so 0.1234567 comes out as
            // 0.123457. The float vectors below are shortened the same way.
            s << std::get<double>(m_Data);
            return s.str();
        case ValueKind::String:
            return "\"" + AsString() + "\"";
        case ValueKind::Vector2: {
            auto& v = std::get<Vector2>(m_Data);
            s << "(" << v.x << ", " << v.y << ")";
            return s.str();
        }
        case ValueKind::Vector3: {
            auto& v = std::get<Vector3>(m_Data);
            s << "(" << v.x << ", " << v.y << ", " << v.z << ")";
            return s.str();
        }
        case ValueKind::Vector4: {
            auto& v = std::get<Vector4>(m_Data);
            s << "(" << v.x << ", " << v.y << ", " << v.z << ", " << v.w << ")";
            return s.str();
        }
        case ValueKind::Vector2Int: {
            auto& v = std::get<Vector2Int>(m_Data);
            s << "(" << v.x << ", " << v.y << ")";
            return s.str();
        }
        case ValueKind::Vector3Int: {
            auto& v = std::get<Vector3Int>(m_Data);
            s << "(" << v.x << ", " << v.y << ", " << v.z << ")";
            return s.str();
        }
        case ValueKind::Quaternion: {
            auto& q = std::get<Quaternion>(m_Data);
            s << "(" << q.x << ", " << q.y << ", " << q.z << ", " << q.w << ")";
            return s.str();
        }
        case ValueKind::Color: {
            auto& c = std::get<Color>(m_Data);
            s << "RGBA(" << c.r << ", " << c.g << ", " << c.b << ", " << c.a << ")";
            return s.str();
        }
        case ValueKind::Rect: {
            auto& r = std::get<Rect>(m_Data);
            s << "(x:" << r.x << ", y:" << r.y << ", width:" << r.width << ", height:" << r.height << ")";
            return s.str();
        }
        case ValueKind::Object: {
            Object* o = AsObject();
            // Must come before the name and ID are read, because a destroyed object has neither.
            if (!o) return "null";
            return TypeName() + " \"" + o->name() + "\" #" + std::to_string(o->GetInstanceID());
        }
        case ValueKind::Enum: {
            const EnumValue& e = AsEnum();
            // A value with no registered name prints as a bare number. In "RectTransform.Axis", a
            // value named "Vertical" prints as "RectTransform.Axis.Vertical", while an unnamed 7
            // prints as "7".
            const std::string* n = e.type ? e.type->NameOf(e.value) : nullptr;
            return n ? e.type->fullName + "." + *n : std::to_string(e.value);
        }
        case ValueKind::List: {
            s << "[";
            bool first = true;
            // Each element prints itself, so nested lists and maps recurse: Int 1, the string a
            // and nil give [1, "a", nil].
            for (const Value& v : AsList()) {
                s << (first ? "" : ", ") << v.ToString();
                first = false;
            }
            s << "]";
            return s.str();
        }
        case ValueKind::Map: {
            s << "{";
            bool first = true;
            for (const auto& [k, v] : AsMap()) {
                s << (first ? "" : ", ") << k << ": " << v.ToString();
                first = false;
            }
            s << "}";
            return s.str();
        }
        case ValueKind::Callable:
            // A Callable can be of this kind without an implementation, so the pointer is tested
            // before Describe.
            return AsCallable().get() ? AsCallable().get()->Describe() : "function";
        case ValueKind::Script:
            return AsScript() ? AsScript()->Describe() : "script value";
        case ValueKind::Boxed:
            // Only the type name is printed, not the fields, so two different structs of one type
            // look the same.
            return TypeName();
    }
    return "?";
}

}  // namespace platform
