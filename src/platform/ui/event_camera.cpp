/*
 * Finds cameras the UI can use: From accepts a behaviour only while it is active, enabled and an
 * EventCamera, and Main returns the first tagged behaviour that passes From.
 */
#include "platform/ui/event_camera.h"

#include "platform/core/behaviour.h"
#include "platform/core/object.h"
#include "platform/core/scene_object.h"

namespace platform {

const EventCamera* EventCamera::From(const Behaviour* behaviour) {
    if (!behaviour || !behaviour->isActiveAndEnabled()) return nullptr;
    return dynamic_cast<const EventCamera*>(behaviour);
}

const EventCamera* EventCamera::Main() {
    for (Behaviour* b : Object::FindObjectsOfType<Behaviour>())
        if (b->sceneObject().CompareTag("MainCamera"))
            if (const EventCamera* c = From(b)) return c;
    return nullptr;
}

}  // namespace platform
