#pragma once
// A minimal immediate-mode GUI: labels asked for during a frame are drawn over everything at its end (when a
// renderer is on; otherwise asking costs nothing). Rectangles are in screen pixels from the top-left corner.
#include <string>

#include "platform/math/color.h"
#include "platform/math/rect.h"

namespace platform {

class ImmediateGui {
public:
    static void Label(const Rect& rect, const std::string& text, int fontSize, const Color& color);
    // Labels waiting for the next frame's draw.
    static int pending();
};

}  // namespace platform
