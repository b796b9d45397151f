/*
 * Ties a component to its scene object through one raw pointer, which its name, tag and transform
 * queries go through.
 */
#pragma once
// A component is attached to exactly one scene object for its whole life.
#include <string>
#include <vector>

#include "platform/core/object.h"

namespace platform {

class SceneObject;
class Transform;

class Component : public Object {
public:
    Component() = default;
    // Copies nothing, so when the factory's default copier assigns a whole T, the target keeps its
    // own m_SceneObject instead of taking over the source's.
    Component& operator=(const Component&) { return *this; }

    SceneObject& sceneObject() const { return *m_SceneObject; }
    Transform& transform() const;

    // A component's name is its object's name.
    const std::string& name() const override;
    void SetName(std::string name) override;
    const std::string& tag() const;
    bool CompareTag(const std::string& tag) const { return this->tag() == tag; }

    template <class T>
    T* GetComponent() const;
    template <class T>
    std::vector<T*> GetComponents() const;
    template <class T>
    T* GetComponentInChildren(bool includeInactive = false) const;
    template <class T>
    std::vector<T*> GetComponentsInChildren(bool includeInactive = false) const;
    template <class T>
    T* GetComponentInParent(bool includeInactive = false) const;

private:
    friend class SceneObject;
    friend class World;
    friend struct WorldState;
    // Not owned: the scene object holds its components in m_Components. Null until the component
    // is attached.
    SceneObject* m_SceneObject = nullptr;
};

}  // namespace platform

#include "platform/core/scene_object.h"
