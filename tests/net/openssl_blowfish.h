/*
 * Wraps OpenSSL's Blowfish so that tests can compare results with it. The constructor prepares one
 * context for encrypting and one for decrypting with the same key. The ECB methods pass whole
 * blocks through them, and the chain methods add the packet chaining on top, one block at a time.
 * Data is changed in place and failures are thrown as std::runtime_error.
 */
#pragma once
// OpenSSL's Blowfish (legacy provider) as the reference the project's cipher is checked against.
#include <openssl/evp.h>
#include <openssl/provider.h>

#include <cstdint>
#include <stdexcept>
#include <vector>

class OpenSslBlowfish {
public:
    explicit OpenSslBlowfish(const std::vector<std::uint8_t>& key) {
        // Loaded once per process and kept. Loading a provider explicitly stops OpenSSL from
        // loading the default one by itself, so both are requested.
        static OSSL_PROVIDER* legacy = OSSL_PROVIDER_load(nullptr, "legacy");
        static OSSL_PROVIDER* base = OSSL_PROVIDER_load(nullptr, "default");
        if (legacy == nullptr || base == nullptr) throw std::runtime_error("OpenSSL legacy provider missing");
        m_Cipher = EVP_CIPHER_fetch(nullptr, "BF-ECB", nullptr);
        m_Enc = EVP_CIPHER_CTX_new();
        m_Dec = EVP_CIPHER_CTX_new();
        if (m_Cipher == nullptr || m_Enc == nullptr || m_Dec == nullptr)
            throw std::runtime_error("BF-ECB missing");
        Init(m_Enc, key, 1);
        Init(m_Dec, key, 0);
    }
    ~OpenSslBlowfish() {
        EVP_CIPHER_CTX_free(m_Enc);
        EVP_CIPHER_CTX_free(m_Dec);
        EVP_CIPHER_free(m_Cipher);
    }
    // The contexts are owned raw pointers, so a copy would free them twice.
    OpenSslBlowfish(const OpenSslBlowfish&) = delete;
    OpenSslBlowfish& operator=(const OpenSslBlowfish&) = delete;

    // Plain ECB over whole blocks, in place.
    void EcbEncrypt(std::uint8_t* data, int length) { Run(m_Enc, data, length); }
    void EcbDecrypt(std::uint8_t* data, int length) { Run(m_Dec, data, length); }

    // The packet chaining (each block XORed with the previous plaintext block) built on OpenSSL's ECB.
    void ChainEncrypt(std::uint8_t* data, int length) {
        // The first block has no predecessor and is XORed with zeros. With two equal blocks P, P,
        // the second enters the cipher as P ^ P, all zeros. The length must be a multiple of 8.
        std::uint8_t prev[8] = {};
        for (int i = 0; i < length; i += 8) {
            std::uint8_t plain[8];
            for (int k = 0; k < 8; ++k) {
                plain[k] = data[i + k];
                data[i + k] ^= prev[k];
            }
            EcbEncrypt(data + i, 8);
            for (int k = 0; k < 8; ++k) prev[k] = plain[k];
        }
    }
    void ChainDecrypt(std::uint8_t* data, int length) {
        std::uint8_t prev[8] = {};
        for (int i = 0; i < length; i += 8) {
            EcbDecrypt(data + i, 8);
            for (int k = 0; k < 8; ++k) {
                data[i + k] ^= prev[k];
                // data now holds the plaintext, which the next block needs.
                prev[k] = data[i + k];
            }
        }
    }

private:
    void Init(EVP_CIPHER_CTX* ctx, const std::vector<std::uint8_t>& key, int enc) {
        // The order matters: the cipher is chosen first, then the key length, and only then is the
        // key read, since it is read at the length set by then.
        if (EVP_CipherInit_ex(ctx, m_Cipher, nullptr, nullptr, nullptr, enc) != 1 ||
            EVP_CIPHER_CTX_set_key_length(ctx, static_cast<int>(key.size())) != 1 ||
            EVP_CipherInit_ex(ctx, nullptr, nullptr, key.data(), nullptr, enc) != 1)
            throw std::runtime_error("BF-ECB key setup failed");
        // With padding on, decryption would hold back the last block and Run would see too few
        // bytes.
        EVP_CIPHER_CTX_set_padding(ctx, 0);
    }
    static void Run(EVP_CIPHER_CTX* ctx, std::uint8_t* data, int length) {
        int out = 0;
        // A partial block is kept inside the context, so a length of 12 gives only 8 bytes out and
        // is refused.
        if (EVP_CipherUpdate(ctx, data, &out, data, length) != 1 || out != length)
            throw std::runtime_error("BF-ECB failed");
    }

    EVP_CIPHER* m_Cipher = nullptr;
    EVP_CIPHER_CTX* m_Enc = nullptr;
    EVP_CIPHER_CTX* m_Dec = nullptr;
};
