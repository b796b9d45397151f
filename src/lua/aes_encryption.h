#pragma once
// Password-based AES of the script files and the log file: a 16-byte random IV, then AES-128-CBC ciphertext
// with PKCS#7 padding under a key derived with PBKDF2-HMAC-SHA1 from the password, salted with the IV.
#include <cstdint>
#include <istream>
#include <ostream>
#include <span>
#include <string_view>
#include <vector>

class AESEncryption {
public:
    static constexpr int ivSize = 16;
    static constexpr int keySize = 16;
    static constexpr int pwIterations = 100;

    // bufferSize is the copy buffer of the transform (at least 1). Decryption failures (data of 16 bytes or
    // fewer, wrong password, damage) throw platform::crypto::CryptoError.
    static std::vector<std::uint8_t> Encrypt(std::span<const std::uint8_t> bytes, std::string_view password,
                                             int bufferSize);
    static std::vector<std::uint8_t> Decrypt(std::span<const std::uint8_t> bytes, std::string_view password,
                                             int bufferSize);

    // Encrypts the whole input (from position 0) into the output.
    static void Encrypt(std::istream& input, std::ostream& output, std::string_view password, int bufferSize);
    // Decrypts from the input's current position; afterwards the output is positioned at 0 again.
    static void Decrypt(std::istream& input, std::ostream& output, std::string_view password, int bufferSize);

    // Copies read by read until a read returns nothing.
    static void CopyStream(std::istream& input, std::ostream& output, int bufferSize);
};
