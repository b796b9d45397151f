#pragma once
// One HTTP request of the facility: its state while it runs and its result once it has ended.
#include <atomic>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/async_operation.h"
#include "platform/core/routine.h"
#include "platform/http/http_types.h"

namespace platform {

class HttpClient;

class HttpRequest {
public:
    enum class Kind { Get, Post, Download };
    using Callback = std::function<void(HttpRequest&)>;

    HttpRequest(Kind kind, std::string url)
        : m_Kind(kind), m_Url(std::move(url)), m_Operation(AsyncOperation<>::Create(m_Url)) {}
    HttpRequest(const HttpRequest&) = delete;
    HttpRequest& operator=(const HttpRequest&) = delete;

    Kind GetKind() const { return m_Kind; }
    const std::string& Url() const { return m_Url; }

    bool IsDone() const { return m_Status != HttpStatus::InProgress; }
    HttpStatus Status() const { return m_Status; }
    bool Succeeded() const { return m_Status == HttpStatus::Succeeded; }
    // Why the request failed; empty otherwise.
    const std::string& Error() const { return m_Error; }
    // Status code of the final response; 0 for file:// URLs and when no response arrived.
    long ResponseCode() const { return m_ResponseCode; }
    const HttpHeaders& ResponseHeaders() const { return m_ResponseHeaders; }
    // Value of the last response header of that name (case-insensitive), or empty.
    std::string ResponseHeader(std::string_view name) const;

    // Body of a text or byte request (also kept for error statuses). Empty for downloads.
    std::string_view Text() const { return m_Body; }
    std::span<const std::uint8_t> Bytes() const {
        return {reinterpret_cast<const std::uint8_t*>(m_Body.data()), m_Body.size()};
    }
    std::string TakeText() { return std::move(m_Body); }

    HttpProgress Progress() const { return m_Progress; }

    // Downloads: the target file, its size once done, and whether a partial file was continued
    // (`ResumedFrom` is the size it had then).
    const std::filesystem::path& FilePath() const { return m_FilePath; }
    std::int64_t FileSize() const { return m_FileSize; }
    bool Resumed() const { return m_ResumedFrom > 0; }
    std::int64_t ResumedFrom() const { return m_ResumedFrom; }

    // Runs on the main thread, inside HttpClient::Pump, when the request ends; at once if it already has.
    void OnCompleted(Callback callback);

    // The request as an engine operation: routines await it (`co_await request;`), its progress is the
    // fraction received, it fails with Error(). Releasing it aborts the request.
    const AsyncOperation<>& Operation() const { return m_Operation; }

    // Ends the request as failed ("aborted") at the next pump, where the completion callbacks still run.
    void Abort() { m_AbortRequested = true; }
    bool AbortRequested() const { return m_AbortRequested; }

private:
    friend class HttpClient;

    void Finish(HttpStatus status, std::string error);
    void RunCallbacks();
    // Ends without callbacks: the client is going away.
    void Cancel();
    void SetProgressTotal(std::int64_t total);
    void SetProgressBytes(std::int64_t bytes);

    Kind m_Kind;
    std::string m_Url;
    HttpStatus m_Status = HttpStatus::InProgress;
    std::string m_Error;
    long m_ResponseCode = 0;
    HttpHeaders m_ResponseHeaders;
    std::string m_Body;
    HttpProgress m_Progress;
    std::filesystem::path m_FilePath;
    std::int64_t m_FileSize = 0;
    std::int64_t m_ResumedFrom = 0;
    // Set on the main thread, read by the transfer thread.
    std::atomic<bool> m_AbortRequested{false};
    std::vector<Callback> m_Callbacks;
    AsyncOperation<> m_Operation;
};

// `co_await request;` inside a routine resumes once the request has ended.
inline OperationAwaiter operator co_await(const std::shared_ptr<HttpRequest>& request) {
    return OperationAwaiter{request->Operation()};
}

}  // namespace platform
