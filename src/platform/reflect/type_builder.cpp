/*
 * Holds the part of type registration that needs no templates: the guard around a registration
 * function, the wording of its errors, the final check of a method's parameters and the copying of
 * registered fields into a clone. FinishMethod starts its counts from zero because it runs again
 * when defaults are added to a method later. CopyRegisteredFields reads a field as a Value and
 * sends it through RemapObjects before writing it.
 */
#include "platform/reflect/type_builder.h"

#include "platform/core/component.h"
#include "platform/core/log.h"

namespace platform {

void RunRegistration(void (*fn)()) {
    try {
        fn();
    } catch (const std::exception& e) {
        // A throw ends fn at that point: what it registered before stays, and the rest of fn is
        // skipped.
        Log::Error(std::string("type registration failed: ") + e.what());
    }
}

namespace detail {

std::string MemberName::Qualified() const {
    return (type ? type->name : std::string("?")) + "." + std::string(name);
}

void ThrowSelf(MemberName m, const char* what) {
    throw ReflectError(m.Qualified() + ": " + what);
}

std::string ArgumentError(const MethodInfo& m, std::size_t index, const char* what) {
    std::string n = index < m.params.size() ? m.params[index].name : std::string();
    return m.QualifiedName() + ": argument " + std::to_string(index + 1) + (n.empty() ? "" : " (" + n + ")") +
           ": " + what;
}

void FinishMethod(MethodInfo& m) {
    m.byRefCount = 0;
    m.minArgs = 0;
    bool seenDefault = false;
    for (std::size_t i = 0; i < m.params.size(); ++i) {
        ParamInfo& p = m.params[i];
        if (p.byRef) ++m.byRefCount;
        if (p.defaultValue) {
            if (p.type && p.type->Score(*p.defaultValue) < 0)
                throw ReflectError(m.QualifiedName() + ": default of parameter " + std::to_string(i + 1) +
                                   " (" + p.name + "): " + p.type->Mismatch(*p.defaultValue));
            seenDefault = true;
        } else {
            // For (a, b = 1, c) this throws at c. Raw methods may have such a gap, and minArgs
            // then becomes 3, the position of the last parameter without a default.
            if (seenDefault && !m.isRaw)
                throw ReflectError(m.QualifiedName() + ": parameter " + std::to_string(i + 1) + " (" +
                                   p.name + ") has no default but an earlier one has");
            m.minArgs = i + 1;
        }
    }
}

Value RemapObjects(const Value& v, const CloneMap& map) {
    switch (v.kind()) {
        case ValueKind::Object: {
            Object* o = v.AsObject();
            // An object that was not cloned is missing from the map, and the reference goes on
            // pointing to the original.
            Object* c = o ? map.Find(o) : nullptr;
            return c ? Value(c) : v;
        }
        case ValueKind::List: {
            ValueList out;
            out.reserve(v.AsList().size());
            for (const Value& e : v.AsList()) out.push_back(RemapObjects(e, map));
            return Value(std::move(out));
        }
        case ValueKind::Map: {
            ValueMap out;
            // Keys are kept as they are; only the mapped values can change.
            for (const auto& [k, e] : v.AsMap()) out.emplace(k, RemapObjects(e, map));
            return Value(std::move(out));
        }
        default:
            return v;
    }
}

void CopyRegisteredFields(const TypeInfo& type, const Object& source, Object& target, const CloneMap& map,
                          bool objectFieldsOnly) {
    for (const PropertyInfo* p : type.AllProperties()) {
        if (!p->IsSerialized() || !p->CanWrite()) continue;
        if (objectFieldsOnly && !p->type->HoldsObjects()) continue;
        Value v = p->GetRaw(const_cast<Object*>(&source));
        p->SetRaw(&target, RemapObjects(v, map));
    }
}

}  // namespace detail
}  // namespace platform
