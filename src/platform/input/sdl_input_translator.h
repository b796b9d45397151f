#pragma once
// Window events (SDL_Event) into input-queue events: the mouse as finger 0 (buttons 1 and 2 as they are),
// real multi-touch fingers (ids from 10 up), the wheel, keys, and a pinch from ctrl+drag (a second finger
// mirrored around the press point) or ctrl+wheel. Screen points count from the lower-left corner of the
// drawn frame, which the window may show scaled.
#include <cstdint>
#include <map>
#include <vector>

#include "platform/input/input_event.h"
#include "platform/math/vector2.h"

namespace platform {

class SdlInputTranslator {
public:
    // The frame's size in pixels; window coordinates are scaled to it.
    void SetFrameSize(int width, int height);
    // The events one SDL_Event (passed as void* so callers need no SDL header) stands for.
    std::vector<InputEvent> Translate(const void* sdlEvent);
    // Translate, then Enqueue.
    void Feed(const void* sdlEvent);

    static constexpr float kWheelPinchStep = 20.0f;  // finger distance change per ctrl+wheel notch

private:
    Vector2 ToScreen(int windowId, float x, float y) const;
    Vector2 FromNormalized(float x, float y) const;

    int m_Width = 1920;
    int m_Height = 1080;
    bool m_MouseDown = false;
    bool m_Pinching = false;  // ctrl held when the left button went down
    Vector2 m_PinchAnchor;
    std::map<std::int64_t, int> m_Fingers;  // touch finger id -> our finger id
    int m_NextFinger = 10;
};

}  // namespace platform
