#pragma once
// Thin RAII wrappers over OpenSSL: random bytes, SHA-1/SHA-256, PBKDF2-HMAC-SHA1, AES-128-CBC with PKCS#7,
// and the password-based record format shared by script files and the log file.
#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

struct evp_cipher_ctx_st;
struct evp_md_ctx_st;

namespace platform::crypto {

struct CipherCtxFree {
    void operator()(evp_cipher_ctx_st* ctx) const;
};
struct DigestCtxFree {
    void operator()(evp_md_ctx_st* ctx) const;
};

using Bytes = std::vector<std::uint8_t>;
using ByteSpan = std::span<const std::uint8_t>;

class CryptoError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

inline ByteSpan AsBytes(std::string_view text) {
    return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

// Cryptographically secure random bytes; throws CryptoError when the source fails.
void RandomBytes(std::span<std::uint8_t> out);
Bytes RandomBytes(std::size_t count);

using Sha1Digest = std::array<std::uint8_t, 20>;
using Sha256Digest = std::array<std::uint8_t, 32>;

// Incremental hash over one EVP digest context.
class Hasher {
public:
    enum class Algorithm { Sha1, Sha256 };
    explicit Hasher(Algorithm algorithm);

    void Update(ByteSpan data);
    void Update(std::string_view text) { Update(AsBytes(text)); }
    // Returns the digest and resets the hasher for a new message.
    Bytes Final();
    std::size_t DigestSize() const;

private:
    std::unique_ptr<evp_md_ctx_st, DigestCtxFree> m_Ctx;
    Algorithm m_Algorithm;
};

Sha1Digest Sha1(ByteSpan data);
Sha256Digest Sha256(ByteSpan data);

// PBKDF2 with HMAC-SHA1 (RFC 2898) over the password's bytes.
void Pbkdf2HmacSha1(std::string_view password, ByteSpan salt, int iterations, std::span<std::uint8_t> out);
Bytes Pbkdf2HmacSha1(std::string_view password, ByteSpan salt, int iterations, std::size_t length);

// AES-128-CBC as a streaming transform. With padding on (the default) encryption appends a PKCS#7 block at
// Final and decryption checks and strips it (CryptoError when invalid); with padding off input must come in
// whole blocks, which lets a reader decrypt block by block.
class AesCbc {
public:
    enum class Direction { Encrypt, Decrypt };
    static constexpr std::size_t kKeySize = 16;
    static constexpr std::size_t kBlockSize = 16;

    AesCbc(Direction direction, ByteSpan key, ByteSpan iv, bool padding = true);

    // Starts a new message with the same direction and padding mode.
    void Reset(ByteSpan key, ByteSpan iv);
    // Appends the transformed bytes to out.
    void Update(ByteSpan in, Bytes& out);
    void Final(Bytes& out);

private:
    std::unique_ptr<evp_cipher_ctx_st, CipherCtxFree> m_Ctx;
    Direction m_Direction;
    bool m_Padding;
};

Bytes Aes128CbcEncrypt(ByteSpan key, ByteSpan iv, ByteSpan plain);
Bytes Aes128CbcDecrypt(ByteSpan key, ByteSpan iv, ByteSpan cipher);

// Password-based record: a 16-byte random IV, then AES-128-CBC/PKCS#7 ciphertext under the key derived with
// PBKDF2-HMAC-SHA1 from the password, salted with the IV, 100 iterations.
struct PasswordRecord {
    static constexpr std::size_t kIvSize = 16;
    static constexpr std::size_t kKeySize = 16;
    static constexpr int kIterations = 100;

    static std::array<std::uint8_t, kKeySize> DeriveKey(std::string_view password, ByteSpan iv);
};

// Encrypts records one after another, reusing its cipher context and output buffer.
class PasswordEncryptor {
public:
    PasswordEncryptor();
    // Appends IV + ciphertext of plain to out.
    void Encrypt(ByteSpan plain, std::string_view password, Bytes& out);

private:
    AesCbc m_Cipher;
};

Bytes PasswordEncrypt(ByteSpan plain, std::string_view password);
// Throws CryptoError when data is no longer than an IV, or the padding is invalid (wrong password, damage).
Bytes PasswordDecrypt(ByteSpan data, std::string_view password);

std::string ToHex(ByteSpan data);
// Accepts upper and lower case; nullopt for odd length or a non-hex character.
std::optional<Bytes> FromHex(std::string_view hex);

}  // namespace platform::crypto
