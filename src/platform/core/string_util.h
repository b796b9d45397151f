#pragma once
// Blank tests and trimming for text read from files, settings, protocol lines and scripts. "White space" is
// what std::isspace accepts in the C locale: space, \t, \n, \v, \f, \r.
#include <string_view>

namespace platform {

// True when text is empty or holds only white space.
bool IsBlank(std::string_view text);
// True when text is empty or holds only characters of Unicode's White_Space property (U+3000, U+00A0,
// U+2003, ... besides the ASCII ones), read as UTF-8; text that is not valid UTF-8 is not blank.
bool IsBlankUnicode(std::string_view text);
// text without white space at either end.
std::string_view TrimWhitespace(std::string_view text);
// text without any of chars at its start.
std::string_view TrimLeading(std::string_view text, std::string_view chars);
// text without any of chars at its end.
std::string_view TrimTrailing(std::string_view text, std::string_view chars);

}  // namespace platform
