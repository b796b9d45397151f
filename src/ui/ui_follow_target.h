#pragma once
// A UI element that follows a scene object (or a world point) on the screen, or copies a world position.
#include <cstdint>

#include "platform/core/behaviour.h"
#include "platform/core/ref.h"
#include "platform/math/vector2.h"
#include "platform/math/vector3.h"

namespace platform {
class Canvas;
class Transform;
}  // namespace platform

class UIFollowTarget : public platform::Behaviour {
public:
    enum class TargetType : std::int32_t { Scene = 0, UI = 1, ScenePoint = 2 };

    TargetType targetType = TargetType::Scene;
    platform::Ref<platform::Transform> target;
    platform::Vector3 targetPos;
    platform::Vector3 uiRelativeOffset;
    platform::Vector3 targetRelativeOffset;

    UIFollowTarget& operator=(const UIFollowTarget& o);

protected:
    void LateUpdate() override;

private:
    platform::Ref<platform::Canvas> _canvas;
    platform::Vector2 _lastPosition;
};
