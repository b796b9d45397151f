/*
 * Switches scene objects on and off and reports whether they or their behaviours are active.
 * SetActive turns away null and destroyed objects, then hands the transform to Activate or
 * Deactivate, while SetActiveSelf sets the flag without looking at children. The queries read the
 * state of the whole hierarchy, so an object that is on under an inactive parent counts as
 * inactive.
 */
#include "ui/mrv_tools.h"

#include "platform/core/behaviour.h"
#include "platform/core/scene_object.h"
#include "platform/core/transform.h"
#include "platform/reflect/type_builder.h"

void MRVTools::Activate(platform::Transform* t, bool compatibilityMode) {
    if (!t) return;
    t->sceneObject().SetActive(true);
    if (!compatibilityMode) return;
    // One child whose own flag is set is enough to leave its siblings as they are, so an existing
    // choice among the children survives.
    for (platform::Transform* c : t->children())
        if (c->sceneObject().activeSelf()) return;
    // Each child repeats the test on its own children, so a fully inactive tree opens level by
    // level until a node with an active child is met.
    for (platform::Transform* c : t->children()) Activate(c, true);
}

void MRVTools::Deactivate(platform::Transform* t) {
    if (t) t->sceneObject().SetActive(false);
}

void MRVTools::SetActive(platform::SceneObject* go, bool state, bool compatibilityMode) {
    if (!go || go->IsDestroyed()) return;
    if (state)
        Activate(&go->transform(), compatibilityMode);
    else
        Deactivate(&go->transform());
}

void MRVTools::SetActiveSelf(platform::SceneObject* go, bool state) {
    if (go && !go->IsDestroyed()) go->SetActive(state);
}

bool MRVTools::IsActive(platform::Behaviour* mb) {
    return mb && !mb->IsDestroyed() && mb->enabled() && mb->sceneObject().activeInHierarchy();
}

bool MRVTools::GetActive(platform::Behaviour* mb) {
    return IsActive(mb);
}

bool MRVTools::GetActive(platform::SceneObject* go) {
    return go && !go->IsDestroyed() && go->activeInHierarchy();
}

GS_REGISTRATION {
    using namespace platform;
    Register<MRVTools>("MRVTools")
        .Static()
        .Doc("Activation operations.")
        .StaticMethod("Activate", &MRVTools::Activate, {"t", {"compatibilityMode", false}})
        .StaticMethod("Deactivate", &MRVTools::Deactivate, {"t"})
        .StaticMethod("SetActive", &MRVTools::SetActive, {"go", "state", {"compatibilityMode", true}})
        .StaticMethod("SetActiveSelf", &MRVTools::SetActiveSelf, {"go", "state"})
        .StaticMethod("IsActive", &MRVTools::IsActive, {"mb"})
        .StaticMethod("GetActive", Overload<bool(Behaviour*)>(&MRVTools::GetActive), {"mb"})
        .StaticMethod("GetActive", Overload<bool(SceneObject*)>(&MRVTools::GetActive), {"go"});
}
