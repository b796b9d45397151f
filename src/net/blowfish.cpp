/*
 * Implements the cipher in layers: a key schedule and single-block rounds, chained in-place byte
 * forms built on them, and text forms that wrap those in UTF-16LE and Base64. The constructors
 * fill m_Key and then run init(), which has to succeed before P and S are usable, so callers check
 * isGood() before they encipher. The cipher methods are const and keep their chain in locals, so
 * each call starts a new chain and both sides must cut the data at the same places.
 */
#include "net/blowfish.h"

#include <openssl/evp.h>
#include <openssl/rand.h>

#include <cstring>
#include <stdexcept>

#include "net/blowfish_tables.h"
#include "platform/core/log.h"

namespace {

// The bytes are widened before the shift, because a plain byte promotes to signed int and 0x80 <<
// 24 would not fit. Bytes 12 34 56 78 give 0x12345678.
std::uint32_t LoadBE(const std::uint8_t* p) {
    return (std::uint32_t{p[0]} << 24) | (std::uint32_t{p[1]} << 16) | (std::uint32_t{p[2]} << 8) | p[3];
}

void StoreBE(std::uint8_t* p, std::uint32_t v) {
    p[0] = static_cast<std::uint8_t>(v >> 24);
    p[1] = static_cast<std::uint8_t>(v >> 16);
    p[2] = static_cast<std::uint8_t>(v >> 8);
    p[3] = static_cast<std::uint8_t>(v);
}

// Both callers return early for 0 or less, so only positive lengths arrive here: 16 passes, 12
// throws.
void CheckLength(int length) {
    if (length % 8 != 0) throw std::invalid_argument("Invalid Length");
}

// UTF-8 -> UTF-16LE bytes; malformed sequences become U+FFFD.
std::vector<std::uint8_t> Utf16LE(std::string_view s) {
    std::vector<std::uint8_t> out;
    // Two output bytes per input byte is the upper bound: ASCII turns 1 byte into 2, and a
    // four-byte sequence becomes a surrogate pair of 4.
    out.reserve(s.size() * 2);
    auto put = [&](std::uint32_t u) {
        out.push_back(static_cast<std::uint8_t>(u));
        out.push_back(static_cast<std::uint8_t>(u >> 8));
    };
    for (std::size_t i = 0; i < s.size();) {
        const auto c = static_cast<unsigned char>(s[i]);
        std::uint32_t cp = 0xFFFD;
        std::size_t len = 1;
        if (c < 0x80) {
            cp = c;
        } else if (c >= 0xC2 && c < 0xF5) {
            // The lead byte gives the sequence length. C0 and C1 could only start overlong forms
            // and F5 and up would pass U+10FFFF, so those keep the U+FFFD default and consume one
            // byte.
            const std::size_t need = c < 0xE0 ? 2 : c < 0xF0 ? 3 : 4;
            // Keeps the payload bits of the lead byte: the mask is 0x1F for two bytes, 0x0F for
            // three and 0x07 for four.
            std::uint32_t v = c & (0xFF >> (need + 1));
            std::size_t k = 1;
            for (; k < need && i + k < s.size(); ++k) {
                const auto cc = static_cast<unsigned char>(s[i + k]);
                if ((cc & 0xC0) != 0x80) break;
                v = (v << 6) | (cc & 0x3F);
            }
            if (k == need) {
                const bool overlong = (need == 3 && v < 0x800) || (need == 4 && v < 0x10000);
                const bool surrogate = v >= 0xD800 && v <= 0xDFFF;
                if (!overlong && !surrogate && v <= 0x10FFFF) cp = v;
                len = need;
            } else {
                // Consumes only the bytes that fitted, so the one that broke the sequence is read
                // again as a new start: E2 82 41 gives U+FFFD and then 'A'.
                len = k;
            }
        }
        i += len;
        if (cp >= 0x10000) {
            // U+1F600 leaves 0xF600 here, which splits into D83D and DE00.
            cp -= 0x10000;
            put(0xD800 + (cp >> 10));
            put(0xDC00 + (cp & 0x3FF));
        } else {
            put(cp);
        }
    }
    return out;
}

// UTF-16LE bytes -> UTF-8; unpaired surrogates become U+FFFD.
std::string Utf8(const std::vector<std::uint8_t>& b) {
    std::string out;
    auto put = [&](std::uint32_t cp) {
        if (cp < 0x80) {
            out += static_cast<char>(cp);
        } else if (cp < 0x800) {
            out += static_cast<char>(0xC0 | (cp >> 6));
            out += static_cast<char>(0x80 | (cp & 0x3F));
        } else if (cp < 0x10000) {
            out += static_cast<char>(0xE0 | (cp >> 12));
            out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (cp & 0x3F));
        } else {
            out += static_cast<char>(0xF0 | (cp >> 18));
            out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
            out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (cp & 0x3F));
        }
    };
    // The division drops an odd last byte.
    const std::size_t units = b.size() / 2;
    for (std::size_t i = 0; i < units; ++i) {
        const std::uint32_t u = b[2 * i] | (std::uint32_t{b[2 * i + 1]} << 8);
        if (u >= 0xD800 && u < 0xDC00 && i + 1 < units) {
            const std::uint32_t lo = b[2 * i + 2] | (std::uint32_t{b[2 * i + 3]} << 8);
            if (lo >= 0xDC00 && lo < 0xE000) {
                // Reverses the split in Utf16LE: D83D DE00 gives 0x10000 + 0xF400 + 0x200 =
                // 0x1F600. The extra step of i keeps the low half from being read again as an
                // unpaired unit.
                put(0x10000 + ((u - 0xD800) << 10) + (lo - 0xDC00));
                ++i;
                continue;
            }
        }
        put(u >= 0xD800 && u < 0xE000 ? 0xFFFD : u);
    }
    return out;
}

std::string Base64Encode(const std::vector<std::uint8_t>& data) {
    // Four characters for each started group of three bytes, so 8 bytes need 12. EVP_EncodeBlock
    // also writes a closing 0, which lands on the string's own terminator.
    std::string out(4 * ((data.size() + 2) / 3), '\0');
    const int n = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(out.data()), data.data(),
                                  static_cast<int>(data.size()));
    out.resize(static_cast<std::size_t>(n));
    return out;
}

std::vector<std::uint8_t> Base64Decode(std::string_view text) {
    if (text.size() % 4 != 0) throw std::invalid_argument("Invalid Base64");
    // Sized for the unpadded result, which is what EVP_DecodeBlock writes: 12 characters fill 9
    // bytes, and one '=' then cuts them to 8.
    std::vector<std::uint8_t> out(3 * (text.size() / 4));
    const int n = EVP_DecodeBlock(out.data(), reinterpret_cast<const unsigned char*>(text.data()),
                                  static_cast<int>(text.size()));
    if (n < 0) throw std::invalid_argument("Invalid Base64");
    // EVP_DecodeBlock counts the bytes that the '=' padding stands for; drop them.
    std::size_t pad = 0;
    if (!text.empty() && text.back() == '=') pad = text.size() >= 2 && text[text.size() - 2] == '=' ? 2 : 1;
    out.resize(static_cast<std::size_t>(n) - pad);
    return out;
}

}  // namespace

Blowfish::Blowfish(std::span<const std::uint8_t> key) : m_Key(key.begin(), key.end()) {
    init();
}

Blowfish::Blowfish(std::string_view key) : m_Key(Utf16LE(key)) {
    init();
}

// With a size of 0 or less the key stays empty and init() refuses it. If the random source fails,
// init() is not run at all, so m_IsGood keeps its false.
Blowfish::Blowfish(int keySize) {
    if (keySize > 0) {
        m_Key.resize(static_cast<std::size_t>(keySize));
        if (RAND_bytes(m_Key.data(), keySize) != 1) {
            platform::Log::Error("Blowfish::init: no random key available");
            return;
        }
    }
    init();
}

void Blowfish::init() {
    m_IsGood = false;
    const int n = static_cast<int>(m_Key.size());
    if (n < MIN_KEY_SIZE || n > MAX_KEY_SIZE) {
        platform::Log::Error("Blowfish::init: invalid length " + std::to_string(n));
        return;
    }
    std::memcpy(P.data(), blowfish_tables::kInitP, sizeof blowfish_tables::kInitP);
    for (int b = 0; b < 4; ++b) std::memcpy(S[b].data(), blowfish_tables::kInitS[b], sizeof S[b]);
    // The key is repeated to cover the 18 words of P, 72 bytes in all, so a 16-byte key goes round
    // four and a half times. The length check above also keeps the modulus from being 0.
    std::size_t k = 0;
    for (auto& word : P) {
        std::uint32_t v = 0;
        for (int i = 0; i < 4; ++i) {
            v = (v << 8) | m_Key[k];
            k = (k + 1) % m_Key.size();
        }
        word ^= v;
    }
    // The pair l, r runs on through both loops, and each result replaces table words that the next
    // encryption already uses. P must therefore be finished before S, and the boxes filled in
    // order. That makes 9 + 4 * 128 = 521 encryptions, which is why sharing a scheduled cipher
    // pays.
    std::uint32_t l = 0, r = 0;
    for (int i = 0; i < N + 2; i += 2) {
        encryptBlock(l, r);
        P[i] = l;
        P[i + 1] = r;
    }
    for (auto& box : S) {
        for (int i = 0; i < 256; i += 2) {
            encryptBlock(l, r);
            box[i] = l;
            box[i + 1] = r;
        }
    }
    m_IsGood = true;
}

// Each pass does two rounds with the roles of l and r exchanged, which saves the swap between
// rounds. The crossed assignment at the end puts the halves in their final places along with the
// last two words of P.
void Blowfish::encryptBlock(std::uint32_t& left, std::uint32_t& right) const {
    std::uint32_t l = left, r = right;
    for (int i = 0; i < N; i += 2) {
        l ^= P[i];
        r ^= f(l);
        r ^= P[i + 1];
        l ^= f(r);
    }
    left = r ^ P[N + 1];
    right = l ^ P[N];
}

// The same rounds with P taken backwards, from P[17] down to P[2], and P[0] and P[1] left for the
// end.
void Blowfish::decryptBlock(std::uint32_t& left, std::uint32_t& right) const {
    std::uint32_t l = left, r = right;
    for (int i = N + 1; i > 1; i -= 2) {
        l ^= P[i];
        r ^= f(l);
        r ^= P[i - 1];
        l ^= f(r);
    }
    left = r ^ P[0];
    right = l ^ P[1];
}

void Blowfish::encipher(std::uint8_t* data, int length) const {
    if (length <= 0) return;
    CheckLength(length);
    std::uint32_t prevL = 0, prevR = 0;
    for (int i = 0; i < length; i += 8) {
        std::uint8_t* block = data + i;
        // The plaintext is kept before the block is overwritten, because the next block is chained
        // to it and not to the ciphertext.
        const std::uint32_t plainL = LoadBE(block), plainR = LoadBE(block + 4);
        std::uint32_t l = plainL ^ prevL, r = plainR ^ prevR;
        encryptBlock(l, r);
        StoreBE(block, l);
        StoreBE(block + 4, r);
        prevL = plainL;
        prevR = plainR;
    }
}

void Blowfish::decipher(std::uint8_t* data, int startIndex, int length) const {
    if (length <= 0) return;
    CheckLength(length);
    std::uint32_t prevL = 0, prevR = 0;
    for (int i = 0; i < length; i += 8) {
        std::uint8_t* block = data + startIndex + i;
        std::uint32_t l = LoadBE(block), r = LoadBE(block + 4);
        decryptBlock(l, r);
        // The chain is removed after the block is decrypted, and the recovered plaintext becomes
        // the next link. One wrong block therefore spoils the ones after it in the same call.
        l ^= prevL;
        r ^= prevR;
        StoreBE(block, l);
        StoreBE(block + 4, r);
        prevL = l;
        prevR = r;
    }
}

// The text must come to a multiple of four UTF-16 units: "abcd" is 8 bytes and gives 12 Base64
// characters, while "abc" is 6 bytes and throws.
std::string Blowfish::encipher(std::string_view data) const {
    auto bytes = Utf16LE(data);
    encipher(bytes.data(), static_cast<int>(bytes.size()));
    return Base64Encode(bytes);
}

std::string Blowfish::decipher(std::string_view data) const {
    auto bytes = Base64Decode(data);
    decipher(bytes.data(), 0, static_cast<int>(bytes.size()));
    return Utf8(bytes);
}
