/*
 * Checks the hashing, key derivation, AES-CBC, random and hex functions against published vectors
 * and against each other. Expected bytes are written as hex text, so most comparisons pass through
 * ToHex or the Hex helper. The password record test rebuilds the record from the lower-level
 * functions, which ties the stored format to the key derivation and cipher tested before it.
 */
#include "platform/crypto/crypto.h"

#include <gtest/gtest.h>

namespace {

using namespace platform::crypto;

// For well-formed digits only: FromHex gives no value for bad input, and value() needs one.
Bytes Hex(std::string_view hex) {
    return FromHex(hex).value();
}

TEST(Crypto, DigestsMatchKnownVectors) {
    // The last input is 56 bytes long. With the marker byte and the 8-byte length it needs 65
    // bytes, one more than a 64-byte block, so padding spills into a second block.
    struct Case {
        const char* name;
        std::string_view input;
        const char* sha1;
        const char* sha256;
    } cases[] = {
        {"empty", "", "da39a3ee5e6b4b0d3255bfef95601890afd80709",
         "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
        {"abc", "abc", "a9993e364706816aba3e25717850c26c9cd0d89d",
         "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
        {"two blocks", "abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
         "84983e441c3bd26ebaae4aa1f95129e5e54670f1",
         "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ToHex(Sha1(AsBytes(c.input))), c.sha1) << c.name;
        EXPECT_EQ(ToHex(Sha256(AsBytes(c.input))), c.sha256) << c.name;
        // The incremental hasher fed byte by byte gives the same digest, and is reusable after Final.
        for (auto algorithm : {Hasher::Algorithm::Sha1, Hasher::Algorithm::Sha256}) {
            Hasher hasher(algorithm);
            for (int round = 0; round < 2; ++round) {
                for (char ch : c.input) hasher.Update(std::string_view(&ch, 1));
                EXPECT_EQ(ToHex(hasher.Final()), algorithm == Hasher::Algorithm::Sha1 ? c.sha1 : c.sha256)
                    << c.name << " round " << round;
            }
        }
    }
}

TEST(Crypto, Pbkdf2HmacSha1MatchesRfc6070) {
    // The long row asks for 25 bytes, more than the 20 of one SHA-1 output, so a second derived
    // block is needed and cut short. The nul row gives explicit lengths so that the zero bytes
    // inside the password and salt count as data.
    struct Case {
        const char* name;
        std::string_view password, salt;
        int iterations;
        std::size_t length;
        const char* expected;
    } cases[] = {
        {"c=1", "password", "salt", 1, 20, "0c0420aeb2698345cf5eac70bf2d83c965ad8ee6"},
        {"c=2", "password", "salt", 2, 20, "ea600e44311f192490414fa62d3027f05da0c066"},
        {"c=4096", "password", "salt", 4096, 20, "4b26e5f19ecd8cad1b1bff6b7839d8b12183b633"},
        {"long", "passwordPASSWORDpassword", "saltSALTsaltSALTsaltSALTsaltSALTsalt", 4096, 25,
         "3d2eec4fe41c849b80c8d83662c0e44a8b291a964cf2f07038"},
        {"nul", std::string_view("pass\0word", 9), std::string_view("sa\0lt", 5), 4096, 16,
         "56fa6aa75548099dcc37d7f03425e0c3"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ToHex(Pbkdf2HmacSha1(c.password, AsBytes(c.salt), c.iterations, c.length)), c.expected)
            << c.name;
    // An iteration count of zero is refused with an exception instead of yielding a key.
    EXPECT_THROW(Pbkdf2HmacSha1("p", AsBytes("s"), 0, 16), CryptoError);
}

TEST(Crypto, AesCbcMatchesSp80038aAndPadsWithPkcs7) {
    const auto key = Hex("2b7e151628aed2a6abf7158809cf4f3c");
    const auto iv = Hex("000102030405060708090a0b0c0d0e0f");
    const auto plain = Hex("6bc1bee22e409f96e93d7e117393172aae2d8a571e03ac9c9eb76fac45af8e51");
    const auto cipher = Aes128CbcEncrypt(key, iv, plain);
    ASSERT_EQ(cipher.size(), 48u);  // two blocks and one whole block of padding
    // The published vector covers the two data blocks; the third holds padding and is left out of
    // the comparison.
    EXPECT_EQ(ToHex(ByteSpan(cipher).first(32)),
              "7649abac8119b246cee98e9b12e9197d5086cb9b507219ee95db113a917678b2");
    EXPECT_EQ(Aes128CbcDecrypt(key, iv, cipher), plain);

    // Without padding the same blocks come out, and decrypting block by block gives the plain text.
    AesCbc raw(AesCbc::Direction::Decrypt, key, iv, false);
    Bytes blockwise;
    for (std::size_t i = 0; i < 32; i += 16) raw.Update(ByteSpan(cipher).subspan(i, 16), blockwise);
    raw.Final(blockwise);
    EXPECT_EQ(blockwise, plain);
}

TEST(Crypto, PaddedLengthsRoundTrip) {
    const auto key = Hex("000102030405060708090a0b0c0d0e0f");
    const auto iv = Hex("f0e0d0c0b0a090807060504030201000");
    // Padding adds 1 to 16 bytes, so the cipher length is the next multiple of 16 above the plain
    // length: 15 gives 16, a full 16 gives 32, and 1000 gives 1008.
    struct Case {
        const char* name;
        std::size_t length, cipherLength;
    } cases[] = {{"empty", 0, 16}, {"one", 1, 16}, {"15", 15, 16},
                 {"16", 16, 32},   {"17", 17, 32}, {"1000", 1000, 1008}};
    for (const auto& c : cases) {
        Bytes plain(c.length);
        for (std::size_t i = 0; i < plain.size(); ++i) plain[i] = static_cast<std::uint8_t>(i * 7);
        const auto cipher = Aes128CbcEncrypt(key, iv, plain);
        EXPECT_EQ(cipher.size(), c.cipherLength) << c.name;
        EXPECT_EQ(Aes128CbcDecrypt(key, iv, cipher), plain) << c.name;
    }
}

TEST(Crypto, RejectsBadKeysIvsAndPadding) {
    const Bytes key(16, 1), iv(16, 2);
    EXPECT_THROW(AesCbc(AesCbc::Direction::Encrypt, Bytes(15), iv), CryptoError);
    EXPECT_THROW(AesCbc(AesCbc::Direction::Encrypt, key, Bytes(17)), CryptoError);
    // The text is 15 bytes, so it fills one block with a single byte of padding. Key and IV are
    // fixed, so the damaged block decrypts to the same bytes in each run and the outcome cannot
    // vary by chance.
    auto cipher = Aes128CbcEncrypt(key, iv, AsBytes("some plain text"));
    cipher.back() ^= 0x01;  // breaks the padding of the only block
    EXPECT_THROW(Aes128CbcDecrypt(key, iv, cipher), CryptoError);
    EXPECT_THROW(Aes128CbcDecrypt(key, iv, Bytes(20)), CryptoError);  // not whole blocks
}

TEST(Crypto, PasswordRecordIsIvThenCiphertextUnderTheDerivedKey) {
    const std::string_view password = "0123456789abcdef0123456789abcdef0123456789abcdef0123456789abcdef";
    // Nine bytes of text pad to one block of 16, and the 16-byte IV goes in front, which makes 32.
    const auto record = PasswordEncrypt(AsBytes("hello log"), password);
    ASSERT_EQ(record.size(), 32u);
    const auto iv = ByteSpan(record).first(16);
    // The IV doubles as the salt, with 100 iterations and a 16-byte key. These numbers belong to
    // the record format: changing them in the implementation would make records already written
    // unreadable.
    const auto key = Pbkdf2HmacSha1(password, iv, 100, 16);
    const auto plain = Aes128CbcDecrypt(key, iv, ByteSpan(record).subspan(16));
    EXPECT_EQ(std::string(plain.begin(), plain.end()), "hello log");
    EXPECT_EQ(PasswordDecrypt(record, password), plain);
    // A fresh IV per record: the same text never encrypts the same way twice.
    EXPECT_NE(PasswordEncrypt(AsBytes("hello log"), password), record);
    // An IV with nothing after it is an error, not an empty text, because even an empty text
    // encrypts to one block of padding.
    EXPECT_THROW(PasswordDecrypt(ByteSpan(record).first(16), password), CryptoError);
}

TEST(Crypto, RandomBytesAndHex) {
    EXPECT_NE(RandomBytes(32), RandomBytes(32));
    EXPECT_EQ(RandomBytes(0).size(), 0u);
    // Digits of either case are read, and lower case is written.
    EXPECT_EQ(ToHex(Hex("00ff7Aa5")), "00ff7aa5");
    // An odd number of digits or a character that is not a hex digit gives no value instead of a
    // partial result.
    EXPECT_FALSE(FromHex("abc").has_value());
    EXPECT_FALSE(FromHex("zz").has_value());
    EXPECT_TRUE(FromHex("").has_value());
}

}  // namespace
