/*
 * Stores the descriptions of types, enums and callables under two keys: maps by name own the
 * entries, and maps by C++ type point at the same ones. The Add methods create an entry or return
 * the existing one, and none is ever removed, so the pointers handed out stay valid as long as the
 * registry. The lock guards the maps, not the contents of an entry after it has been returned.
 * TypeOf keeps a further map of resolved dynamic types, which AddType empties.
 */
#include "platform/reflect/type_registry.h"

#include <algorithm>
#include <typeinfo>

#include "platform/core/object.h"
#include "platform/reflect/reflect_error.h"

namespace platform {

TypeRegistry& TypeRegistry::Instance() {
    // Function-local so that registrars of any library may run first.
    static TypeRegistry registry;
    return registry;
}

const TypeInfo* TypeRegistry::Find(std::string_view name) const {
    std::lock_guard lock(m_Mutex);
    auto it = m_Types.find(name);
    return it == m_Types.end() ? nullptr : it->second.get();
}

const TypeInfo* TypeRegistry::Find(std::type_index type) const {
    std::lock_guard lock(m_Mutex);
    auto it = m_TypesByCpp.find(type);
    return it == m_TypesByCpp.end() ? nullptr : it->second;
}

// An exact full name wins before plain names are compared. With "RectTransform.Axis" and
// "Slider.Axis" registered, "Axis" gives null; if an enum with no declaring type is also
// registered as "Axis", that one is returned.
const EnumInfo* TypeRegistry::FindEnum(std::string_view name) const {
    std::lock_guard lock(m_Mutex);
    auto it = m_Enums.find(name);
    if (it != m_Enums.end()) return it->second.get();
    const EnumInfo* found = nullptr;
    for (const auto& [full, e] : m_Enums) {
        if (e->name != name) continue;
        if (found) return nullptr;  // ambiguous plain name
        found = e.get();
    }
    return found;
}

const EnumInfo* TypeRegistry::FindEnum(std::type_index type) const {
    std::lock_guard lock(m_Mutex);
    auto it = m_EnumsByCpp.find(type);
    return it == m_EnumsByCpp.end() ? nullptr : it->second;
}

const DelegateInfo* TypeRegistry::FindDelegate(std::string_view name) const {
    std::lock_guard lock(m_Mutex);
    auto it = m_Delegates.find(name);
    return it == m_Delegates.end() ? nullptr : it->second.get();
}

const DelegateInfo* TypeRegistry::FindDelegate(std::type_index type) const {
    std::lock_guard lock(m_Mutex);
    auto it = m_DelegatesByCpp.find(type);
    return it == m_DelegatesByCpp.end() ? nullptr : it->second;
}

// The object must still be alive, because typeid reads its dynamic type. An exact registration
// answers first, then the remembered result of an earlier scan, then a scan of all types.
const TypeInfo* TypeRegistry::TypeOf(const Object* object) const {
    if (!object) return nullptr;
    std::type_index dynamic = typeid(*object);
    std::lock_guard lock(m_Mutex);
    if (auto it = m_TypesByCpp.find(dynamic); it != m_TypesByCpp.end()) return it->second;
    if (auto it = m_DynamicTypeCache.find(dynamic); it != m_DynamicTypeCache.end()) return it->second;
    // An unregistered subclass: the most derived registered type it is an instance of.
    const TypeInfo* best = nullptr;
    for (const auto& [name, t] : m_Types) {
        if (!t->isInstance || !t->isInstance(object)) continue;
        // A match replaces the best so far only if it derives from it, so the order of a base and
        // its subclass does not matter. Between unrelated matches the first by name stays.
        if (!best || t->IsA(*best)) best = t.get();
    }
    // Null is remembered too, so a class with no registered base is scanned only once.
    m_DynamicTypeCache[dynamic] = best;
    return best;
}

std::vector<const TypeInfo*> TypeRegistry::Types() const {
    std::lock_guard lock(m_Mutex);
    std::vector<const TypeInfo*> out;
    for (const auto& [n, t] : m_Types) out.push_back(t.get());
    return out;
}

// Sorted by full name, so enums declared in the same type stand together.
std::vector<const EnumInfo*> TypeRegistry::Enums() const {
    std::lock_guard lock(m_Mutex);
    std::vector<const EnumInfo*> out;
    for (const auto& [n, e] : m_Enums) out.push_back(e.get());
    return out;
}

std::vector<const DelegateInfo*> TypeRegistry::Delegates() const {
    std::lock_guard lock(m_Mutex);
    std::vector<const DelegateInfo*> out;
    for (const auto& [n, d] : m_Delegates) out.push_back(d.get());
    return out;
}

// Keeps names and C++ types one to one: a known name with another type throws, and so does a known
// type under a second name. A repeated registration returns the same entry with its contents kept.
TypeInfo& TypeRegistry::AddType(const std::string& name, std::type_index type) {
    std::lock_guard lock(m_Mutex);
    if (auto it = m_Types.find(name); it != m_Types.end()) {
        if (it->second->cpp != type)
            throw ReflectError("type name '" + name + "' is registered for another C++ type");
        return *it->second;
    }
    if (auto it = m_TypesByCpp.find(type); it != m_TypesByCpp.end())
        throw ReflectError("'" + name + "' is already registered as '" + it->second->name + "'");
    auto info = std::make_unique<TypeInfo>();
    info->name = name;
    info->cpp = type;
    // Taken before the pointer is moved into the map; the object itself does not move, so the
    // reference stays good.
    TypeInfo& ref = *info;
    m_Types.emplace(name, std::move(info));
    m_TypesByCpp[type] = &ref;
    // The new type may be a closer match for a subclass resolved earlier, or the first match for
    // one remembered as null.
    m_DynamicTypeCache.clear();
    return ref;
}

// The full name is the key: "Axis" declared in "RectTransform" is stored as "RectTransform.Axis",
// so two types can each have an enum with the same plain name.
EnumInfo& TypeRegistry::AddEnum(const std::string& name, std::type_index type,
                                const std::string& declaringType) {
    std::lock_guard lock(m_Mutex);
    std::string full = declaringType.empty() ? name : declaringType + "." + name;
    if (auto it = m_Enums.find(full); it != m_Enums.end()) {
        if (it->second->cpp != type)
            throw ReflectError("enum '" + full + "' is registered for another C++ type");
        // The caller fills in the members again, so old ones are dropped to avoid duplicates.
        // AddType and AddDelegate leave an existing entry untouched.
        it->second->members.clear();
        return *it->second;
    }
    if (m_EnumsByCpp.count(type))
        throw ReflectError("enum '" + full + "' is already registered under another name");
    auto e = std::make_unique<EnumInfo>();
    e->name = name;
    e->fullName = full;
    e->cpp = type;
    e->declaringTypeName = declaringType;
    EnumInfo& ref = *e;
    m_Enums.emplace(full, std::move(e));
    m_EnumsByCpp[type] = &ref;
    return ref;
}

// Follows the same one-to-one rule as AddType. Both checks come before anything is inserted, so a
// refused registration changes nothing.
DelegateInfo& TypeRegistry::AddDelegate(const std::string& name, std::type_index type) {
    std::lock_guard lock(m_Mutex);
    if (auto it = m_Delegates.find(name); it != m_Delegates.end()) {
        if (it->second->cpp != type)
            throw ReflectError("callable type '" + name + "' is registered for another C++ type");
        return *it->second;
    }
    if (m_DelegatesByCpp.count(type))
        throw ReflectError("callable type '" + name + "' is already registered under another name");
    auto d = std::make_unique<DelegateInfo>();
    d->name = name;
    d->cpp = type;
    DelegateInfo& ref = *d;
    m_Delegates.emplace(name, std::move(d));
    m_DelegatesByCpp[type] = &ref;
    return ref;
}

}  // namespace platform
