#pragma once
// A UI panel that catches clicks everywhere but in two holes (the screen rectangles of target1 and
// target2), so what lies below those holes gets the click. A missing target is a hole that holds no point;
// with neither set every point hits the panel.
#include "platform/core/ref.h"
#include "platform/math/vector2.h"
#include "platform/ui/graphic.h"

namespace platform {
class Camera;
class RectTransform;
}  // namespace platform

class ClickPenetratePanel : public platform::Graphic {
public:
    ClickPenetratePanel() = default;
    ClickPenetratePanel& operator=(const ClickPenetratePanel& o);
    platform::Ref<platform::RectTransform> target1;
    platform::Ref<platform::RectTransform> target2;
    // Whether the screen point hits the panel.
    bool IsRaycastLocationValid(const platform::Vector2& screenPoint,
                                const platform::Camera* eventCamera) const override;
};
