#pragma once
// Base of everything the world tracks: scene objects, components and assets.
#include <cstdint>
#include <string>
#include <vector>

#include "platform/math/quaternion.h"
#include "platform/math/vector3.h"

namespace platform {

class World;
class SceneObject;
class Component;
class Transform;

class Object {
public:
    Object();
    virtual ~Object();
    Object(const Object&) = delete;
    // Identity (instance id, table slot, name) is never copied; derived types copy their own fields, which
    // lets a plain copy assignment serve as the default copier of Instantiate.
    Object& operator=(const Object&) { return *this; }

    int GetInstanceID() const { return m_InstanceId; }
    virtual const std::string& name() const { return m_Name; }
    virtual void SetName(std::string name) { m_Name = std::move(name); }
    // True once the object has been destroyed (a deferred Destroy turns it true at the end of the frame).
    bool IsDestroyed() const { return m_Destroyed; }

    // Deferred to the end of the frame (or `delay` scaled seconds later). Destroying a scene object takes its
    // children with it; destroying a component removes it from its object. A Transform cannot be destroyed.
    static void Destroy(Object* obj, float delay = 0.0f);
    static void DestroyImmediate(Object* obj);
    // Moves the root object (or the root of a component's object) into the scene that survives scene loads.
    static void DontDestroyOnLoad(Object* target);

    // Deep copy of a hierarchy through the component factory. The clone is named "<name>(Clone)", placed
    // under `parent` (keeping the original's local values unless worldPositionStays), in the parent's scene
    // or the active scene, and goes through Awake/OnEnable once it is complete.
    static SceneObject* Instantiate(const SceneObject& original, Transform* parent = nullptr,
                                    bool worldPositionStays = false);
    static SceneObject* Instantiate(const SceneObject& original, const Vector3& position,
                                    const Quaternion& rotation, Transform* parent = nullptr);
    // Clones the component's whole object and returns the clone's matching component.
    template <class T>
    static T* Instantiate(const T& original, Transform* parent = nullptr, bool worldPositionStays = false);

    // (Template members are defined in scene_object.h, which every component header brings in.)
    // Searches the loaded scenes (the survivors' scene included), in hierarchy order.
    template <class T>
    static T* FindObjectOfType(bool includeInactive = false);
    template <class T>
    static std::vector<T*> FindObjectsOfType(bool includeInactive = false);

private:
    friend class World;
    friend struct WorldState;
    template <class T>
    friend class Ref;

    std::uint32_t m_Slot = 0xffffffffu;
    std::uint32_t m_Generation = 0;

protected:
    // Lifecycle state bits of a Behaviour, kept next to the vtable pointer so the Update dispatch touches one
    // cache line per behaviour.
    std::uint8_t m_LifeFlags = 0;
    bool m_Destroyed = false;
    bool m_DestroyPending = false;

private:
    int m_InstanceId = 0;
    World* m_World = nullptr;
    std::string m_Name;
};

}  // namespace platform
