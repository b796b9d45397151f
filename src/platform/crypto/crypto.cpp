/*
 * Wraps OpenSSL's EVP calls so that failures surface as CryptoError and output lands in byte
 * vectors. A password record is made by drawing a random IV, deriving a key from the password and
 * that IV, and streaming the plaintext through AesCbc; decryption cuts the IV off the front and
 * derives the same key again. An AesCbc message runs as Reset, then Update as often as needed,
 * then Final, and the constructor does the first Reset. Hasher rearms itself in Final, so one
 * instance can hash message after message.
 */
#include "platform/crypto/crypto.h"

#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/rand.h>

#include <climits>

namespace platform::crypto {
namespace {

// Adds the oldest entry of OpenSSL's error queue to the message, if there is one. It never
// returns, so callers need no code after it.
[[noreturn]] void Fail(const char* what) {
    std::string message = what;
    if (const unsigned long code = ERR_get_error(); code != 0) {
        char text[256];
        ERR_error_string_n(code, text, sizeof text);
        message += ": ";
        message += text;
    }
    // The queue outlives this call on the thread; a leftover entry would be blamed for the next,
    // unrelated failure.
    ERR_clear_error();
    throw CryptoError(message);
}

// These OpenSSL calls take int lengths. Unchecked, a 3 GiB buffer (3221225472) would typically
// arrive as -1073741824.
int ToInt(std::size_t n, const char* what) {
    if (n > static_cast<std::size_t>(INT_MAX)) throw CryptoError(std::string(what) + ": input too large");
    return static_cast<int>(n);
}

// Whatever is not Sha1 becomes SHA-256 here and in DigestSize, so a new algorithm must be added to
// both.
const EVP_MD* DigestOf(Hasher::Algorithm algorithm) {
    return algorithm == Hasher::Algorithm::Sha1 ? EVP_sha1() : EVP_sha256();
}

}  // namespace

// Defined here because the header only forward-declares the context type.
void CipherCtxFree::operator()(evp_cipher_ctx_st* ctx) const {
    EVP_CIPHER_CTX_free(ctx);
}
void DigestCtxFree::operator()(evp_md_ctx_st* ctx) const {
    EVP_MD_CTX_free(ctx);
}

void RandomBytes(std::span<std::uint8_t> out) {
    if (out.empty()) return;
    // RAND_bytes reports failure as 0 or -1, so the test is against 1 rather than for a nonzero
    // result.
    if (RAND_bytes(out.data(), ToInt(out.size(), "RandomBytes")) != 1) Fail("RandomBytes");
}

Bytes RandomBytes(std::size_t count) {
    Bytes out(count);
    // The vector converts to a span, which picks the overload above instead of recursing.
    RandomBytes(out);
    return out;
}

Hasher::Hasher(Algorithm algorithm) : m_Ctx(EVP_MD_CTX_new()), m_Algorithm(algorithm) {
    if (!m_Ctx) Fail("EVP_MD_CTX_new");
    if (EVP_DigestInit_ex(m_Ctx.get(), DigestOf(m_Algorithm), nullptr) != 1) Fail("EVP_DigestInit_ex");
}

void Hasher::Update(ByteSpan data) {
    if (data.empty()) return;
    if (EVP_DigestUpdate(m_Ctx.get(), data.data(), data.size()) != 1) Fail("EVP_DigestUpdate");
}

Bytes Hasher::Final() {
    Bytes out(DigestSize());
    unsigned int length = 0;
    if (EVP_DigestFinal_ex(m_Ctx.get(), out.data(), &length) != 1) Fail("EVP_DigestFinal_ex");
    out.resize(length);
    // A finalised context takes no more data until it is initialised again.
    if (EVP_DigestInit_ex(m_Ctx.get(), DigestOf(m_Algorithm), nullptr) != 1) Fail("EVP_DigestInit_ex");
    return out;
}

std::size_t Hasher::DigestSize() const {
    return m_Algorithm == Algorithm::Sha1 ? 20 : 32;
}

Sha1Digest Sha1(ByteSpan data) {
    Sha1Digest out{};
    unsigned int length = 0;
    if (EVP_Digest(data.data(), data.size(), out.data(), &length, EVP_sha1(), nullptr) != 1) Fail("SHA-1");
    return out;
}

Sha256Digest Sha256(ByteSpan data) {
    Sha256Digest out{};
    unsigned int length = 0;
    if (EVP_Digest(data.data(), data.size(), out.data(), &length, EVP_sha256(), nullptr) != 1)
        Fail("SHA-256");
    return out;
}

// Fills the whole of out, whatever its length. HMAC-SHA1 yields 20 bytes per PBKDF2 block, so a
// 16-byte key is the first 16 bytes of a single block.
void Pbkdf2HmacSha1(std::string_view password, ByteSpan salt, int iterations, std::span<std::uint8_t> out) {
    if (iterations < 1) throw CryptoError("PBKDF2: iterations must be at least 1");
    if (PKCS5_PBKDF2_HMAC(password.data(), ToInt(password.size(), "PBKDF2"), salt.data(),
                          ToInt(salt.size(), "PBKDF2"), iterations, EVP_sha1(), ToInt(out.size(), "PBKDF2"),
                          out.data()) != 1)
        Fail("PBKDF2");
}

Bytes Pbkdf2HmacSha1(std::string_view password, ByteSpan salt, int iterations, std::size_t length) {
    Bytes out(length);
    Pbkdf2HmacSha1(password, salt, iterations, out);
    return out;
}

AesCbc::AesCbc(Direction direction, ByteSpan key, ByteSpan iv, bool padding)
    : m_Ctx(EVP_CIPHER_CTX_new()), m_Direction(direction), m_Padding(padding) {
    if (!m_Ctx) Fail("EVP_CIPHER_CTX_new");
    Reset(key, iv);
}

void AesCbc::Reset(ByteSpan key, ByteSpan iv) {
    // OpenSSL gets bare pointers for key and IV and reads 16 bytes from each, so shorter spans
    // would be read past their end.
    if (key.size() != kKeySize) throw CryptoError("AES-128-CBC: key must be 16 bytes");
    if (iv.size() != kBlockSize) throw CryptoError("AES-128-CBC: IV must be 16 bytes");
    const int enc = m_Direction == Direction::Encrypt ? 1 : 0;
    if (EVP_CipherInit_ex(m_Ctx.get(), EVP_aes_128_cbc(), nullptr, key.data(), iv.data(), enc) != 1)
        Fail("AES-128-CBC init");
    // Padding is a setting of an initialised context, so this follows the init call.
    EVP_CIPHER_CTX_set_padding(m_Ctx.get(), m_Padding ? 1 : 0);
}

// The cipher holds back incomplete blocks, so output can lag behind input. Encrypting 10 bytes and
// then 10 more appends 0 bytes, then 16, and keeps 4 for Final. The extra block of room covers
// bytes held from earlier calls. The input must not view out, because the resize may move its
// storage.
void AesCbc::Update(ByteSpan in, Bytes& out) {
    if (in.empty()) return;
    const std::size_t base = out.size();
    out.resize(base + in.size() + kBlockSize);
    int written = 0;
    if (EVP_CipherUpdate(m_Ctx.get(), out.data() + base, &written, in.data(), ToInt(in.size(), "AES")) != 1) {
        out.resize(base);
        Fail("AES-128-CBC update");
    }
    out.resize(base + static_cast<std::size_t>(written));
}

// Padded encryption always emits one more block: 4 leftover bytes gain 12 of padding, and none
// left over gives 16 of padding. Padded decryption releases the last block here without its
// padding, 0 to 15 bytes.
void AesCbc::Final(Bytes& out) {
    const std::size_t base = out.size();
    out.resize(base + kBlockSize);
    int written = 0;
    if (EVP_CipherFinal_ex(m_Ctx.get(), out.data() + base, &written) != 1) {
        out.resize(base);
        // The messages below replace OpenSSL's own, so its entry is dropped here instead of
        // through Fail.
        ERR_clear_error();
        if (m_Direction == Direction::Decrypt && m_Padding)
            throw CryptoError("AES-128-CBC: bad padding (wrong key or damaged data)");
        throw CryptoError("AES-128-CBC: input is not a whole number of blocks");
    }
    out.resize(base + static_cast<std::size_t>(written));
}

Bytes Aes128CbcEncrypt(ByteSpan key, ByteSpan iv, ByteSpan plain) {
    AesCbc cipher(AesCbc::Direction::Encrypt, key, iv);
    Bytes out;
    // Padding adds 1 to 16 bytes, so this bound also covers the spare room Update asks for.
    out.reserve(plain.size() + AesCbc::kBlockSize);
    cipher.Update(plain, out);
    cipher.Final(out);
    return out;
}

Bytes Aes128CbcDecrypt(ByteSpan key, ByteSpan iv, ByteSpan cipherText) {
    AesCbc cipher(AesCbc::Direction::Decrypt, key, iv);
    Bytes out;
    out.reserve(cipherText.size());
    cipher.Update(cipherText, out);
    cipher.Final(out);
    return out;
}

// The same password and IV give the same key, so a record needs to carry only its IV.
std::array<std::uint8_t, PasswordRecord::kKeySize> PasswordRecord::DeriveKey(std::string_view password,
                                                                             ByteSpan iv) {
    std::array<std::uint8_t, kKeySize> key{};
    Pbkdf2HmacSha1(password, iv, kIterations, key);
    return key;
}

namespace {
constexpr std::array<std::uint8_t, 16> kZeroBlock{};
}

// AesCbc's constructor demands a key and an IV; Encrypt calls Reset with its own pair before any
// data goes in.
PasswordEncryptor::PasswordEncryptor() : m_Cipher(AesCbc::Direction::Encrypt, kZeroBlock, kZeroBlock) {}

// A 20-byte plaintext appends 48 bytes: 16 of IV and 32 of ciphertext. No length is stored, so a
// caller that appends several records must keep their boundaries itself.
void PasswordEncryptor::Encrypt(ByteSpan plain, std::string_view password, Bytes& out) {
    std::array<std::uint8_t, PasswordRecord::kIvSize> iv{};
    RandomBytes(iv);
    const auto key = PasswordRecord::DeriveKey(password, iv);
    m_Cipher.Reset(key, iv);
    out.reserve(out.size() + iv.size() + plain.size() + AesCbc::kBlockSize);
    // The IV goes in first because the cipher calls append behind it, and PasswordDecrypt expects
    // it at the front.
    out.insert(out.end(), iv.begin(), iv.end());
    m_Cipher.Update(plain, out);
    m_Cipher.Final(out);
}

Bytes PasswordEncrypt(ByteSpan plain, std::string_view password) {
    PasswordEncryptor encryptor;
    Bytes out;
    encryptor.Encrypt(plain, password, out);
    return out;
}

Bytes PasswordDecrypt(ByteSpan data, std::string_view password) {
    // Even an empty plaintext makes a 32-byte record, so 16 bytes or fewer cannot be one.
    if (data.size() <= PasswordRecord::kIvSize)
        throw CryptoError("encrypted data too short: no cipher block after the IV");
    const auto iv = data.first(PasswordRecord::kIvSize);
    const auto key = PasswordRecord::DeriveKey(password, iv);
    return Aes128CbcDecrypt(key, iv, data.subspan(PasswordRecord::kIvSize));
}

std::string ToHex(ByteSpan data) {
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string out;
    out.reserve(data.size() * 2);
    for (const auto b : data) {
        // High nibble first: 0x2f gives '2', then 'f'.
        out += kDigits[b >> 4];
        out += kDigits[b & 0x0f];
    }
    return out;
}

// Reverses ToHex: "2F" gives 2 and 15, so 2 << 4 | 15 = 47. Empty text yields an empty vector, not
// nullopt.
std::optional<Bytes> FromHex(std::string_view hex) {
    if (hex.size() % 2 != 0) return std::nullopt;
    auto nibble = [](char c) -> int {
        if (c >= '0' && c <= '9') return c - '0';
        if (c >= 'a' && c <= 'f') return c - 'a' + 10;
        if (c >= 'A' && c <= 'F') return c - 'A' + 10;
        return -1;
    };
    Bytes out;
    out.reserve(hex.size() / 2);
    for (std::size_t i = 0; i < hex.size(); i += 2) {
        // Reading i + 1 stays in range because odd lengths were turned away above.
        const int hi = nibble(hex[i]), lo = nibble(hex[i + 1]);
        if (hi < 0 || lo < 0) return std::nullopt;
        out.push_back(static_cast<std::uint8_t>(hi << 4 | lo));
    }
    return out;
}

}  // namespace platform::crypto
