#pragma once
// One finger on the screen, as the frame sees it.
#include <cstdint>

#include "platform/math/vector2.h"

namespace platform {

enum class TouchPhase : std::int32_t { Began = 0, Moved = 1, Stationary = 2, Ended = 3, Canceled = 4 };

struct Touch {
    int fingerId = 0;
    Vector2 position;
    Vector2 rawPosition;    // where the finger went down
    Vector2 deltaPosition;  // movement since the previous frame
    float deltaTime = 0.0f;
    int tapCount = 0;
    TouchPhase phase = TouchPhase::Began;
};

}  // namespace platform
