#pragma once
// One raw input event. Every source (window, input script, automation port) produces these; the queue
// applies them at the next frame's input step, so all sources go through the same path.
#include <cstdint>

#include "platform/input/key_code.h"
#include "platform/math/vector2.h"

namespace platform {

struct InputEvent {
    enum class Kind : std::int32_t {
        PointerDown,    // finger `id` lands at `position`
        PointerMove,    // finger `id` moves to `position`
        PointerUp,      // finger `id` lifts at `position`
        PointerCancel,  // finger `id` is taken away by the system
        MouseMove,      // the mouse (without a pressed button) moves to `position`
        MouseDown,      // mouse button `id` (1 right, 2 middle; 0 is finger 0)
        MouseUp,
        Wheel,    // `position` is the scroll amount (x, y)
        KeyDown,  // key `id`
        KeyUp,
    };
    Kind kind = Kind::PointerDown;
    int id = 0;
    Vector2 position;

    static InputEvent Pointer(Kind kind, int finger, Vector2 at) { return {kind, finger, at}; }
    static InputEvent Key(bool down, KeyCode key) {
        return {down ? Kind::KeyDown : Kind::KeyUp, static_cast<int>(key), {}};
    }
};

}  // namespace platform
