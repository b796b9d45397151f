#pragma once
// Extension operations on scene objects: absence checks, child lookup by path, new children and layers.
#include <string>

namespace platform {
class Component;
class Object;
class SceneObject;
}  // namespace platform

class SceneObjectExtention {
public:
    static bool IsNull(platform::Object* o);
    static platform::SceneObject* FindChild(platform::SceneObject* obj, const std::string& name);
    // With an empty or unknown type logs "FindChild<{type}> {object}/{name} type is invalid!".
    static platform::Component* FindChild(platform::SceneObject* obj, const std::string& name,
                                          const std::string& type);
    // A new empty child at the origin of `parent` (unparented without one); layer -1 takes the parent's,
    // 0..31 that layer, anything else leaves the default.
    static platform::SceneObject* AddChild(platform::SceneObject* parent, int layer = -1);
    // A copy of `templ` under `parent`, named exactly like it, reset and activated.
    static platform::SceneObject* AddChild(platform::SceneObject* parent, platform::SceneObject* templ,
                                           int layer = -1);
    static void SetLayer(platform::SceneObject* obj, int layer, bool isWithChild = false);
    // The layer rule of AddChild applied to a new child.
    static void ApplyLayer(platform::SceneObject& child, const platform::SceneObject* parent, int layer);
};
