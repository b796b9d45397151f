// Registration of the engine core classes (Object, SceneObject, Component, Behaviour, Transform,
// RectTransform). It sits here rather than at the end of their own .cpp files because the core library
// comes below the registry in the build.
#include <string>
#include <vector>

#include "platform/core/behaviour.h"
#include "platform/core/component.h"
#include "platform/core/object.h"
#include "platform/core/rect_transform.h"
#include "platform/core/scene_object.h"
#include "platform/core/transform.h"
#include "platform/reflect/type_builder.h"

namespace platform {

namespace {

// Turns a type name into its registry entry. A name that is unknown, or whose entry has no
// isInstance test, throws instead of returning null, so the lookups below can keep null and empty
// lists for the case where the type exists but no component matches.
const TypeInfo& ComponentType(const std::string& name) {
    const TypeInfo* t = TypeRegistry::Instance().Find(name);
    if (!t || !t->isInstance) throw ReflectError("'" + name + "' is not a registered component type");
    return *t;
}

// Accepts everything, because the wanted type is known only by name at run time; the callers
// filter the collected components with isInstance afterwards.
bool AnyComponent(const Component*) {
    return true;
}

std::vector<Component*> Matching(std::vector<Component*> all, const TypeInfo& type) {
    std::vector<Component*> out;
    for (Component* c : all)
        if (type.isInstance(c)) out.push_back(c);
    return out;
}

// Lookups by registered type name, derived types included.
Component* GetByName(const SceneObject& go, const std::string& type) {
    // Resolved before the components are looked at, so a wrong name throws even on an object where
    // nothing is collected.
    const TypeInfo& t = ComponentType(type);
    std::vector<Component*> all;
    go.CollectComponents(&AnyComponent, all);
    // The first match in collection order wins. With a base type such as Behaviour that may be a
    // component of a class derived from it.
    for (Component* c : all)
        if (t.isInstance(c)) return c;
    return nullptr;
}

std::vector<Component*> GetAllByName(const SceneObject& go, const std::string& type) {
    std::vector<Component*> all;
    go.CollectComponents(&AnyComponent, all);
    // The name is resolved here, after collecting but before filtering, so an unknown name throws
    // for an empty list too.
    return Matching(std::move(all), ComponentType(type));
}

std::vector<Component*> GetAllInChildrenByName(const SceneObject& go, const std::string& type,
                                               bool inactive) {
    std::vector<Component*> all;
    go.CollectComponentsInChildren(&AnyComponent, inactive, all);
    return Matching(std::move(all), ComponentType(type));
}

Component* GetInChildrenByName(const SceneObject& go, const std::string& type, bool inactive) {
    // Gathers the whole subtree and keeps only the front, so it costs as much as the plural lookup
    // and agrees with its first element. An unknown name throws from the inner call.
    std::vector<Component*> found = GetAllInChildrenByName(go, type, inactive);
    return found.empty() ? nullptr : found.front();
}

Component* GetInParentByName(const SceneObject& go, const std::string& type, bool inactive) {
    const TypeInfo& t = ComponentType(type);
    // Starts at the object itself and climbs until a transform has no parent, so a match on the
    // object wins over one on an ancestor.
    for (Transform* tr = &go.transform(); tr; tr = tr->parent()) {
        const SceneObject& o = tr->sceneObject();
        // Passes over an inactive object but goes on climbing. If the object and its parent are
        // inactive and the grandparent is active, the first two are skipped and the grandparent is
        // searched.
        if (!inactive && !o.activeInHierarchy()) continue;
        std::vector<Component*> all;
        o.CollectComponents(&AnyComponent, all);
        for (Component* c : all)
            if (t.isInstance(c)) return c;
    }
    return nullptr;
}

// The GetComponent family, shared by SceneObject and Component.
template <class T, class Go>
void ComponentLookups(TypeBuilder<T>& b, Go go) {
    // T is the class being registered, and go maps an instance of it to the scene object to
    // search. The lambdas run after this function has returned, so they capture go by value. They
    // return Component pointers, singly or in a vector, which ToValue turns into an object or a
    // list.
    b.Method("GetComponent",
             [go](const T& self, const std::string& type) { return GetByName(go(self), type); }, {"type"})
        .Method("GetComponents",
                [go](const T& self, const std::string& type) { return GetAllByName(go(self), type); },
                {"type"})
        .Method("GetComponentInChildren",
                [go](const T& self, const std::string& type, bool inactive) {
                    return GetInChildrenByName(go(self), type, inactive);
                },
                {"type", {"includeInactive", false}})
        .Method("GetComponentsInChildren",
                [go](const T& self, const std::string& type, bool inactive) {
                    return GetAllInChildrenByName(go(self), type, inactive);
                },
                {"type", {"includeInactive", false}})
        .Method("GetComponentInParent",
                [go](const T& self, const std::string& type, bool inactive) {
                    return GetInParentByName(go(self), type, inactive);
                },
                {"type", {"includeInactive", false}});
}

// The conversion templates have a branch for std::vector but none for std::array, which would
// travel as a boxed struct; as a vector the four corners become a list.
std::vector<Vector3> Corners(const std::array<Vector3, 4>& c) {
    return {c.begin(), c.end()};
}

}  // namespace

// Each class is registered after its base: Object first, then SceneObject and Component, then
// Behaviour and Transform, then RectTransform. ComponentType can find these names only once they
// are registered.
void RegisterCoreTypes() {
    // Default arguments are not part of a C++ function's type, so a function pointer does not
    // carry them; they are given in the parameter lists, as with t at 0 for Destroy. Overload
    // picks one of the functions that share the name Instantiate, whose address alone would be
    // ambiguous. The three entries under that name take a scene object with a parent, a scene
    // object with position and rotation, or a component.
    Register<Object>("Object")
        .Doc("Base of scene objects, components and assets.")
        .Property(
            "name", [](const Object& o) { return o.name(); },
            [](Object& o, const std::string& n) { o.SetName(n); })
        .Method("GetInstanceID", &Object::GetInstanceID)
        .Method("__tostring", [](const Object& o) { return o.name(); })
        .StaticMethod("Destroy", &Object::Destroy, {"obj", {"t", 0.0f}})
        .Doc("Deferred to the end of the frame, or t seconds later.")
        .StaticMethod("DestroyImmediate", &Object::DestroyImmediate, {"obj"})
        .StaticMethod("DontDestroyOnLoad", &Object::DontDestroyOnLoad, {"target"})
        .StaticMethod("Instantiate",
                      Overload<SceneObject*(const SceneObject&, Transform*, bool)>(&Object::Instantiate),
                      {"original", {"parent", nullptr}, {"worldPositionStays", false}})
        .StaticMethod(
            "Instantiate",
            Overload<SceneObject*(const SceneObject&, const Vector3&, const Quaternion&, Transform*)>(
                &Object::Instantiate),
            {"original", "position", "rotation", {"parent", nullptr}})
        .StaticMethod("Instantiate",
                      [](const Component& original, Transform* parent, bool worldPositionStays) {
                          // Names the template argument, because a template has no single address
                          // to register. The original is taken by reference, so a derived
                          // component binds to it as well.
                          return Object::Instantiate<Component>(original, parent, worldPositionStays);
                      },
                      {"original", {"parent", nullptr}, {"worldPositionStays", false}});

    auto sceneObject = Register<SceneObject>("SceneObject");
    // A property given only a getter, such as activeSelf, offers no way to write it; that state is
    // changed by SetActive. AddComponent takes a type name, so the caller needs no C++ type.
    sceneObject.Base<Object>()
        .Doc("An object in a scene: a transform, components, an active flag, a layer and a tag.")
        .Constructor([] { return SceneObject::CreateObject("New Object"); })
        .Constructor([](const std::string& name) { return SceneObject::CreateObject(name); }, {"name"})
        .Property("transform", &SceneObject::transform)
        .Property("rectTransform", &SceneObject::rectTransform)
        .Property("activeSelf", &SceneObject::activeSelf)
        .Property("activeInHierarchy", &SceneObject::activeInHierarchy)
        .Property("layer", &SceneObject::layer, &SceneObject::SetLayer)
        .Property("tag", &SceneObject::tag, &SceneObject::SetTag)
        .Property("componentCount", &SceneObject::componentCount)
        .Property("isDontDestroyOnLoad", &SceneObject::isDontDestroyOnLoad)
        .Method("SetActive", &SceneObject::SetActive, {"value"})
        .Method("CompareTag", &SceneObject::CompareTag, {"tag"})
        .Method("AddComponent",
                [](SceneObject& go, const std::string& type) { return go.AddComponent(type); }, {"type"})
        .Method("GetComponentAt", &SceneObject::GetComponentAt, {"index"})
        .StaticMethod("Find", &SceneObject::Find, {"name"})
        .StaticMethod("CreateObject",
                      [](const std::string& name, Transform* parent, bool rect) {
                          return SceneObject::CreateObject(name, parent, rect);
                      },
                      {"name", {"parent", nullptr}, {"rectTransform", false}});
    // The return type has to be written out: a lambda without it returns by value and would try to
    // copy the scene object.
    ComponentLookups(sceneObject, [](const SceneObject& s) -> const SceneObject& { return s; });

    auto component = Register<Component>("Component");
    // No constructor is registered here, and the classes derived from Component below are marked
    // NoFactory too; components are added by type name through AddComponent of a scene object.
    component.Base<Object>()
        .NoFactory()
        .Doc("Attached to one scene object for its whole life.")
        .Property("sceneObject", &Component::sceneObject)
        .Property("transform", &Component::transform)
        .Property("tag", &Component::tag)
        .Method("CompareTag", &Component::CompareTag, {"tag"});
    // The lookups start from the owning scene object, so a call on one component can find the
    // others beside it, and also the component itself.
    ComponentLookups(component, [](const Component& c) -> const SceneObject& { return c.sceneObject(); });

    // The GetComponent family is not added again here, since it is registered on the base,
    // Component. Only enabled can be written; isActiveAndEnabled has just a getter.
    Register<Behaviour>("Behaviour")
        .Base<Component>()
        .NoFactory()
        .Property("enabled", &Behaviour::enabled, &Behaviour::SetEnabled)
        .Serialized()
        .Property("isActiveAndEnabled", &Behaviour::isActiveAndEnabled)
        .Method("StopAllRoutines", &Behaviour::StopAllRoutines);

    // The setter of parent is a lambda because SetParent takes two arguments; it passes true, so
    // assigning parent keeps the world position, just like SetParent with its second argument left
    // out. Translate and Rotate work relative to the transform itself unless told otherwise.
    // LookAt has two entries, one for a Transform and one for a point, both with Vector3::up() as
    // the default up direction.
    Register<Transform>("Transform")
        .Base<Component>()
        .NoFactory()
        .Doc("Position, rotation and scale relative to the parent, and the hierarchy.")
        .Property("parent", &Transform::parent, [](Transform& t, Transform* p) { t.SetParent(p, true); })
        .Property("root", &Transform::root)
        .Property("childCount", &Transform::childCount)
        .Property("localPosition", &Transform::localPosition, &Transform::SetLocalPosition)
        .Property("localRotation", &Transform::localRotation, &Transform::SetLocalRotation)
        .Property("localScale", &Transform::localScale, &Transform::SetLocalScale)
        .Property("localEulerAngles", &Transform::localEulerAngles, &Transform::SetLocalEulerAngles)
        .Property("position", &Transform::position, &Transform::SetPosition)
        .Property("rotation", &Transform::rotation, &Transform::SetRotation)
        .Property("eulerAngles", &Transform::eulerAngles, &Transform::SetEulerAngles)
        .Property("lossyScale", &Transform::lossyScale)
        .Property("right", &Transform::right)
        .Property("up", &Transform::up)
        .Property("forward", &Transform::forward)
        .Property("localToWorldMatrix", &Transform::localToWorldMatrix)
        .Property("worldToLocalMatrix", &Transform::worldToLocalMatrix)
        .Method("SetParent", &Transform::SetParent, {"parent", {"worldPositionStays", true}})
        .Method("GetChild", &Transform::GetChild, {"index"})
        .Method("Find", &Transform::Find, {"path"})
        .Method("IsChildOf", &Transform::IsChildOf, {"parent"})
        .Method("GetSiblingIndex", &Transform::GetSiblingIndex)
        .Method("SetSiblingIndex", &Transform::SetSiblingIndex, {"index"})
        .Method("SetAsFirstSibling", &Transform::SetAsFirstSibling)
        .Method("SetAsLastSibling", &Transform::SetAsLastSibling)
        .Method("DetachChildren", &Transform::DetachChildren)
        .Method("SetPositionAndRotation", &Transform::SetPositionAndRotation, {"position", "rotation"})
        .Method("TransformPoint", &Transform::TransformPoint, {"position"})
        .Method("InverseTransformPoint", &Transform::InverseTransformPoint, {"position"})
        .Method("TransformDirection", &Transform::TransformDirection, {"direction"})
        .Method("InverseTransformDirection", &Transform::InverseTransformDirection, {"direction"})
        .Method("TransformVector", &Transform::TransformVector, {"vector"})
        .Method("InverseTransformVector", &Transform::InverseTransformVector, {"vector"})
        .Method("Translate", &Transform::Translate, {"translation", {"relativeToSelf", true}})
        .Method("Rotate", &Transform::Rotate, {"eulers", {"relativeToSelf", true}})
        .Method("LookAt", Overload<void(const Transform&, const Vector3&)>(&Transform::LookAt),
                {"target", {"worldUp", Vector3::up()}})
        .Method("LookAt", Overload<void(const Vector3&, const Vector3&)>(&Transform::LookAt),
                {"worldPosition", {"worldUp", Vector3::up()}});

    // The corner methods go through Corners so that they return lists. The numbers of Axis are
    // written out by hand and must agree with the C++ enum, because FromValue casts an enum
    // argument straight from its integer: a 1 becomes whichever enumerator has that value,
    // whatever name is given here.
    Register<RectTransform>("RectTransform")
        .Base<Transform>()
        .NoFactory()
        .Doc("Transform of a UI element: a rectangle placed by anchors inside its parent's rectangle.")
        .Property("anchorMin", &RectTransform::anchorMin, &RectTransform::SetAnchorMin)
        .Property("anchorMax", &RectTransform::anchorMax, &RectTransform::SetAnchorMax)
        .Property("pivot", &RectTransform::pivot, &RectTransform::SetPivot)
        .Property("sizeDelta", &RectTransform::sizeDelta, &RectTransform::SetSizeDelta)
        .Property("anchoredPosition", &RectTransform::anchoredPosition, &RectTransform::SetAnchoredPosition)
        .Property("anchoredPosition3D", &RectTransform::anchoredPosition3D,
                  &RectTransform::SetAnchoredPosition3D)
        .Property("offsetMin", &RectTransform::offsetMin, &RectTransform::SetOffsetMin)
        .Property("offsetMax", &RectTransform::offsetMax, &RectTransform::SetOffsetMax)
        .Property("rect", &RectTransform::rect)
        .Method("SetSizeWithCurrentAnchors", &RectTransform::SetSizeWithCurrentAnchors, {"axis", "size"})
        .Method("GetLocalCorners", [](const RectTransform& r) { return Corners(r.GetLocalCorners()); })
        .Method("GetWorldCorners", [](const RectTransform& r) { return Corners(r.GetWorldCorners()); })
        .Enum<RectTransform::Axis>("Axis", {{"Horizontal", 0}, {"Vertical", 1}});
}

}  // namespace platform
