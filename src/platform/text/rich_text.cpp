/*
 * Walks the code points once and gives each an entry of colour, bold, italic and size. The open
 * tags are the state of that walk: counters for bold and italic, stacks for colour and size. An
 * accepted tag changes the state and its own characters are only marked hidden, while the others
 * copy the state as it is at their position.
 */
#include "platform/text/rich_text.h"

#include <string>

namespace platform {
namespace {

// Names match in lower case only, hex digits in either case. `out` is written only on success.
bool ParseColor(const std::string& v, Color32& out) {
    static const struct {
        const char* name;
        Color32 c;
    } names[] = {{"red", {255, 0, 0, 255}},      {"green", {0, 128, 0, 255}},
                 {"blue", {0, 0, 255, 255}},     {"white", {255, 255, 255, 255}},
                 {"black", {0, 0, 0, 255}},      {"yellow", {255, 255, 0, 255}},
                 {"orange", {255, 165, 0, 255}}, {"grey", {128, 128, 128, 255}}};
    for (const auto& n : names)
        if (v == n.name) return out = n.c, true;
    if (v.empty() || v[0] != '#') return false;
    const std::string hex = v.substr(1);
    // Seven digits (a link wrapped with a short alpha) read as eight with the last digit doubled.
    if (hex.size() != 6 && hex.size() != 8 && hex.size() != 7) return false;
    auto nib = [](char c) -> int {
        if (c >= '0' && c <= '9') return c - '0';
        if (c >= 'a' && c <= 'f') return c - 'a' + 10;
        if (c >= 'A' && c <= 'F') return c - 'A' + 10;
        return -1;
    };
    int d[8];
    for (std::size_t i = 0; i < hex.size(); ++i)
        if ((d[i] = nib(hex[i])) < 0) return false;
    out.r = std::uint8_t(d[0] * 16 + d[1]);
    out.g = std::uint8_t(d[2] * 16 + d[3]);
    out.b = std::uint8_t(d[4] * 16 + d[5]);
    // "#ff00008" has d[6] = 8, so alpha is 8 * 17 = 136, the same as for "#ff000088".
    out.a = hex.size() == 8   ? std::uint8_t(d[6] * 16 + d[7])
            : hex.size() == 7 ? std::uint8_t(d[6] * 17)
                              : 255;
    return true;
}

}  // namespace

std::vector<RichChar> RichText::Parse(const std::vector<std::uint32_t>& cps, Color32 base, bool enabled) {
    std::vector<RichChar> out(cps.size());
    // The bottom entry is never popped, so back() is valid even with surplus closing tags.
    std::vector<Color32> colors{base};
    int bold = 0, italic = 0;
    std::vector<int> sizes{0};
    for (std::size_t i = 0; i < cps.size(); ++i) {
        if (enabled && cps[i] == '<') {
            std::size_t j = i + 1;
            std::string tag;
            // Another '<' ends the scan, so in "<<b>" the first stays text and the second opens
            // the tag.
            while (j < cps.size() && cps[j] != '>' && cps[j] != '<' && cps[j] < 128 && j - i < 24)
                tag += static_cast<char>(cps[j++]);
            if (j < cps.size() && cps[j] == '>') {
                // A surplus </b> or </i> is swallowed, while a surplus </color> or </size> stays
                // as text. The length limit leaves a size three digits at most, which std::stoi
                // can always hold.
                bool known = true;
                Color32 c;
                if (tag == "b")
                    ++bold;
                else if (tag == "/b")
                    bold = bold > 0 ? bold - 1 : 0;
                else if (tag == "i")
                    ++italic;
                else if (tag == "/i")
                    italic = italic > 0 ? italic - 1 : 0;
                else if (tag.rfind("color=", 0) == 0 && ParseColor(tag.substr(6), c))
                    colors.push_back(c);
                else if (tag == "/color" && colors.size() > 1)
                    colors.pop_back();
                else if (tag.rfind("size=", 0) == 0 && tag.size() > 5 &&
                         tag.find_first_not_of("0123456789", 5) == std::string::npos && tag.size() < 9)
                    sizes.push_back(std::stoi(tag.substr(5)));
                else if (tag == "/size" && sizes.size() > 1)
                    sizes.pop_back();
                else
                    known = false;
                if (known) {
                    for (std::size_t k = i; k <= j; ++k) out[k].hidden = true;
                    i = j;
                    continue;
                }
            }
        }
        out[i].color = colors.back();
        out[i].bold = bold > 0;
        out[i].italic = italic > 0;
        out[i].size = sizes.back();
    }
    return out;
}

}  // namespace platform
