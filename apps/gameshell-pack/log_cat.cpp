#include "log_cat.h"

#include "platform/crypto/crypto.h"

namespace {

using platform::crypto::AesCbc;
using platform::crypto::Bytes;
using platform::crypto::PasswordRecord;

constexpr std::size_t kBlock = AesCbc::kBlockSize;
constexpr std::size_t kMinRecord = PasswordRecord::kIvSize + kBlock;

// Does the block open with the logger's clock, "[HH:mm:ss:fff]"? A wrong key passes a one-byte check
// about once in 256 records; the whole stamp makes that negligible.
bool OpensWithClock(const Bytes& plain) {
    static constexpr std::string_view kPattern = "[00:00:00:000]";
    if (plain.size() < kPattern.size()) return false;
    for (std::size_t i = 0; i < kPattern.size(); ++i) {
        const char want = kPattern[i];
        const auto got = static_cast<char>(plain[i]);
        if (want == '0' ? (got < '0' || got > '9') : got != want) return false;
    }
    return true;
}

// Does a record starting at pos open with a log line?
bool OpensLogLine(std::span<const std::uint8_t> data, std::size_t pos, std::string_view password) {
    if (data.size() - pos < kMinRecord) return false;
    const auto iv = data.subspan(pos, PasswordRecord::kIvSize);
    AesCbc cipher(AesCbc::Direction::Decrypt, PasswordRecord::DeriveKey(password, iv), iv, false);
    Bytes plain;
    cipher.Update(data.subspan(pos + PasswordRecord::kIvSize, kBlock), plain);
    return OpensWithClock(plain);
}

// Length of the text before a valid PKCS#7 padding, or npos.
std::size_t UnpaddedLength(const Bytes& plain) {
    if (plain.empty()) return std::string::npos;
    const std::size_t pad = plain.back();
    if (pad < 1 || pad > kBlock || pad > plain.size()) return std::string::npos;
    for (std::size_t i = plain.size() - pad; i < plain.size(); ++i)
        if (plain[i] != pad) return std::string::npos;
    return plain.size() - pad;
}

}  // namespace

LogScan ScanLogRecords(std::span<const std::uint8_t> data, std::string_view password) {
    LogScan scan;
    if (data.empty()) return scan;
    if (data.size() >= kMinRecord && !OpensLogLine(data, 0, password))
        throw LogKeyError("wrong key, or not a log file: the first record does not decrypt to a log line");

    std::size_t pos = 0;
    Bytes plain;
    while (pos < data.size()) {
        const std::size_t left = data.size() - pos;
        std::size_t end = 0;
        if (left >= kMinRecord) {
            const auto iv = data.subspan(pos, PasswordRecord::kIvSize);
            AesCbc cipher(AesCbc::Direction::Decrypt, PasswordRecord::DeriveKey(password, iv), iv, false);
            plain.clear();
            for (std::size_t e = pos + kMinRecord; e <= data.size(); e += kBlock) {
                cipher.Update(data.subspan(e - kBlock, kBlock), plain);
                const auto length = UnpaddedLength(plain);
                if (length == std::string::npos || length < 2 || plain[length - 2] != '\t' ||
                    plain[length - 1] != '\n')
                    continue;
                // A tail too short to be a record cannot confirm the end; it is reported as truncated next.
                if (e == data.size() || data.size() - e < kMinRecord || OpensLogLine(data, e, password)) {
                    end = e;
                    scan.records.emplace_back(reinterpret_cast<const char*>(plain.data()), length);
                    break;
                }
            }
        }
        if (end == 0) {
            scan.truncated = true;
            scan.truncatedOffset = pos;
            scan.truncatedBytes = left;
            break;
        }
        pos = end;
    }
    return scan;
}
