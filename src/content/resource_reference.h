#pragma once
// Companion of the resource system on a scene object: the key of the last asset requested for it, so a
// load that completes for an older key can be dropped (the last request wins), and the object it targets.
#include <string>

#include "platform/core/behaviour.h"
#include "platform/core/object.h"
#include "platform/core/ref.h"

class ResourceReference : public platform::Behaviour {
public:
    std::string key;
    platform::Ref<platform::Object> target;

    // The ResourceReference on the component's scene object, added when there is none; null for none.
    static ResourceReference* Get(platform::Component* component);
};
