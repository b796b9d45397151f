/*
 * Checks the encrypted script format, in which 16 leading bytes serve both as key salt and as IV
 * and the padded AES-CBC ciphertext follows. Files written by AESEncryption are read back by a
 * second decoder built on OpenSSL alone, so an error made alike in Encrypt and Decrypt would still
 * show. The byte and stream forms are then checked against each other with various buffer sizes,
 * along with stream positions and failures. A last test pins the text form of SHA-1 digests that
 * THash returns.
 */
#include "lua/aes_encryption.h"

#include <gtest/gtest.h>
#include <openssl/evp.h>

#include <sstream>

#include "lua/thash.h"
#include "platform/crypto/crypto.h"

namespace {

using Bytes = std::vector<std::uint8_t>;
constexpr std::string_view kPassword = "5f4916ee92b3752634832c86ab0a13448f5f53f0d86e9f3c6055dbdfa60df466";

Bytes Text(std::string_view s) {
    return Bytes(s.begin(), s.end());
}

// Decrypts the file format with OpenSSL alone, as another reader of these files would.
Bytes IndependentDecrypt(const Bytes& file, std::string_view password) {
    // An expectation in a helper does not stop it, so a file that is too short is reported and the
    // code below still runs.
    EXPECT_GT(file.size(), 16u);
    unsigned char key[16];
    // The first 16 bytes of the file are the salt here and the IV in the cipher set-up below.
    // Iteration count, hash and key length are part of the format: changing one makes existing
    // files unreadable.
    EXPECT_EQ(PKCS5_PBKDF2_HMAC(password.data(), static_cast<int>(password.size()), file.data(), 16, 100,
                                EVP_sha1(), 16, key),
              1);
    EVP_CIPHER_CTX* ctx = EVP_CIPHER_CTX_new();
    EXPECT_EQ(EVP_DecryptInit_ex(ctx, EVP_aes_128_cbc(), nullptr, key, file.data()), 1);
    // The ciphertext is 16 bytes shorter than the file, which leaves the one spare block that
    // OpenSSL may need while decrypting.
    Bytes out(file.size());
    int n = 0, m = 0;
    EXPECT_EQ(EVP_DecryptUpdate(ctx, out.data(), &n, file.data() + 16, static_cast<int>(file.size() - 16)),
              1);
    // The final call checks and removes the padding. Its result is kept until the context is freed
    // and is tested afterwards.
    const int ok = EVP_DecryptFinal_ex(ctx, out.data() + n, &m);
    EVP_CIPHER_CTX_free(ctx);
    EXPECT_EQ(ok, 1);
    out.resize(static_cast<std::size_t>(n + m));
    return out;
}

// Repeatable test data. The shifted term keeps the pattern from repeating every 256 bytes; at i =
// 8 it turns 1048 into 1049, stored as 25.
Bytes Sample(std::size_t n) {
    Bytes b(n);
    for (std::size_t i = 0; i < n; ++i) b[i] = static_cast<std::uint8_t>((i * 131) ^ (i >> 3));
    return b;
}

TEST(AESEncryption, FileFormatIsIvThenCbcCiphertextUnderPbkdf2Key) {
    for (std::size_t n : {0u, 1u, 15u, 16u, 17u, 5000u}) {
        const auto plain = Sample(n);
        const auto file = AESEncryption::Encrypt(plain, kPassword, 64);
        // Padding is added even to full blocks: 15 bytes give a file of 32, 16 bytes give 48, and
        // empty input still gives 32.
        EXPECT_EQ(file.size(), 16 + (n / 16 + 1) * 16) << n;
        EXPECT_EQ(IndependentDecrypt(file, kPassword), plain) << n;
    }
}

TEST(AESEncryption, ByteAndStreamFormsAgreeForEveryBufferSize) {
    const auto plain = Sample(1000);
    // The sizes lie below, on and above the cipher block of 16 and around the input length of
    // 1000, where a chunked loop is likeliest to lose or repeat bytes.
    for (int bufferSize : {1, 7, 16, 999, 1000, 4096}) {
        const auto file = AESEncryption::Encrypt(plain, kPassword, bufferSize);
        EXPECT_EQ(AESEncryption::Decrypt(file, kPassword, bufferSize), plain) << bufferSize;

        std::stringstream in(std::string(plain.begin(), plain.end()));
        in.ignore(500);  // Encrypt starts from position 0 whatever the stream's position
        std::stringstream encrypted;
        AESEncryption::Encrypt(in, encrypted, kPassword, bufferSize);
        const auto streamed = encrypted.str();
        EXPECT_EQ(AESEncryption::Decrypt(Bytes(streamed.begin(), streamed.end()), kPassword, bufferSize),
                  plain)
            << bufferSize;
    }
}

TEST(AESEncryption, StreamDecryptReadsFromCurrentPositionAndRewindsOutput) {
    const auto file = AESEncryption::Encrypt(Text("print('hello')"), kPassword, 16);
    // Decrypt leaves the stream where the caller put it, so a caller can read a header first.
    // Encrypt, in contrast, goes back to the start.
    std::stringstream in("HEADER" + std::string(file.begin(), file.end()));
    in.ignore(6);
    std::stringstream out;
    // The plain text has 14 characters and covers these 5 completely, so none of them is left
    // behind it.
    out << "stale";  // written before; the output is rewound so a reader starts at its beginning
    out.seekp(0);
    AESEncryption::Decrypt(in, out, kPassword, 4);
    EXPECT_EQ(out.tellp(), 0);
    std::string firstLine;
    std::getline(out, firstLine);
    EXPECT_EQ(firstLine, "print('hello')");
}

TEST(AESEncryption, FailuresThrow) {
    // 13 bytes of text fill one padded block, so the file has 32 bytes. The cuts at 16 and 24
    // leave no ciphertext and half a block.
    const auto file = AESEncryption::Encrypt(Text("secret script"), kPassword, 16);
    struct Case {
        const char* name;
        Bytes data;
    } cases[] = {
        {"empty", {}},
        {"IV only", Bytes(file.begin(), file.begin() + 16)},
        {"partial block", Bytes(file.begin(), file.begin() + 24)},
    };
    for (const auto& c : cases) {
        EXPECT_THROW(AESEncryption::Decrypt(c.data, kPassword, 16), platform::crypto::CryptoError) << c.name;
        std::stringstream in(std::string(c.data.begin(), c.data.end())), out;
        EXPECT_THROW(AESEncryption::Decrypt(in, out, kPassword, 16), platform::crypto::CryptoError) << c.name;
    }
    // A wrong password fails on the padding, except by chance (1 in 256 per file) when the garbage happens to
    // end like padding: over eight files at least one must fail and none may give back the plain text.
    int failures = 0;
    for (int i = 0; i < 8; ++i) {
        const auto f = AESEncryption::Encrypt(Text("secret script"), kPassword, 16);
        try {
            EXPECT_NE(AESEncryption::Decrypt(f, "wrong", 16), Text("secret script"));
        } catch (const platform::crypto::CryptoError&) {
            ++failures;
        }
    }
    EXPECT_GT(failures, 0);
    // A buffer size of 0 is a caller's mistake and has its own exception type, apart from
    // CryptoError for bad data.
    EXPECT_THROW(AESEncryption::Encrypt(Text("x"), kPassword, 0), std::invalid_argument);
}

TEST(AESEncryption, CopyStreamCopiesEverythingInSmallReads) {
    std::stringstream in("0123456789"), out;
    // Ten bytes in reads of three end with a read of one, so the copy must write the count
    // actually read and not the buffer size.
    AESEncryption::CopyStream(in, out, 3);
    EXPECT_EQ(out.str(), "0123456789");
}

TEST(THash, Sha1DigestReadAsUtf8Text) {
    // Expected values: the digest bytes decoded as UTF-8 with each maximal invalid sequence replaced by
    // U+FFFD.
    struct Case {
        const char* name;
        std::string_view input;
        const char* expectedHex;
    } cases[] = {
        {"abc", "abc", "efbfbdefbfbd3e364706efbfbd6aefbfbd3e25717850efbfbd6cefbfbdefbfbdd89d"},
        {"empty", "", "efbfbd39efbfbdefbfbd5e6b4b0d3255efbfbdefbfbd6018efbfbdefbfbdefbfbd0709"},
        {"truncated 4-byte lead", "gameshell",
         "efbfbd05efbfbdefbfbdefbfbd0d0c3c53efbfbd3cefbfbdefbfbdefbfbd6c2e704b4573"},
        {"utf-8 input", "日志",
         "4defbfbd08efbfbdefbfbdefbfbdefbfbdefbfbd44efbfbd65efbfbd774b3defbfbdefbfbd7c4708"},
    };
    // The result is compared as hex because it may hold unprintable bytes. U+FFFD appears there as
    // efbfbd: the "abc" row starts with two replaced bytes followed by an untouched 3e.
    for (const auto& c : cases)
        EXPECT_EQ(platform::crypto::ToHex(platform::crypto::AsBytes(THash::SHA1Hash(c.input))), c.expectedHex)
            << c.name;
}

}  // namespace
