#pragma once
#include <string>
#include <string_view>

class THash {
public:
    // The SHA-1 digest of the input's UTF-8 bytes, the 20 digest bytes read as UTF-8 text (not hex): every
    // maximal invalid sequence becomes one U+FFFD. The result is returned UTF-8 encoded.
    static std::string SHA1Hash(std::string_view input);
};
