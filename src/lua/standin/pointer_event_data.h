#pragma once
// Stand-in until the UI event system lands: what a pointer or drag notification tells its listeners.
#include "platform/math/vector2.h"

namespace platform {

class SceneObject;

struct PointerEventData {
    int pointerId = -1;
    Vector2 position;
    Vector2 delta;
    Vector2 pressPosition;
    int clickCount = 0;
    float clickTime = 0.0f;
    bool dragging = false;
};

}  // namespace platform
