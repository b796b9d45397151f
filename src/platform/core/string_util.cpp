/*
 * Tests text for blankness and trims it without copying: the trimmers return views into the
 * caller's characters, so that storage must outlive the result. The plain functions look at single
 * bytes, while IsBlankUnicode decodes UTF-8 and tests whole code points.
 */
#include "platform/core/string_util.h"

#include <cctype>

namespace platform {

namespace {

bool IsSpace(char c) {
    // std::isspace is undefined for negative values other than EOF, and a char above 0x7F can be
    // negative.
    return std::isspace(static_cast<unsigned char>(c)) != 0;
}

}  // namespace

bool IsBlank(std::string_view text) {
    for (char c : text)
        if (!IsSpace(c)) return false;
    return true;
}

std::string_view TrimWhitespace(std::string_view text) {
    while (!text.empty() && IsSpace(text.front())) text.remove_prefix(1);
    while (!text.empty() && IsSpace(text.back())) text.remove_suffix(1);
    return text;
}

std::string_view TrimLeading(std::string_view text, std::string_view chars) {
    const std::size_t first = text.find_first_not_of(chars);
    return first == std::string_view::npos ? std::string_view() : text.substr(first);
}

std::string_view TrimTrailing(std::string_view text, std::string_view chars) {
    const std::size_t last = text.find_last_not_of(chars);
    // When text holds nothing but chars there is no last character to keep, so the result is
    // empty.
    return last == std::string_view::npos ? std::string_view() : text.substr(0, last + 1);
}

namespace {

// Unicode's White_Space property, a list that has stayed fixed for many versions.
bool IsUnicodeSpace(char32_t c) {
    return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
           (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F ||
           c == 0x3000;
}

}  // namespace

bool IsBlankUnicode(std::string_view text) {
    std::size_t i = 0;
    while (i < text.size()) {
        const auto b0 = static_cast<unsigned char>(text[i]);
        // The lead byte gives the sequence length; 0 marks a byte that cannot start one, such as
        // 0x80.
        std::size_t n = b0 < 0x80           ? 1
                        : (b0 >> 5) == 0x6  ? 2
                        : (b0 >> 4) == 0xE  ? 3
                        : (b0 >> 3) == 0x1E ? 4
                                            : 0;
        if (n == 0 || i + n > text.size()) return false;
        char32_t c = n == 1 ? b0 : n == 2 ? (b0 & 0x1F) : n == 3 ? (b0 & 0x0F) : (b0 & 0x07);
        for (std::size_t k = 1; k < n; ++k) {
            const auto b = static_cast<unsigned char>(text[i + k]);
            if ((b & 0xC0) != 0x80) return false;
            // Each continuation byte adds six bits: E3 80 80 goes 0x3, 0xC0, 0x3000, which is a
            // space.
            c = (c << 6) | (b & 0x3F);
        }
        if (!IsUnicodeSpace(c)) return false;
        i += n;
    }
    return true;
}

}  // namespace platform
