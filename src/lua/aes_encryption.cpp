/*
 * Encrypts and decrypts byte arrays and streams with AES in CBC mode under a key derived from a
 * password. The encrypted form is the IV followed by the cipher blocks. The IV also goes into the
 * key derivation, so decryption has to read it before it can build the cipher. Each encryption
 * draws a new random IV, so equal input and password give different output. The buffer size sets
 * only how much is handed to the cipher at a time.
 */
#include "lua/aes_encryption.h"

#include <algorithm>
#include <array>
#include <iostream>
#include <stdexcept>
#include <string>

#include "platform/crypto/crypto.h"

namespace {

using platform::crypto::AesCbc;
using platform::crypto::Bytes;
using platform::crypto::CryptoError;
using platform::crypto::PasswordRecord;

// These values are declared in both classes; the build stops if they drift apart, since the code
// here sizes and slices the IV by its own constant.
static_assert(AESEncryption::ivSize == PasswordRecord::kIvSize);
static_assert(AESEncryption::keySize == PasswordRecord::kKeySize);
static_assert(AESEncryption::pwIterations == PasswordRecord::kIterations);

std::size_t CheckedBufferSize(int bufferSize) {
    // A zero-sized buffer would end the copy at once and silently drop the whole input.
    if (bufferSize < 1) throw std::invalid_argument("AESEncryption: bufferSize must be at least 1");
    // Negative sizes are already refused; this cast would turn them into huge ones.
    return static_cast<std::size_t>(bufferSize);
}

void Write(std::ostream& output, const Bytes& bytes) {
    output.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    if (!output) throw std::runtime_error("AESEncryption: cannot write the output stream");
}

// Reads up to buffer.size() bytes; returns how many arrived (0 at the end).
std::size_t ReadSome(std::istream& input, std::vector<char>& buffer) {
    input.read(buffer.data(), static_cast<std::streamsize>(buffer.size()));
    const auto got = input.gcount();
    // The last read usually comes up short and sets the stream's fail state, yet its bytes count:
    // 10 bytes through a buffer of 4 arrive as 4, 4, 2 and then 0.
    return got > 0 ? static_cast<std::size_t>(got) : 0;
}

// Streams input through the transform into output, one buffer at a time.
void Pump(std::istream& input, std::ostream& output, AesCbc& cipher, std::size_t bufferSize) {
    std::vector<char> buffer(bufferSize);
    Bytes out;
    out.reserve(bufferSize + AesCbc::kBlockSize);
    while (const auto got = ReadSome(input, buffer)) {
        out.clear();
        cipher.Update({reinterpret_cast<const std::uint8_t*>(buffer.data()), got}, out);
        Write(output, out);
    }
    out.clear();
    // Final runs once after the last Update, for empty input too, to release what the cipher still
    // holds.
    cipher.Final(out);
    Write(output, out);
}

void Pump(std::span<const std::uint8_t> input, Bytes& output, AesCbc& cipher, std::size_t bufferSize) {
    // The last piece is cut to what remains. The cipher has to append to output, which already
    // starts with the IV when Encrypt calls this.
    for (std::size_t pos = 0; pos < input.size(); pos += bufferSize)
        cipher.Update(input.subspan(pos, std::min(bufferSize, input.size() - pos)), output);
    cipher.Final(output);
}

}  // namespace

std::vector<std::uint8_t> AESEncryption::Encrypt(std::span<const std::uint8_t> bytes,
                                                 std::string_view password, int bufferSize) {
    const auto chunk = CheckedBufferSize(bufferSize);
    std::array<std::uint8_t, ivSize> iv{};
    platform::crypto::RandomBytes(iv);
    AesCbc cipher(AesCbc::Direction::Encrypt, PasswordRecord::DeriveKey(password, iv), iv);
    Bytes out;
    out.reserve(ivSize + bytes.size() + AesCbc::kBlockSize);
    // The IV goes in front unencrypted, where Decrypt expects it.
    out.assign(iv.begin(), iv.end());
    Pump(bytes, out, cipher, chunk);
    return out;
}

std::vector<std::uint8_t> AESEncryption::Decrypt(std::span<const std::uint8_t> bytes,
                                                 std::string_view password, int bufferSize) {
    const auto chunk = CheckedBufferSize(bufferSize);
    // Input of exactly ivSize bytes is refused as well. The check must come first, because first
    // and subspan require that many bytes to exist.
    if (bytes.size() <= static_cast<std::size_t>(ivSize))
        throw CryptoError("AESEncryption: encrypted data too short: no cipher block after the IV");
    const auto iv = bytes.first(ivSize);
    AesCbc cipher(AesCbc::Direction::Decrypt, PasswordRecord::DeriveKey(password, iv), iv);
    Bytes out;
    out.reserve(bytes.size());
    Pump(bytes.subspan(ivSize), out, cipher, chunk);
    return out;
}

void AESEncryption::Encrypt(std::istream& input, std::ostream& output, std::string_view password,
                            int bufferSize) {
    const auto chunk = CheckedBufferSize(bufferSize);
    // Clears an end-of-file or fail state left by earlier reading, which could make the seek fail;
    // the input is then encrypted from its start, wherever it stood.
    input.clear();
    input.seekg(0);
    if (!input) throw std::runtime_error("AESEncryption: input stream cannot be positioned at 0");
    std::array<std::uint8_t, ivSize> iv{};
    platform::crypto::RandomBytes(iv);
    AesCbc cipher(AesCbc::Direction::Encrypt, PasswordRecord::DeriveKey(password, iv), iv);
    Write(output, Bytes(iv.begin(), iv.end()));
    Pump(input, output, cipher, chunk);
    output.flush();
}

void AESEncryption::Decrypt(std::istream& input, std::ostream& output, std::string_view password,
                            int bufferSize) {
    const auto chunk = CheckedBufferSize(bufferSize);
    std::array<std::uint8_t, ivSize> iv{};
    // Reading begins at the stream's current position; unlike Encrypt, this does not rewind the
    // input.
    input.read(reinterpret_cast<char*>(iv.data()), ivSize);
    if (input.gcount() != ivSize) throw CryptoError("AESEncryption: encrypted data too short: no IV");
    AesCbc cipher(AesCbc::Direction::Decrypt, PasswordRecord::DeriveKey(password, iv), iv);
    std::vector<char> buffer(chunk);
    Bytes out;
    bool any = false;
    while (const auto got = ReadSome(input, buffer)) {
        any = true;
        out.clear();
        cipher.Update({reinterpret_cast<const std::uint8_t*>(buffer.data()), got}, out);
        // Each piece is written before Final has run, so an exception from Final leaves the output
        // partly filled.
        Write(output, out);
    }
    // Tells input that ends right after the IV apart from input with cipher data.
    if (!any) throw CryptoError("AESEncryption: encrypted data too short: no cipher block after the IV");
    out.clear();
    cipher.Final(out);
    Write(output, out);
    output.flush();
    output.seekp(0);
    // A stream that can also be read, such as a stringstream, gets its read position put at the
    // start too; for an output-only stream the cast gives null.
    if (auto* both = dynamic_cast<std::iostream*>(&output)) both->seekg(0);
}

// Copies from the current positions without rewinding or flushing either stream; empty input
// writes nothing.
void AESEncryption::CopyStream(std::istream& input, std::ostream& output, int bufferSize) {
    std::vector<char> buffer(CheckedBufferSize(bufferSize));
    while (const auto got = ReadSome(input, buffer)) {
        output.write(buffer.data(), static_cast<std::streamsize>(got));
        if (!output) throw std::runtime_error("AESEncryption: cannot write the output stream");
    }
}
