#pragma once
// Creates components by type name and copies them for Instantiate. The type registry registers every
// authored class here; AddComponent<T> makes sure T itself can always be cloned.
#include <functional>
#include <memory>
#include <string>
#include <type_traits>
#include <typeindex>
#include <unordered_map>

#include "platform/core/ref.h"

namespace platform {

class Object;
class Component;

// Original -> clone for everything copied by one Instantiate, so copiers can point references that lead
// inside the copied hierarchy at the copies.
class CloneMap {
public:
    void Add(const Object* original, Object* clone) { m_Map[original] = clone; }
    // The clone of `original`, or null when it lies outside the copied hierarchy.
    Object* Find(const Object* original) const {
        auto it = m_Map.find(original);
        return it == m_Map.end() ? nullptr : it->second;
    }
    // References inside the copy are redirected; references to anything else are kept.
    template <class T>
    T* Remap(T* original) const {
        Object* m = Find(original);
        return m ? static_cast<T*>(m) : original;
    }
    template <class T>
    Ref<T> Remap(const Ref<T>& original) const {
        return Ref<T>(Remap(original.Get()));
    }

private:
    std::unordered_map<const Object*, Object*> m_Map;
};

class ComponentFactory {
public:
    using CreateFn = std::function<std::unique_ptr<Component>()>;
    // Copies the fields of `source` into the fresh `target` of the same type; `map` is complete (every object
    // and component of the copy exists) when copiers run.
    using CopyFn = std::function<void(const Component& source, Component& target, const CloneMap& map)>;

    struct Entry {
        std::string name;  // empty for a type known only through AddComponent<T>
        std::type_index type = typeid(void);
        CreateFn create;
        CopyFn copy;
    };

    // Registers (or replaces) a type by name.
    static void Register(const std::string& name, std::type_index type, CreateFn create, CopyFn copy = {});
    // Default creation with `new T`; the default copier is T's copy assignment, when T has one.
    template <class T>
    static void Register(const std::string& name, CopyFn copy = {}) {
        Register(name, typeid(T), DefaultCreate<T>(), copy ? std::move(copy) : DefaultCopy<T>());
    }
    // Replaces the copier of a known type (the type registry installs field-wise copiers).
    static void SetCopier(std::type_index type, CopyFn copy);

    static const Entry* Find(const std::string& name);
    static const Entry* Find(std::type_index type);
    static std::unique_ptr<Component> Create(const std::string& name);
    // The registered name of the component's dynamic type, or empty.
    static std::string NameOf(const Component& component);

    // Makes T known by type (without a name) so Instantiate can copy it; cheap after the first call.
    template <class T>
    static void EnsureType() {
        static const bool known = (EnsureTypeSlow(typeid(T), DefaultCreate<T>(), DefaultCopy<T>()), true);
        (void)known;
    }

    template <class T>
    static CreateFn DefaultCreate() {
        if constexpr (std::is_default_constructible_v<T>)
            return [] { return std::unique_ptr<Component>(new T()); };
        else
            return {};
    }
    template <class T>
    static CopyFn DefaultCopy() {
        if constexpr (std::is_copy_assignable_v<T>)
            return [](const Component& s, Component& t, const CloneMap&) {
                static_cast<T&>(t) = static_cast<const T&>(s);
            };
        else
            return {};
    }

private:
    static void EnsureTypeSlow(std::type_index type, CreateFn create, CopyFn copy);
};

}  // namespace platform
