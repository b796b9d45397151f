#pragma once
// Extension operations on transforms: new children (returning their transform or rect transform) and
// destroying every child at once.
namespace platform {
class RectTransform;
class SceneObject;
class Transform;
}  // namespace platform

class TransformExtention {
public:
    static platform::Transform* AddChild(platform::Transform* parent, int layer = -1);
    static platform::Transform* AddChild(platform::Transform* parent, platform::SceneObject* templ,
                                         int layer = -1);
    // The child's rect transform (a rect transform is given to it when it has none).
    static platform::RectTransform* AddRectChild(platform::RectTransform* parent, int layer = -1);
    static platform::RectTransform* AddRectChild(platform::RectTransform* parent,
                                                 platform::SceneObject* templ, int layer = -1);
    static void DestroyAllChild(platform::Transform* self);
};
