#pragma once
// Blowfish block cipher (16 rounds, pi-derived initial tables, standard key schedule) with the packet
// chaining of the wire protocol: every block after the first is XORed with the previous block's
// plaintext before it is enciphered. Halves of a block are big-endian words (bytes 0..3 and 4..7).
#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

class Blowfish {
public:
    static constexpr int N = 16;
    static constexpr int KEYBYTES = 8;
    static constexpr int MIN_KEY_SIZE = 4;
    static constexpr int MAX_KEY_SIZE = 56;
    static constexpr int DEFAULT_KEY_SIZE = 16;

    explicit Blowfish(std::span<const std::uint8_t> key);
    // The key is the text's UTF-16 little-endian bytes (the text itself is UTF-8).
    explicit Blowfish(std::string_view key);
    // keySize bytes from the cryptographic random source.
    explicit Blowfish(int keySize);

    const std::vector<std::uint8_t>& key() const { return m_Key; }
    bool isGood() const { return m_IsGood; }

    // In place, chained. length must be a multiple of 8 (std::invalid_argument "Invalid Length");
    // a length of 0 or less does nothing.
    void encipher(std::uint8_t* data, int length) const;
    void decipher(std::uint8_t* data, int startIndex, int length) const;

    // Text forms: UTF-16LE bytes of the text, enciphered, as Base64; and the reverse. Throw
    // std::invalid_argument for a length that is not a multiple of 8 bytes or for text that is not Base64.
    std::string encipher(std::string_view data) const;
    std::string decipher(std::string_view data) const;

    // One block without chaining (the plain cipher).
    void encryptBlock(std::uint32_t& left, std::uint32_t& right) const;
    void decryptBlock(std::uint32_t& left, std::uint32_t& right) const;

private:
    void init();
    std::uint32_t f(std::uint32_t x) const {
        return ((S[0][x >> 24] + S[1][(x >> 16) & 0xFF]) ^ S[2][(x >> 8) & 0xFF]) + S[3][x & 0xFF];
    }

    std::vector<std::uint8_t> m_Key;
    bool m_IsGood = false;
    std::array<std::uint32_t, N + 2> P{};
    std::array<std::array<std::uint32_t, 256>, 4> S{};
};
