#pragma once
// Test support for the encrypted log: settings in a temporary folder, and a reader of log files written with
// OpenSSL's EVP calls alone, independent of the project's crypto wrapper.
#include <openssl/evp.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "platform/settings/settings.h"
#include "support/temp_dir.h"

namespace logtest {

namespace fs = std::filesystem;

inline const std::string kSecret = "00112233445566778899aabbccddeeff00112233445566778899aabbccddeeff";

using testsupport::TempDir;

// Installs complete build settings with the persistent data folder in dir.
inline std::shared_ptr<platform::Settings> InstallSettings(const fs::path& dataDir,
                                                           const std::string& secret = kSecret) {
    auto s = std::make_shared<platform::Settings>();
    s->Set("SECRET_KEY", secret);
    s->Set("PROJECT_CODE", std::string(32, '1'));
    s->Set("G_UOS_PROJECT_UUID", "123e4567-e89b-12d3-a456-426614174000");
    s->Set("CDN_BASE_URL", "https://cdn.example.com");
    s->Set("REMOTE_BASE_URL", "https://api.example.com/v1");
    s->SetPersistentDataDir(dataDir);
    s->SetAppDataDir(dataDir / "app");
    platform::Settings::SetCurrent(s);
    return s;
}

inline std::vector<std::uint8_t> ReadBytes(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

// Decrypts data[begin, end) as one record; false when the padding is not valid.
inline bool DecryptRecord(const std::vector<std::uint8_t>& data, std::size_t begin, std::size_t end,
                          const std::string& password, std::string& plain) {
    unsigned char key[16];
    PKCS5_PBKDF2_HMAC(password.data(), static_cast<int>(password.size()), data.data() + begin, 16, 100,
                      EVP_sha1(), 16, key);
    EVP_CIPHER_CTX* ctx = EVP_CIPHER_CTX_new();
    EVP_DecryptInit_ex(ctx, EVP_aes_128_cbc(), nullptr, key, data.data() + begin);
    std::string out(end - begin, '\0');
    int n = 0, m = 0;
    bool ok = EVP_DecryptUpdate(ctx, reinterpret_cast<unsigned char*>(out.data()), &n,
                                data.data() + begin + 16, static_cast<int>(end - begin - 16)) == 1;
    ok = ok && EVP_DecryptFinal_ex(ctx, reinterpret_cast<unsigned char*>(out.data()) + n, &m) == 1;
    EVP_CIPHER_CTX_free(ctx);
    if (ok) plain = out.substr(0, static_cast<std::size_t>(n + m));
    return ok;
}

// Splits a log file into records by trying every block-aligned end: a record is complete when it decrypts
// with valid padding to text ending in "\t\n" and the rest of the file is either empty or starts a record
// whose text begins with "[". Returns nullopt-like false when the file does not split that way.
inline bool ReadRecords(const fs::path& file, std::vector<std::string>& records,
                        const std::string& password = kSecret) {
    const auto data = ReadBytes(file);
    records.clear();
    std::size_t pos = 0;
    while (pos < data.size()) {
        bool found = false;
        for (std::size_t end = pos + 32; end <= data.size(); end += 16) {
            std::string plain;
            if (!DecryptRecord(data, pos, end, password, plain)) continue;
            if (plain.size() < 2 || plain.compare(plain.size() - 2, 2, "\t\n") != 0) continue;
            std::string next;
            bool nextOk = end == data.size();
            for (std::size_t e2 = end + 32; !nextOk && e2 <= data.size(); e2 += 16)
                nextOk = DecryptRecord(data, end, e2, password, next) && !next.empty() && next[0] == '[';
            if (!nextOk) continue;
            records.push_back(plain);
            pos = end;
            found = true;
            break;
        }
        if (!found) return false;
    }
    return true;
}

inline std::string ReadAllText(const fs::path& file, const std::string& password = kSecret) {
    std::vector<std::string> records;
    if (!ReadRecords(file, records, password)) return "<unreadable log file>";
    std::string all;
    for (const auto& r : records) all += r;
    return all;
}

}  // namespace logtest
