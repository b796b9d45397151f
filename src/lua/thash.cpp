/*
 * Hashes text with SHA-1 and decodes the raw digest as UTF-8. A replacement is never shorter than
 * the bytes it stands for, so the 20 digest bytes give 20 to 60 bytes of text, which may include
 * NUL.
 */
#include "lua/thash.h"

#include <cstdint>

#include "platform/crypto/crypto.h"

namespace {

constexpr std::string_view kReplacement = "\xEF\xBF\xBD";

// Bounds of the second byte of a sequence led by lead (Unicode, table 3-7); the others are 80..BF.
void SecondByteRange(std::uint8_t lead, std::uint8_t& lo, std::uint8_t& hi) {
    lo = 0x80;
    hi = 0xBF;
    // The narrower bounds shut out overlong forms (E0, F0), surrogates (ED) and values above
    // U+10FFFF (F4).
    if (lead == 0xE0)
        lo = 0xA0;
    else if (lead == 0xED)
        hi = 0x9F;
    else if (lead == 0xF0)
        lo = 0x90;
    else if (lead == 0xF4)
        hi = 0x8F;
}

std::string DecodeLossy(const std::uint8_t* p, std::size_t n) {
    std::string out;
    std::size_t i = 0;
    while (i < n) {
        const std::uint8_t lead = p[i];
        std::size_t length = 0;
        if (lead < 0x80)
            length = 1;
        else if (lead >= 0xC2 && lead <= 0xDF)
            length = 2;
        else if (lead >= 0xE0 && lead <= 0xEF)
            length = 3;
        else if (lead >= 0xF0 && lead <= 0xF4)
            length = 4;
        if (length == 0) {
            out += kReplacement;
            ++i;
            continue;
        }
        std::size_t valid = 1;
        std::uint8_t lo, hi;
        SecondByteRange(lead, lo, hi);
        while (valid < length && i + valid < n) {
            const std::uint8_t b = p[i + valid];
            const bool ok = valid == 1 ? (b >= lo && b <= hi) : (b >= 0x80 && b <= 0xBF);
            // The failing byte is not consumed but examined again as a possible lead: E2 82 41
            // gives one U+FFFD, then "A".
            if (!ok) break;
            ++valid;
        }
        if (valid == length)
            out.append(reinterpret_cast<const char*>(p + i), length);
        else
            out += kReplacement;
        // valid is at least 1 here, so the loop always advances.
        i += valid;
    }
    return out;
}

}  // namespace

std::string THash::SHA1Hash(std::string_view input) {
    const auto digest = platform::crypto::Sha1(platform::crypto::AsBytes(input));
    return DecodeLossy(digest.data(), digest.size());
}
