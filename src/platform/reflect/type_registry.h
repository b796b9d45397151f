#pragma once
// The process-wide registry of types, enums and typed callables. Registration happens while libraries load
// (static registrars at the end of each class's .cpp); lookups come after that, from the main thread.
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <typeindex>
#include <unordered_map>
#include <vector>

#include "platform/reflect/type_info.h"

namespace platform {

class TypeRegistry {
public:
    static TypeRegistry& Instance();

    const TypeInfo* Find(std::string_view name) const;
    const TypeInfo* Find(std::type_index type) const;
    template <class T>
    const TypeInfo* Find() const {
        return Find(typeid(T));
    }
    // By plain name ("Axis") when unique, or by full name ("RectTransform.Axis").
    const EnumInfo* FindEnum(std::string_view name) const;
    const EnumInfo* FindEnum(std::type_index type) const;
    const DelegateInfo* FindDelegate(std::string_view name) const;
    const DelegateInfo* FindDelegate(std::type_index type) const;
    // Most derived registered type of the object's dynamic type (null when none matches).
    const TypeInfo* TypeOf(const Object* object) const;

    // Sorted by name.
    std::vector<const TypeInfo*> Types() const;
    std::vector<const EnumInfo*> Enums() const;
    std::vector<const DelegateInfo*> Delegates() const;

    // Registration (used by TypeBuilder). Registering an existing name again for the same C++ type extends
    // it; for another C++ type it throws ReflectError.
    TypeInfo& AddType(const std::string& name, std::type_index type);
    EnumInfo& AddEnum(const std::string& name, std::type_index type, const std::string& declaringType);
    DelegateInfo& AddDelegate(const std::string& name, std::type_index type);

private:
    TypeRegistry() = default;
    mutable std::recursive_mutex m_Mutex;
    std::map<std::string, std::unique_ptr<TypeInfo>, std::less<>> m_Types;
    std::unordered_map<std::type_index, TypeInfo*> m_TypesByCpp;
    std::map<std::string, std::unique_ptr<EnumInfo>, std::less<>> m_Enums;  // by full name
    std::unordered_map<std::type_index, EnumInfo*> m_EnumsByCpp;
    std::map<std::string, std::unique_ptr<DelegateInfo>, std::less<>> m_Delegates;
    std::unordered_map<std::type_index, DelegateInfo*> m_DelegatesByCpp;
    mutable std::unordered_map<std::type_index, const TypeInfo*> m_DynamicTypeCache;
};

}  // namespace platform
