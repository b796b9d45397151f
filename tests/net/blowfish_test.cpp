/*
 * Checks the cipher class against fixed single-block vectors first, then against an OpenSSL-backed
 * reference on random keys and data, so the chaining is judged only once the plain block step is
 * known to match. Both directions work in place on a byte buffer, which is why the tests keep
 * copies of the plaintext to compare with. Each block is mixed with the plaintext of the block
 * before it, and one test rebuilds that rule by hand from the single-block call. The rest covers
 * key lengths, data lengths and the text overloads, which go through UTF-16LE and Base64.
 */
#include "net/blowfish.h"

#include <gtest/gtest.h>

#include <random>
#include <stdexcept>

#include "openssl_blowfish.h"
#include "support/log_capture.h"

using testsupport::LogCapture;

namespace {

using Bytes = std::vector<std::uint8_t>;

// Reads two digits per byte, so "4EF9" becomes 4E F9. The bound i + 1 < size drops an odd last
// digit instead of reading past the end, and an empty string gives an empty array.
Bytes Hex(const std::string& hex) {
    Bytes out;
    for (std::size_t i = 0; i + 1 < hex.size(); i += 2)
        out.push_back(static_cast<std::uint8_t>(std::stoi(hex.substr(i, 2), nullptr, 16)));
    return out;
}

TEST(Blowfish, StandardEcbVectors) {
    struct Case {
        const char* key;
        const char* plain;
        const char* cipher;
    };
    const Case cases[] = {
        {"0000000000000000", "0000000000000000", "4EF997456198DD78"},
        {"FFFFFFFFFFFFFFFF", "FFFFFFFFFFFFFFFF", "51866FD5B85ECB8A"},
        {"0123456789ABCDEF", "1111111111111111", "61F9C3802281B096"},
        {"FEDCBA9876543210", "0123456789ABCDEF", "0ACEAB0FC6A0A28D"},
        {"7CA110454A1A6E57", "01A1D6D039776742", "59C68245EB05282B"},
    };
    // A new cipher is built for each row because the key is fixed at construction.
    for (const auto& c : cases) {
        Blowfish bf(Hex(c.key));
        ASSERT_TRUE(bf.isGood()) << c.key;
        Bytes block = Hex(c.plain);
        bf.encipher(block.data(), 8);  // a single block is not chained
        EXPECT_EQ(block, Hex(c.cipher)) << c.key;
        // The deciphering call takes an offset before the length, unlike encipher, which starts at
        // the pointer it is given.
        bf.decipher(block.data(), 0, 8);
        EXPECT_EQ(block, Hex(c.plain)) << c.key;
    }
}

TEST(Blowfish, AgreesWithOpenSslOnRandomKeysThroughTheChaining) {
    // The fixed seed makes a failing round repeat with the same key and data on every run.
    std::mt19937 rng(12345);
    for (int round = 0; round < 200; ++round) {
        Bytes key(4 + rng() % 53);  // 4..56 bytes
        for (auto& b : key) b = static_cast<std::uint8_t>(rng());
        // The size is a whole number of blocks, from 8 to 320 bytes, because other lengths throw.
        // Sizes above 8 bring the chaining into play.
        Bytes data(8 * (1 + rng() % 40));
        for (auto& b : data) b = static_cast<std::uint8_t>(rng());

        Blowfish ours(key);
        ASSERT_TRUE(ours.isGood());
        OpenSslBlowfish ref(key);
        // Both implementations overwrite their input, so each gets its own copy and data stays as
        // the reference for the round trip.
        Bytes a = data, b = data;
        ours.encipher(a.data(), static_cast<int>(a.size()));
        ref.ChainEncrypt(b.data(), static_cast<int>(b.size()));
        ASSERT_EQ(a, b) << "round " << round << " key " << key.size() << " bytes";
        ours.decipher(a.data(), 0, static_cast<int>(a.size()));
        ASSERT_EQ(a, data) << "round " << round;

        // Decipher from an offset inside a larger array touches only that range.
        Bytes framed(3 + b.size() + 5, 0xEE);
        // b still holds the reference ciphertext, while a has already been deciphered. The offset
        // of 3 is not a multiple of 8, so blocks must be counted from the offset and not from the
        // start of the array.
        std::copy(b.begin(), b.end(), framed.begin() + 3);
        ours.decipher(framed.data(), 3, static_cast<int>(b.size()));
        ASSERT_TRUE(std::equal(data.begin(), data.end(), framed.begin() + 3));
        // Index 2 is the byte just before the range, and back() is the last of the five filler
        // bytes after it. Both must keep their fill value.
        ASSERT_EQ(framed[2], 0xEE);
        ASSERT_EQ(framed.back(), 0xEE);
    }
}

TEST(Blowfish, ChainingIsDeterministicAndCarriesPlaintextForward) {
    Blowfish bf(Hex("0123456789ABCDEF0123456789ABCDEF"));
    const Bytes plain = Hex("00112233445566778899AABBCCDDEEFF0123456789ABCDEF");
    Bytes a = plain, b = plain;
    bf.encipher(a.data(), 24);
    bf.encipher(b.data(), 24);
    EXPECT_EQ(a, b);  // no random IV

    // Block i is enciphered as plain[i] XOR plain[i - 1], with the plain cipher checked on the standard
    // vectors.
    auto word = [](const Bytes& v, std::size_t at) {
        // Builds a big-endian word, so bytes 00 11 22 33 give 0x00112233. Each byte is widened to
        // 32 unsigned bits before the shift, because a promoted signed int could overflow when
        // shifted by 24.
        return std::uint32_t{v[at]} << 24 | std::uint32_t{v[at + 1]} << 16 | std::uint32_t{v[at + 2]} << 8 |
               std::uint32_t{v[at + 3]};
    };
    for (std::size_t block = 0; block < 3; ++block) {
        SCOPED_TRACE("block " + std::to_string(block));
        const std::size_t at = block * 8;
        // The left half is the first four bytes of the block and the right half the last four.
        std::uint32_t l = word(plain, at), r = word(plain, at + 4);
        // The first block has no predecessor and goes in unmixed, which also keeps at - 8 from
        // wrapping below zero.
        if (block > 0) {
            // For block 1 this gives 0x8899AABB ^ 0x00112233 = 0x88888888, and the right half
            // comes to 0x88888888 as well.
            l ^= word(plain, at - 8);
            r ^= word(plain, at - 4);
        }
        // Both halves are passed by reference and replaced by the enciphered block.
        bf.encryptBlock(l, r);
        EXPECT_EQ(word(a, at), l);
        EXPECT_EQ(word(a, at + 4), r);
    }

    // So a change in the first block reaches the second and stops there; chaining on the ciphertext would
    // carry it on to the third.
    Bytes c = plain;
    // Flips the lowest bit of the first plaintext byte, 0x00 to 0x01.
    c[0] ^= 1;
    bf.encipher(c.data(), 24);
    EXPECT_NE(Bytes(a.begin(), a.begin() + 8), Bytes(c.begin(), c.begin() + 8));
    EXPECT_NE(Bytes(a.begin() + 8, a.begin() + 16), Bytes(c.begin() + 8, c.begin() + 16));
    // The third block depends on plaintext blocks 2 and 3 alone, and neither was changed.
    EXPECT_EQ(Bytes(a.begin() + 16, a.end()), Bytes(c.begin() + 16, c.end()));
    // Deciphering gives back the altered plaintext, so the same bit has to be flipped again before
    // comparing with plain.
    bf.decipher(c.data(), 0, 24);
    c[0] ^= 1;
    EXPECT_EQ(c, plain);
}

TEST(Blowfish, KeyLengthsOutsideFourToFiftySixAreRefused) {
    struct Case {
        int size;
        bool good;
    };
    // The rows sit on both sides of each limit, plus the empty key.
    const Case cases[] = {{3, false}, {4, true}, {56, true}, {57, false}, {0, false}};
    for (const auto& c : cases) {
        // The capture has to exist before the cipher is built, since the error is logged during
        // construction.
        LogCapture log;
        Blowfish bf(Bytes(static_cast<std::size_t>(c.size), 7));
        EXPECT_EQ(bf.isGood(), c.good) << c.size;
        // The log line is required for a refused key and must be absent for an accepted one. A bad
        // length is reported through isGood() and the log, not by an exception.
        EXPECT_EQ(log.HasPrefix(platform::LogType::Error,
                                "Blowfish::init: invalid length " + std::to_string(c.size)),
                  !c.good)
            << c.size;
    }
    // Passing a size instead of bytes generates a key of that length.
    Blowfish random(Blowfish::DEFAULT_KEY_SIZE);
    EXPECT_TRUE(random.isGood());
    EXPECT_EQ(random.key().size(), 16u);
    // Two objects built from the same size must not share a key, which rules out a constant
    // default.
    EXPECT_NE(random.key(), Blowfish(Blowfish::DEFAULT_KEY_SIZE).key());
}

TEST(Blowfish, LengthsThatAreNotWholeBlocksRaiseInvalidLength) {
    Blowfish bf(Hex("0011223344556677"));
    Bytes data(16, 1);
    for (int len : {1, 7, 9, 15}) {
        // The try block is needed to check the message text, which EXPECT_THROW does not look at.
        // ADD_FAILURE catches the case where nothing is thrown.
        try {
            bf.encipher(data.data(), len);
            ADD_FAILURE() << "encipher " << len;
        } catch (const std::invalid_argument& e) {
            EXPECT_STREQ(e.what(), "Invalid Length");
        }
        EXPECT_THROW(bf.decipher(data.data(), 0, len), std::invalid_argument) << len;
    }
    // Zero and negative multiples of 8 pass the length check, and with no block to process they
    // leave the data as it was.
    bf.encipher(data.data(), 0);
    bf.decipher(data.data(), 0, -8);
    EXPECT_EQ(data, Bytes(16, 1));
}

TEST(Blowfish, TextForms) {
    // The text key is its UTF-16LE bytes.
    Blowfish bf(std::string_view("k\xC3\xA9y!"));
    // Four characters give eight bytes, which is within the accepted key lengths. The two UTF-8
    // bytes C3 A9 are one character, U+00E9, stored low byte first as E9 00.
    EXPECT_EQ(bf.key(), (Bytes{'k', 0, 0xE9, 0, 'y', 0, '!', 0}));
    ASSERT_TRUE(bf.isGood());

    const std::string text = "abcd\xE4\xBD\xA0\xE5\xA5\xBD!?";  // 8 UTF-16 units = 16 bytes
    const std::string b64 = bf.encipher(std::string_view(text));
    EXPECT_EQ(bf.decipher(std::string_view(b64)), text);

    // Same as the byte form over the UTF-16LE bytes, in Base64.
    Bytes utf16 = {'a', 0, 'b', 0, 'c', 0, 'd', 0, 0x60, 0x4F, 0x7D, 0x59, '!', 0, '?', 0};
    bf.encipher(utf16.data(), 16);
    // Sixteen bytes encode to 24 Base64 characters. EVP_EncodeBlock also writes a 0 after them,
    // which lands on the string's own terminator.
    std::string expected(24, '\0');
    EVP_EncodeBlock(reinterpret_cast<unsigned char*>(expected.data()), utf16.data(), 16);
    EXPECT_EQ(b64, expected);

    EXPECT_THROW(bf.encipher(std::string_view("abc")), std::invalid_argument);  // 6 bytes
    EXPECT_THROW(bf.decipher(std::string_view("not base64!")), std::invalid_argument);
}

}  // namespace
