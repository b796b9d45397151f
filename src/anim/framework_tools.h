#pragma once
// Two helpers the scripts use: an object from a template placed at its parent's origin, and a one-pass
// animation with a completion action.
#include <string>

#include "lua/lua_delegates.h"

namespace platform {
class Component;
class SceneObject;
class Transform;
}  // namespace platform

class FrameworkTools {
public:
    static platform::SceneObject* CreateObject(platform::SceneObject* templ, platform::Transform* parent);
    // `asc` is a skeleton component (world-space or UI); `complated` receives the animation's name at its
    // completion and again when the entry ends.
    static void PlaySpine(platform::Component* asc, const std::string& animatioName,
                          LuaDelegateSpinePlayComplated complated);
};
