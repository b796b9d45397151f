#pragma once
// An object in a scene: a transform, a list of components, an active flag, a layer and a tag.
// Scene objects are owned by the world; create them with CreateObject and end them with Destroy.
#include <functional>
#include <memory>
#include <string>
#include <type_traits>
#include <vector>

#include "platform/core/component.h"
#include "platform/core/component_factory.h"
#include "platform/core/object.h"

namespace platform {

class Scene;
class Transform;
class RectTransform;

class SceneObject : public Object {
public:
    // A new active object under `parent` (in its scene), or a root of the scene being loaded / the active
    // scene. `rectTransform` gives it a RectTransform (UI objects).
    static SceneObject* CreateObject(const std::string& name, Transform* parent = nullptr,
                                     bool rectTransform = false);
    // A root outside every live scene, like a template asset: no callbacks ever run on it or its children,
    // nothing finds it; Instantiate makes live copies.
    static SceneObject* CreateTemplate(const std::string& name, bool rectTransform = false);
    // The first object active in the hierarchy with that name in the loaded scenes; a name with '/' is a path
    // from a root.
    static SceneObject* Find(const std::string& nameOrPath);

    ~SceneObject() override;

    Transform& transform() const { return *m_Transform; }
    // The transform as a RectTransform, or null.
    RectTransform* rectTransform() const;
    Scene& scene() const { return *m_Scene; }

    bool activeSelf() const { return m_ActiveSelf; }
    // Active itself, all parents active, in a live scene and not being destroyed.
    bool activeInHierarchy() const;
    void SetActive(bool active);
    int layer() const { return m_Layer; }
    void SetLayer(int layer) { m_Layer = layer; }
    const std::string& tag() const { return m_Tag; }
    void SetTag(std::string tag) { m_Tag = std::move(tag); }
    bool CompareTag(const std::string& tag) const { return m_Tag == tag; }
    // In the scene that survives scene loads.
    bool isDontDestroyOnLoad() const;

    // Adds a component; Awake and OnEnable run at once when the object is active in a live scene.
    // AddComponent<RectTransform>() turns the plain Transform into a RectTransform (keeping the hierarchy and
    // local values) and returns it; AddComponent<Transform>() returns the existing one.
    template <class T>
    T* AddComponent();
    // By registered type name ("Transform" and "RectTransform" included); null and an error logged when
    // the name is unknown.
    Component* AddComponent(const std::string& typeName);

    template <class T>
    T* GetComponent() const;
    template <class T>
    std::vector<T*> GetComponents() const;
    // This object first, then its descendants depth first; inactive ones only with includeInactive.
    template <class T>
    T* GetComponentInChildren(bool includeInactive = false) const;
    template <class T>
    std::vector<T*> GetComponentsInChildren(bool includeInactive = false) const;
    // This object first, then its ancestors.
    template <class T>
    T* GetComponentInParent(bool includeInactive = false) const;
    // By registered type name (exact type), or null.
    Component* GetComponent(const std::string& typeName) const;

    int componentCount() const { return static_cast<int>(m_Components.size()); }
    Component* GetComponentAt(int index) const;
    int GetComponentIndex(const Component& c) const;

    // Type-erased walks used by the templates.
    using ComponentTest = bool (*)(const Component*);
    Component* FindComponent(ComponentTest test) const;
    void CollectComponents(ComponentTest test, std::vector<Component*>& out) const;
    Component* FindComponentInChildren(ComponentTest test, bool includeInactive) const;
    void CollectComponentsInChildren(ComponentTest test, bool includeInactive,
                                     std::vector<Component*>& out) const;
    Component* FindComponentInParent(ComponentTest test, bool includeInactive) const;
    // Every component in the loaded scenes (survivors included), hierarchy order.
    static Component* FindLoadedComponent(ComponentTest test, bool includeInactive);
    static void CollectLoadedComponents(ComponentTest test, bool includeInactive,
                                        std::vector<Component*>& out);

    template <class T>
    static bool IsA(const Component* c) {
        return dynamic_cast<const T*>(c) != nullptr;
    }

private:
    friend class World;
    friend struct WorldState;
    friend class Transform;
    friend class Object;
    SceneObject() = default;

    Component* Attach(std::unique_ptr<Component> component);
    RectTransform* AddRectTransform();

    std::vector<std::unique_ptr<Component>> m_Components;  // [0] is the transform
    Transform* m_Transform = nullptr;
    Scene* m_Scene = nullptr;
    std::string m_Tag = "Untagged";
    int m_Layer = 0;
    bool m_ActiveSelf = true;
    bool m_Dying = false;
    std::uint32_t m_OwnerIndex = 0;  // position in the world's owner list
};

template <class T>
T* SceneObject::AddComponent() {
    static_assert(std::is_base_of_v<Component, T>, "AddComponent needs a component type");
    if constexpr (std::is_same_v<T, RectTransform>) {
        return AddRectTransform();
    } else if constexpr (std::is_same_v<T, Transform>) {
        return m_Transform;
    } else {
        ComponentFactory::EnsureType<T>();
        auto c = std::make_unique<T>();
        T* raw = c.get();
        Attach(std::move(c));
        return raw;
    }
}

template <class T>
T* SceneObject::GetComponent() const {
    return static_cast<T*>(FindComponent(&IsA<T>));
}
template <class T>
std::vector<T*> SceneObject::GetComponents() const {
    std::vector<Component*> all;
    CollectComponents(&IsA<T>, all);
    std::vector<T*> out;
    out.reserve(all.size());
    for (Component* c : all) out.push_back(static_cast<T*>(c));
    return out;
}
template <class T>
T* SceneObject::GetComponentInChildren(bool includeInactive) const {
    return static_cast<T*>(FindComponentInChildren(&IsA<T>, includeInactive));
}
template <class T>
std::vector<T*> SceneObject::GetComponentsInChildren(bool includeInactive) const {
    std::vector<Component*> all;
    CollectComponentsInChildren(&IsA<T>, includeInactive, all);
    std::vector<T*> out;
    out.reserve(all.size());
    for (Component* c : all) out.push_back(static_cast<T*>(c));
    return out;
}
template <class T>
T* SceneObject::GetComponentInParent(bool includeInactive) const {
    return static_cast<T*>(FindComponentInParent(&IsA<T>, includeInactive));
}

template <class T>
T* Component::GetComponent() const {
    return m_SceneObject->GetComponent<T>();
}
template <class T>
std::vector<T*> Component::GetComponents() const {
    return m_SceneObject->GetComponents<T>();
}
template <class T>
T* Component::GetComponentInChildren(bool includeInactive) const {
    return m_SceneObject->GetComponentInChildren<T>(includeInactive);
}
template <class T>
std::vector<T*> Component::GetComponentsInChildren(bool includeInactive) const {
    return m_SceneObject->GetComponentsInChildren<T>(includeInactive);
}
template <class T>
T* Component::GetComponentInParent(bool includeInactive) const {
    return m_SceneObject->GetComponentInParent<T>(includeInactive);
}

template <class T>
T* Object::Instantiate(const T& original, Transform* parent, bool worldPositionStays) {
    static_assert(std::is_base_of_v<Component, T>, "Instantiate<T> copies a component's object");
    const SceneObject& source = original.sceneObject();
    int index = source.GetComponentIndex(original);
    SceneObject* clone = Instantiate(source, parent, worldPositionStays);
    if (!clone || index < 0) return nullptr;
    return dynamic_cast<T*>(clone->GetComponentAt(index));
}

template <class T>
T* Object::FindObjectOfType(bool includeInactive) {
    if constexpr (std::is_base_of_v<SceneObject, T>) {
        static_assert(!std::is_same_v<T, T>, "find scene objects with SceneObject::Find");
    } else {
        return static_cast<T*>(SceneObject::FindLoadedComponent(&SceneObject::IsA<T>, includeInactive));
    }
}
template <class T>
std::vector<T*> Object::FindObjectsOfType(bool includeInactive) {
    std::vector<Component*> all;
    SceneObject::CollectLoadedComponents(&SceneObject::IsA<T>, includeInactive, all);
    std::vector<T*> out;
    out.reserve(all.size());
    for (Component* c : all) out.push_back(static_cast<T*>(c));
    return out;
}

}  // namespace platform
