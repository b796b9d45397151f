#pragma once
// Rich-text tags of the text generator: <color=#rrggbb> or #rrggbbaa (and a few names), <b>, <i>,
// <size=n>, with their closing tags. Unknown or malformed tags stay as text.
#include <cstdint>
#include <vector>

#include "platform/math/color.h"

namespace platform {

struct RichChar {
    bool hidden = false;  // part of a tag
    Color32 color;
    bool bold = false;
    bool italic = false;
    int size = 0;  // 0: the text's size
};

class RichText {
public:
    // One entry per code point; `base` is the text's colour.
    static std::vector<RichChar> Parse(const std::vector<std::uint32_t>& cps, Color32 base, bool enabled);
};

}  // namespace platform
