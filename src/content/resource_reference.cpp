/*
 * Keeps one ResourceReference per scene object by looking for an existing one before adding, and
 * exposes its key and target to scripts.
 */
#include "content/resource_reference.h"

#include "platform/core/scene_object.h"
#include "platform/reflect/type_builder.h"

ResourceReference* ResourceReference::Get(platform::Component* component) {
    // A destroyed component may still have a non-null pointer, so both cases are turned away
    // before its scene object is touched.
    if (!component || component->IsDestroyed()) return nullptr;
    platform::SceneObject& object = component->sceneObject();
    if (auto* existing = object.GetComponent<ResourceReference>()) return existing;
    return object.AddComponent<ResourceReference>();
}

void RegisterResourceReferenceTypes() {
    using namespace platform;
    Register<ResourceReference>("ResourceReference")
        .Base<Behaviour>()
        .Doc("The key of the last asset requested for this object, and the object it targets.")
        .Field("key", &ResourceReference::key)
        .Field("target", &ResourceReference::target)
        .StaticMethod("Get", &ResourceReference::Get, {"component"});
}
