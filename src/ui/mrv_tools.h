#pragma once
// Activation operations: compatibility mode also activates the direct children when none of them is active.
namespace platform {
class Behaviour;
class SceneObject;
class Transform;
}  // namespace platform

class MRVTools {
public:
    static void Activate(platform::Transform* t, bool compatibilityMode = false);
    static void Deactivate(platform::Transform* t);
    static void SetActive(platform::SceneObject* go, bool state, bool compatibilityMode = true);
    static void SetActiveSelf(platform::SceneObject* go, bool state);
    static bool IsActive(platform::Behaviour* mb);
    static bool GetActive(platform::Behaviour* mb);
    static bool GetActive(platform::SceneObject* go);
};
