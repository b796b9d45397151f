#pragma once
// Value types shared by the HTTP facility and its callers.
#include <chrono>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace platform {

// Numbered like the content system's operation status, so callers can pass it through unchanged.
enum class HttpStatus : int { InProgress = 0, Succeeded = 1, Failed = 2 };

struct HttpHeader {
    std::string name;
    std::string value;
};
using HttpHeaders = std::vector<HttpHeader>;

// Bytes received so far and the expected total (-1 while unknown). For downloads `bytes` counts what
// the file holds, including a resumed prefix, and never decreases within one request.
struct HttpProgress {
    std::int64_t bytes = 0;
    std::int64_t total = -1;

    float Fraction() const {
        if (total <= 0) return 0.0f;
        return bytes >= total ? 1.0f : static_cast<float>(static_cast<double>(bytes) / total);
    }
};

struct HttpSettings {
    std::chrono::milliseconds connectTimeout{15000};
    // A request that receives (or sends) nothing for this long fails.
    std::chrono::milliseconds stallTimeout{30000};
    // Downloads running at once; further ones wait in a queue. Text and byte requests are not capped.
    int maxConcurrentDownloads = 4;
    // The longest a pump spends running completion callbacks; later ones wait for the next pump.
    std::chrono::microseconds pumpBudget{2000};
    // Extra CA bundle (PEM file) trusted for TLS; empty means the system store only.
    std::string caFile;
    std::string userAgent = "gameshell";
};

struct HttpRequestOptions {
    HttpHeaders headers{};
    // Ask every cache on the way for a fresh copy (version files, catalogs).
    bool fresh = false;
};

struct HttpDownloadOptions {
    HttpHeaders headers{};
    bool fresh = false;
    // Continue a partial file when the server still serves the same version of it.
    bool resume = true;
    // Total shown in the progress before the server has answered (for example the size a catalog lists).
    std::int64_t expectedSize = -1;
    // Runs on the transfer thread once the file is complete and closed, before the request is reported
    // as succeeded: work on the finished file (checking, moving) that must not hold up a frame.
    std::function<void()> onFileComplete{};
};

}  // namespace platform
