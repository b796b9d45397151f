#include "platform/content/content_hash.h"

#include <openssl/evp.h>

#include <cstdio>
#include <memory>
#include <vector>

namespace platform {

namespace {

struct MdCtxFree {
    void operator()(EVP_MD_CTX* ctx) const { EVP_MD_CTX_free(ctx); }
};

class Sha256 {
public:
    Sha256() : m_Ctx(EVP_MD_CTX_new()) {
        m_Ok = m_Ctx && EVP_DigestInit_ex(m_Ctx.get(), EVP_sha256(), nullptr) == 1;
    }
    void Update(const void* data, std::size_t n) {
        if (m_Ok && n > 0) m_Ok = EVP_DigestUpdate(m_Ctx.get(), data, n) == 1;
    }
    std::optional<std::string> FinalHex() {
        unsigned char md[EVP_MAX_MD_SIZE];
        unsigned int len = 0;
        if (!m_Ok || EVP_DigestFinal_ex(m_Ctx.get(), md, &len) != 1) return std::nullopt;
        static const char kHex[] = "0123456789abcdef";
        std::string out(len * 2, '0');
        for (unsigned int i = 0; i < len; ++i) {
            out[2 * i] = kHex[md[i] >> 4];
            out[2 * i + 1] = kHex[md[i] & 15];
        }
        return out;
    }

private:
    std::unique_ptr<EVP_MD_CTX, MdCtxFree> m_Ctx;
    bool m_Ok = false;
};

}  // namespace

std::string Sha256Hex(std::span<const std::uint8_t> data) {
    Sha256 h;
    h.Update(data.data(), data.size());
    return h.FinalHex().value_or(std::string());
}

std::string Sha256Hex(std::string_view text) {
    Sha256 h;
    h.Update(text.data(), text.size());
    return h.FinalHex().value_or(std::string());
}

std::optional<std::string> Sha256FileHex(const std::filesystem::path& file, std::uint64_t* size) {
    std::unique_ptr<std::FILE, int (*)(std::FILE*)> f(std::fopen(file.c_str(), "rb"), &std::fclose);
    if (!f) return std::nullopt;
    Sha256 h;
    std::vector<unsigned char> buf(1 << 20);
    std::uint64_t total = 0;
    for (;;) {
        std::size_t n = std::fread(buf.data(), 1, buf.size(), f.get());
        h.Update(buf.data(), n);
        total += n;
        if (n < buf.size()) {
            if (std::ferror(f.get())) return std::nullopt;
            break;
        }
    }
    if (size) *size = total;
    return h.FinalHex();
}

}  // namespace platform
