/*
 * Runs HTTP and file requests on one transfer thread with libcurl's multi interface and hands the
 * results back to the thread that calls Pump. Enqueue puts a Transfer in m_Inbox; Run takes it,
 * queues or launches it, and Complete turns curl's result into success or failure. Ended transfers
 * go through m_Done to m_Outbox, and Pump moves them to m_Ready, fills in the request and runs its
 * callbacks. m_Mutex guards the hand-over through m_Inbox and m_Outbox, while m_Active, m_Queue
 * and m_Done belong to the transfer thread as long as it runs.
 */
#include "platform/http/http_client.h"

#include <strings.h>
#include <sys/socket.h>

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <mutex>
#include <optional>
#include <system_error>

#include "platform/core/log.h"
#include "platform/core/string_util.h"
#include "platform/core/world.h"
#include "platform/http/download_file.h"

namespace platform {

namespace {

using Clock = std::chrono::steady_clock;

// Large reads mean fewer write calls and wake-ups of the transfer thread per megabyte.
constexpr long kDownloadBufferSize = 512 * 1024;
// A socket that holds a few milliseconds of a fast link keeps it sending while the thread writes to disk.
constexpr int kDownloadSocketBuffer = 4 * 1024 * 1024;

int SetDownloadSocketOptions(void*, curl_socket_t socket, curlsocktype purpose) {
    if (purpose == CURLSOCKTYPE_IPCXN) {
        const int size = kDownloadSocketBuffer;
        ::setsockopt(socket, SOL_SOCKET, SO_RCVBUF, &size, sizeof size);
    }
    return CURL_SOCKOPT_OK;
}

bool StartsWithNoCase(std::string_view text, std::string_view prefix) {
    return text.size() >= prefix.size() && ::strncasecmp(text.data(), prefix.data(), prefix.size()) == 0;
}

bool EqualsNoCase(std::string_view a, std::string_view b) {
    return a.size() == b.size() && ::strncasecmp(a.data(), b.data(), a.size()) == 0;
}

// A header line or field without its optional white space (spaces, tabs) and, at the end, its line break.
std::string_view TrimFieldSpace(std::string_view text) {
    return platform::TrimTrailing(platform::TrimLeading(text, " \t"), " \t\r\n");
}

// The whole trimmed text must be a number of 0 or more: "12" passes, while "", "12a" and "-1" do
// not. On failure value may already be overwritten, so callers must drop it.
bool ParseInt(std::string_view text, std::int64_t& value) {
    text = TrimFieldSpace(text);
    if (text.empty()) return false;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    return ec == std::errc() && end == text.data() + text.size() && value >= 0;
}

// "bytes 100-199/1000", "bytes 100-199/*" or "bytes */1000"; -1 for the parts that are absent.
struct ContentRange {
    std::int64_t start = -1;
    std::int64_t end = -1;
    std::int64_t total = -1;
};

std::optional<ContentRange> ParseContentRange(std::string_view value) {
    value = TrimFieldSpace(value);
    if (!StartsWithNoCase(value, "bytes ")) return std::nullopt;
    value.remove_prefix(6);
    const auto slash = value.find('/');
    if (slash == std::string_view::npos) return std::nullopt;
    ContentRange range;
    const auto span = TrimFieldSpace(value.substr(0, slash));
    const auto total = TrimFieldSpace(value.substr(slash + 1));
    if (total != "*" && !ParseInt(total, range.total)) return std::nullopt;
    if (span != "*") {
        const auto dash = span.find('-');
        if (dash == std::string_view::npos || !ParseInt(span.substr(0, dash), range.start) ||
            !ParseInt(span.substr(dash + 1), range.end) || range.end < range.start) {
            return std::nullopt;
        }
    }
    return range;
}

// If-Range only works with a strong validator.
bool IsStrongEtag(const std::string& etag) {
    return etag.size() >= 2 && etag.front() == '"' && etag.back() == '"';
}

std::string FormatSeconds(std::chrono::milliseconds ms) {
    char text[32];
    if (ms.count() % 1000 == 0) {
        std::snprintf(text, sizeof text, "%lld s", static_cast<long long>(ms.count() / 1000));
    } else {
        std::snprintf(text, sizeof text, "%.1f s", static_cast<double>(ms.count()) / 1000.0);
    }
    return text;
}

}  // namespace

// A running request's progress, written by the transfer thread and published by the pump.
struct HttpClient::ProgressCell {
    std::atomic<std::int64_t> bytes{0};
    std::atomic<std::int64_t> total{-1};
};

// One request's state from Enqueue to delivery. A single container or call owns it at any time,
// and it stays at one heap address while the unique_ptr moves, which curl needs because it holds
// pointers to the transfer and its buffers.
struct HttpClient::Transfer {
    HttpClient* client = nullptr;
    std::shared_ptr<HttpRequest> request;
    HttpSettings settings;
    HttpHeaders headers;
    bool fresh = false;
    std::string postBody;
    bool isFileUrl = false;
    bool resume = false;
    std::int64_t expectedSize = -1;
    int restarts = 0;
    bool holdsSlot = false;
    std::function<void()> onFileComplete;
    std::shared_ptr<ProgressCell> cell = std::make_shared<ProgressCell>();

    // Filled in on the transfer thread, copied into the request by the pump that delivers it.
    HttpProgress progress;
    std::string body;
    std::int64_t fileSize = 0;
    std::int64_t resumedFrom = 0;
    HttpStatus outcome = HttpStatus::InProgress;
    std::string error;

    // One attempt; a download may make a second one from zero when its resume was refused.
    curl::Easy easy;
    curl::Slist headerList;
    char errorBuffer[CURL_ERROR_SIZE] = {};
    long status = 0;
    std::string reason;
    HttpHeaders responseHeaders;
    std::int64_t offset = 0;
    bool rangeSent = false;
    std::string sentEtag;
    bool bodyStarted = false;
    bool discardBody = false;
    // Set when a 206 answer does not fit the partial file; Complete then launches again without a
    // range.
    bool restartFresh = false;
    std::unique_ptr<DownloadFile> file;
    // Why one of the callbacks stopped the transfer. curl itself would only report a write error,
    // so CurlError prefers this text.
    std::string failure;
    Clock::time_point lastActivity;
    curl_off_t lastUploaded = 0;

    bool IsDownload() const { return request->GetKind() == HttpRequest::Kind::Download; }
    bool Aborted() const { return request->m_AbortRequested.load(std::memory_order_relaxed); }

    // progress belongs to whoever owns the transfer; the cell is the copy Pump can read while the
    // transfer runs.
    void SetProgressTotal(std::int64_t total) {
        progress.total = total;
        cell->total.store(total, std::memory_order_relaxed);
    }
    void SetProgressBytes(std::int64_t bytes) {
        progress.bytes = bytes;
        cell->bytes.store(bytes, std::memory_order_relaxed);
    }

    std::string HeaderValue(std::string_view name) const {
        for (auto it = responseHeaders.rbegin(); it != responseHeaders.rend(); ++it) {
            if (EqualsNoCase(it->name, name)) return it->value;
        }
        return {};
    }

    std::string HttpError() const {
        std::string text = "HTTP " + std::to_string(status);
        if (!reason.empty()) text += " " + reason;
        return text;
    }

    std::string CurlError(CURLcode code) const {
        if (!failure.empty()) return failure;
        std::string text = errorBuffer[0] != '\0' ? errorBuffer : client->m_Api->easyStrerror(code);
        // The connect time-out is the only time limit handed to curl (stalls are watched by the pump).
        if (code == CURLE_OPERATION_TIMEDOUT) {
            text = "timed out: no connection within " + FormatSeconds(settings.connectTimeout) + " (" + text +
                   ")";
        }
        return text;
    }
};

HttpClient::HttpClient(HttpSettings settings) : HttpClient(std::move(settings), curl::kLibrary) {}

HttpClient::HttpClient(HttpSettings settings, std::string curlLibrary)
    : m_Settings(std::move(settings)), m_CurlLibrary(std::move(curlLibrary)) {
    // With a cap of 0 no queued download would ever start.
    m_MaxDownloads = std::max(1, m_Settings.maxConcurrentDownloads);
}

// Lives inside the world's frame hook: when the world drops its hooks, the link goes with them.
struct HttpClient::WorldLink {
    HttpClient* client = nullptr;
    World* world = nullptr;
    World::HookId hook = 0;
    bool detaching = false;

    // When the world drops its hooks by itself, nothing calls Pump through this link any more, so
    // open requests are cancelled rather than left waiting. Detach sets the flag to keep them.
    ~WorldLink() {
        if (!detaching) client->CancelAll();
    }
};

HttpClient::~HttpClient() {
    // The hook holds a pointer to this client, so it goes before anything else.
    Detach();
    CancelAll();
}

void HttpClient::CancelAll() {
    // With the transfer thread stopped, everything it held is this thread's to end.
    StopWorker();
    for (auto& [easy, transfer] : m_Active) {
        // A handle has to leave the multi handle before m_Active.clear() frees it. An entry here
        // implies that Open succeeded, so m_Api is set.
        m_Api->multiRemoveHandle(m_Multi.get(), easy);
        transfer->request->Cancel();
    }
    for (auto* list : {&m_Inbox, &m_Outbox, &m_Done})
        for (auto& transfer : *list) transfer->request->Cancel();
    for (auto& transfer : m_Queue) transfer->request->Cancel();
    for (auto& transfer : m_Ready) transfer->request->Cancel();
    m_Active.clear();
    m_Queue.clear();
    m_Inbox.clear();
    m_Outbox.clear();
    m_Done.clear();
    m_Ready.clear();
    m_InFlight.clear();
    m_Pending = 0;
    m_ActiveDownloads = 0;
    m_QueuedDownloads = 0;
}

// Called for each request; after StopWorker has joined the old thread, the next request starts a
// new one. No worker exists when m_Stop is reset, so that needs no lock.
void HttpClient::StartWorker() {
    if (m_Worker.joinable()) return;
    m_Stop = false;
    m_Worker = std::thread([this] { Run(); });
}

void HttpClient::StopWorker() {
    if (!m_Worker.joinable()) return;
    {
        std::lock_guard lock(m_Mutex);
        m_Stop = true;
    }
    WakeWorker();
    m_Worker.join();
}

// The worker waits in one of two places: on m_Wake when libcurl did not load, or in multiPoll.
// Until Open has published the handle there is nothing to poll, and Run reads the inbox after
// that, so no wake-up is lost.
void HttpClient::WakeWorker() {
    m_Wake.notify_all();
    if (CURLM* multi = m_MultiReady.load(std::memory_order_acquire)) m_Api->multiWakeup(multi);
}

void HttpClient::AttachTo(World& world) {
    Detach();
    auto link = std::make_shared<WorldLink>();
    link->client = this;
    link->world = &world;
    // The hook's lambda holds the lasting strong reference and m_Link is weak, so the link dies
    // when the world lets go of the hook.
    link->hook = world.AddFrameHook(FramePhase::Pumps, [link] { link->client->Pump(); });
    m_Link = link;
}

void HttpClient::Detach() {
    if (auto link = m_Link.lock()) {
        // Set before the hook goes, or ~WorldLink would cancel the requests of a client that only
        // changes worlds.
        link->detaching = true;
        link->world->RemoveFrameHook(link->hook);
    }
    m_Link.reset();
}

HttpClient& HttpClient::Shared() {
    static HttpClient client;
    client.m_AutoAttach = true;
    return client;
}

std::shared_ptr<HttpRequest> HttpClient::Get(std::string url, HttpRequestOptions options) {
    auto transfer = std::make_unique<Transfer>();
    transfer->request = std::make_shared<HttpRequest>(HttpRequest::Kind::Get, std::move(url));
    transfer->headers = std::move(options.headers);
    transfer->fresh = options.fresh;
    return Enqueue(std::move(transfer));
}

std::shared_ptr<HttpRequest> HttpClient::Post(std::string url, std::string body, HttpRequestOptions options) {
    auto transfer = std::make_unique<Transfer>();
    transfer->request = std::make_shared<HttpRequest>(HttpRequest::Kind::Post, std::move(url));
    transfer->headers = std::move(options.headers);
    transfer->fresh = options.fresh;
    transfer->postBody = std::move(body);
    return Enqueue(std::move(transfer));
}

std::shared_ptr<HttpRequest> HttpClient::Download(std::string url, std::filesystem::path file,
                                                  HttpDownloadOptions options) {
    auto transfer = std::make_unique<Transfer>();
    transfer->request = std::make_shared<HttpRequest>(HttpRequest::Kind::Download, std::move(url));
    transfer->request->m_FilePath = std::move(file);
    transfer->request->SetProgressTotal(options.expectedSize);
    transfer->SetProgressTotal(options.expectedSize);
    if (options.resume) {
        // What a partial file holds counts as downloaded from the first pump on and is never taken back.
        transfer->SetProgressBytes(DownloadFile::ExistingSize(transfer->request->FilePath()));
    }
    transfer->onFileComplete = std::move(options.onFileComplete);
    transfer->headers = std::move(options.headers);
    transfer->fresh = options.fresh;
    transfer->resume = options.resume;
    transfer->expectedSize = options.expectedSize;
    return Enqueue(std::move(transfer));
}

void HttpClient::DiscardDownload(const std::filesystem::path& file) {
    std::error_code ec;
    // Both files go, since an ETag left alone would describe bytes that are no longer there.
    // Errors, such as a missing file, are ignored.
    std::filesystem::remove(file, ec);
    std::filesystem::remove(DownloadFile::ValidatorPath(file), ec);
}

std::shared_ptr<HttpRequest> HttpClient::Enqueue(std::unique_ptr<Transfer> transfer) {
    if (m_AutoAttach && !Attached()) {
        if (World* world = World::CurrentOrNull()) AttachTo(*world);
    }
    transfer->settings = m_Settings;
    transfer->client = this;
    transfer->isFileUrl = StartsWithNoCase(transfer->request->Url(), "file:");
    auto request = transfer->request;
    // The operation belongs to the request, so a strong pointer in its callback would keep the
    // request alive for good.
    request->m_Operation.OnRelease([weak = std::weak_ptr<HttpRequest>(request)] {
        if (auto alive = weak.lock()) alive->Abort();
    });
    if (transfer->IsDownload()) ++m_QueuedDownloads;
    ++m_Pending;
    m_InFlight.emplace_back(request, transfer->cell);
    {
        std::lock_guard lock(m_Mutex);
        m_Inbox.push_back(std::move(transfer));
    }
    StartWorker();
    WakeWorker();
    return request;
}

void HttpClient::TakeInbox() {
    std::vector<std::unique_ptr<Transfer>> inbox;
    {
        std::lock_guard lock(m_Mutex);
        inbox.swap(m_Inbox);
    }
    for (auto& transfer : inbox) {
        if (transfer->IsDownload()) {
            // Started in order as slots free up.
            m_Queue.push_back(std::move(transfer));
        } else {
            Launch(std::move(transfer), false);
        }
    }
}

void HttpClient::LaunchQueued() {
    const auto cap = static_cast<std::size_t>(m_MaxDownloads.load());
    while (!m_Queue.empty() && m_ActiveDownloads < cap) {
        auto transfer = std::move(m_Queue.front());
        m_Queue.pop_front();
        --m_QueuedDownloads;
        // Counted before Launch, because a launch that fails goes through Retire, which gives the
        // slot back when holdsSlot is set. With a cap of 3 and 2 running, one queued download
        // starts here and the others wait.
        ++m_ActiveDownloads;
        transfer->holdsSlot = true;
        Launch(std::move(transfer), true);
    }
}

// Prepares and starts one attempt. It also serves the second attempt of a download, so everything
// the first one left is cleared, but progress is kept. allowResume is false on that second
// attempt, which then fetches the whole file.
void HttpClient::Launch(std::unique_ptr<Transfer> transfer, bool allowResume) {
    Transfer& t = *transfer;
    HttpRequest& request = *t.request;
    // Replacing the handle frees the old one before the list on the next line, which the old
    // handle still pointed to.
    t.easy = curl::Easy(m_Api->easyInit(), curl::EasyDeleter{m_Api});
    t.headerList = curl::Slist(m_Api);
    t.errorBuffer[0] = '\0';
    t.status = 0;
    t.reason.clear();
    t.responseHeaders.clear();
    t.offset = 0;
    t.rangeSent = false;
    t.sentEtag.clear();
    t.bodyStarted = false;
    t.discardBody = false;
    t.restartFresh = false;
    t.file.reset();
    t.failure.clear();
    t.lastUploaded = 0;
    if (!t.easy) {
        Fail(std::move(transfer), "cannot create a transfer handle");
        return;
    }
    CURL* easy = t.easy.get();
    const auto setopt = m_Api->easySetopt;
    setopt(easy, CURLOPT_URL, request.Url().c_str());
    setopt(easy, CURLOPT_PROTOCOLS_STR, "http,https,file");
    // A server must never send the client to a local file.
    setopt(easy, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    setopt(easy, CURLOPT_FOLLOWLOCATION, 1L);
    setopt(easy, CURLOPT_MAXREDIRS, 5L);
    setopt(easy, CURLOPT_NOSIGNAL, 1L);
    setopt(easy, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(t.settings.connectTimeout.count()));
    setopt(easy, CURLOPT_SSL_VERIFYPEER, 1L);
    setopt(easy, CURLOPT_SSL_VERIFYHOST, 2L);
    if (!t.settings.caFile.empty()) setopt(easy, CURLOPT_CAINFO, t.settings.caFile.c_str());
    if (!t.settings.userAgent.empty()) setopt(easy, CURLOPT_USERAGENT, t.settings.userAgent.c_str());
    setopt(easy, CURLOPT_ERRORBUFFER, t.errorBuffer);
    setopt(easy, CURLOPT_HEADERFUNCTION, &HttpClient::OnHeader);
    setopt(easy, CURLOPT_HEADERDATA, &t);
    setopt(easy, CURLOPT_WRITEFUNCTION, &HttpClient::OnBody);
    setopt(easy, CURLOPT_WRITEDATA, &t);
    setopt(easy, CURLOPT_XFERINFOFUNCTION, &HttpClient::OnProgress);
    setopt(easy, CURLOPT_XFERINFODATA, &t);
    // curl calls OnProgress only with this at 0, and upload activity is noticed nowhere else.
    setopt(easy, CURLOPT_NOPROGRESS, 0L);

    bool hasContentType = false;
    for (const auto& header : t.headers) {
        hasContentType = hasContentType || EqualsNoCase(header.name, "Content-Type");
        // "Name;" is how curl is told to send a header with an empty value.
        t.headerList.Append(header.value.empty() ? header.name + ";" : header.name + ": " + header.value);
    }
    if (t.fresh) {
        t.headerList.Append("Cache-Control: no-cache");
        t.headerList.Append("Pragma: no-cache");
    }
    if (request.GetKind() == HttpRequest::Kind::Post) {
        setopt(easy, CURLOPT_POST, 1L);
        // The explicit size lets the body contain zero bytes. curl does not copy the data, so
        // postBody has to stay unchanged in the transfer until the handle is done.
        setopt(easy, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(t.postBody.size()));
        setopt(easy, CURLOPT_POSTFIELDS, t.postBody.data());
        if (!hasContentType) t.headerList.Append("Content-Type: text/plain; charset=utf-8");
        // A name with a colon and no value removes the header curl would add itself, so a large
        // body is not held back waiting for a 100 answer.
        t.headerList.Append("Expect:");
    }
    if (t.IsDownload()) {
        setopt(easy, CURLOPT_BUFFERSIZE, kDownloadBufferSize);
        setopt(easy, CURLOPT_SOCKOPTFUNCTION, &SetDownloadSocketOptions);
        const auto& path = request.FilePath();
        if (allowResume && t.resume) {
            const std::int64_t size = DownloadFile::ExistingSize(path);
            // What the file already holds counts as downloaded and is never taken back, even when the
            // file has to start over: progress then holds still until the new bytes pass it.
            t.SetProgressBytes(std::max(t.progress.bytes, size));
            const std::string etag =
                size > 0 && !t.isFileUrl ? DownloadFile::ReadValidator(path) : std::string();
            // With 500 bytes on disk this asks for "500-". If-Range makes the server send the rest
            // only if the ETag still matches, and the whole file otherwise; without a strong ETag
            // the request goes out plain and the file starts over.
            if (IsStrongEtag(etag)) {
                const std::string range = std::to_string(size) + "-";
                setopt(easy, CURLOPT_RANGE, range.c_str());
                t.headerList.Append("If-Range: " + etag);
                t.offset = size;
                t.rangeSent = true;
                t.sentEtag = etag;
            }
        }
    }
    if (t.headerList.Get()) setopt(easy, CURLOPT_HTTPHEADER, t.headerList.Get());

    // The stall clock starts at launch, so time spent in the queue does not count but connecting
    // does.
    t.lastActivity = Clock::now();
    if (m_Api->multiAddHandle(m_Multi.get(), easy) != CURLM_OK) {
        Fail(std::move(transfer), "cannot start the transfer");
        return;
    }
    m_Active.emplace(easy, std::move(transfer));
    // Adding a handle sends nothing yet; this makes Run call Perform again, also when Launch was
    // reached from inside Perform.
    m_Unsent = true;
}

std::size_t HttpClient::OnHeader(char* data, std::size_t size, std::size_t count, void* user) {
    auto& t = *static_cast<Transfer*>(user);
    const std::size_t length = size * count;
    t.lastActivity = Clock::now();
    const std::string_view line = TrimFieldSpace(std::string_view(data, length));
    if (StartsWithNoCase(line, "HTTP/")) {
        // Each response (redirects, interim answers) starts over; the last one is the result.
        t.responseHeaders.clear();
        t.reason.clear();
        t.status = 0;
        // "HTTP/1.1 404 Not Found" gives 404 and "Not Found". "HTTP/2 200" has no second space, so
        // the code runs to the end and the reason stays empty.
        const auto firstSpace = line.find(' ');
        if (firstSpace != std::string_view::npos) {
            auto rest = line.substr(firstSpace + 1);
            const auto secondSpace = rest.find(' ');
            std::int64_t code = 0;
            if (ParseInt(rest.substr(0, secondSpace), code)) t.status = static_cast<long>(code);
            if (secondSpace != std::string_view::npos)
                t.reason = std::string(TrimFieldSpace(rest.substr(secondSpace + 1)));
        }
    } else if (const auto colon = line.find(':'); colon != std::string_view::npos) {
        // Split at the first colon, so later ones stay in the value. The blank line that ends the
        // headers has no colon and is skipped.
        t.responseHeaders.push_back({std::string(TrimFieldSpace(line.substr(0, colon))),
                                     std::string(TrimFieldSpace(line.substr(colon + 1)))});
    }
    return length;
}

// Decides from the status what the body is for: skip it, append it or start the file over. OnBody
// calls it at the first bytes, and Complete calls it when there were none. False stops the
// attempt, with the reason in restartFresh or failure.
bool HttpClient::BeginBody(Transfer& t) {
    t.bodyStarted = true;
    HttpRequest& request = *t.request;
    const long code = t.isFileUrl ? 200 : t.status;
    if (code < 200 || code >= 300) {
        // An error page never reaches the file; the partial file stays for a later attempt.
        t.discardBody = true;
        return true;
    }
    t.file = std::make_unique<DownloadFile>(request.FilePath());
    curl_off_t length = -1;
    t.client->m_Api->easyGetinfo(t.easy.get(), CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length);
    if (code == 206) {
        const auto range = ParseContentRange(t.HeaderValue("Content-Range"));
        const std::string etag = t.HeaderValue("ETag");
        // After asking for "500-", "bytes 500-999/1000" fits and "bytes 0-999/1000" does not. An
        // answer without an ETag is judged by its range alone, and a 206 to a request without a
        // range is refused.
        if (!t.rangeSent || !range || range->start != t.offset || (!etag.empty() && etag != t.sentEtag)) {
            // Not the continuation that was asked for: never stitch it onto the file.
            t.restartFresh = true;
            return false;
        }
        if (!t.file->OpenAppend(t.offset)) {
            t.failure = t.file->Error();
            return false;
        }
        t.resumedFrom = t.offset;
        // The full size from the header, 1000 in that case; curl's content length would give only
        // the 500 bytes still to come.
        if (range->total >= 0) t.SetProgressTotal(range->total);
        return true;
    }
    // A whole response: the server ignored the range or the file changed, so start over.
    const std::string etag = t.HeaderValue("ETag");
    if (!t.file->OpenFresh(IsStrongEtag(etag) ? etag : std::string())) {
        t.failure = t.file->Error();
        return false;
    }
    t.offset = 0;
    if (length >= 0) t.SetProgressTotal(length);
    return true;
}

std::size_t HttpClient::OnBody(char* data, std::size_t size, std::size_t count, void* user) {
    auto& t = *static_cast<Transfer*>(user);
    const std::size_t length = size * count;
    t.lastActivity = Clock::now();
    // Returning less than length makes curl end the transfer with a write error; Complete then
    // finds the real cause in the abort flag, restartFresh or failure.
    if (t.Aborted()) return 0;
    if (!t.IsDownload()) {
        if (t.body.empty()) {
            curl_off_t total = -1;
            t.client->m_Api->easyGetinfo(t.easy.get(), CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &total);
            t.SetProgressTotal(total);
        }
        t.body.append(data, length);
        t.SetProgressBytes(static_cast<std::int64_t>(t.body.size()));
        return length;
    }
    if (!t.bodyStarted && !BeginBody(t)) return 0;
    // Claimed as consumed so that the transfer ends normally and Complete can report the HTTP
    // status.
    if (t.discardBody) return length;
    if (!t.file->Write(data, length)) {
        t.failure = t.file->Error();
        return 0;
    }
    // If 800 bytes were on disk and the file starts over, progress stays at 800 until the new file
    // is larger.
    t.SetProgressBytes(std::max(t.progress.bytes, t.file->Size()));
    return length;
}

int HttpClient::OnProgress(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t uploaded) {
    auto& t = *static_cast<Transfer*>(user);
    // A large upload may bring no headers or body for a long time; without this EndStalled would
    // end it.
    if (uploaded != t.lastUploaded) {
        t.lastUploaded = uploaded;
        t.lastActivity = Clock::now();
    }
    return t.Aborted() ? 1 : 0;
}

// Takes a transfer out of m_Active and its handle out of the multi handle, leaving the caller as
// owner; null when the handle is unknown. The caller can then free or relaunch it.
std::unique_ptr<HttpClient::Transfer> HttpClient::Detach(CURL* easy) {
    auto node = m_Active.extract(easy);
    if (node.empty()) return nullptr;
    m_Api->multiRemoveHandle(m_Multi.get(), easy);
    return std::move(node.mapped());
}

void HttpClient::Complete(CURL* easy, CURLcode result) {
    auto transfer = Detach(easy);
    if (!transfer) return;
    Transfer& t = *transfer;
    // Checked first, because an abort also shows up as a curl error and would get the wrong text.
    if (t.Aborted()) {
        Fail(std::move(transfer), "aborted");
        return;
    }
    // Closed before the result is judged, since a full disk may only show up now. An earlier
    // failure text is kept.
    const bool closed = !t.file || t.file->Close();
    if (!closed && t.failure.empty()) t.failure = t.file->Error();

    if (t.IsDownload()) {
        // A refused resume gets one more attempt from zero.
        const auto restart = [&] {
            // One restart at most, so a server that keeps answering the wrong range cannot cause a
            // loop. After true the transfer has been handed to Launch, and neither it nor t may be
            // touched again.
            if (t.restarts > 0) return false;
            ++t.restarts;
            Launch(std::move(transfer), false);
            return true;
        };
        if (result != CURLE_OK) {
            if (t.restartFresh && restart()) return;
            Fail(std::move(transfer), t.CurlError(result));
            return;
        }
        if (t.rangeSent && t.status == 416) {
            // Nothing left to send: complete if the server's size is what the file already holds.
            const auto range = ParseContentRange(t.HeaderValue("Content-Range"));
            if (range && range->total == t.offset) {
                t.resumedFrom = t.offset;
                t.fileSize = t.offset;
                Succeed(std::move(transfer));
                return;
            }
            if (restart()) return;
        }
        const long code = t.isFileUrl ? 200 : t.status;
        if (code < 200 || code >= 300) {
            Fail(std::move(transfer), t.HttpError());
            return;
        }
        if (!t.bodyStarted) {
            // Empty body: the file still has to exist (and be empty) afterwards.
            if (!BeginBody(t) && !t.restartFresh) {
                Fail(std::move(transfer), t.failure);
                return;
            }
            if (t.file && !t.file->Close()) t.failure = t.file->Error();
        }
        if (t.restartFresh) {
            if (restart()) return;
            Fail(std::move(transfer), "the server answered a different range than requested");
            return;
        }
        if (!t.failure.empty()) {
            Fail(std::move(transfer), t.failure);
            return;
        }
        t.fileSize = t.file ? t.file->Size() : 0;
        Succeed(std::move(transfer));
        return;
    }

    if (result != CURLE_OK) {
        Fail(std::move(transfer), t.CurlError(result));
        return;
    }
    if (!t.isFileUrl && (t.status < 200 || t.status >= 300)) {
        Fail(std::move(transfer), t.HttpError());
        return;
    }
    Succeed(std::move(transfer));
}

void HttpClient::Succeed(std::unique_ptr<Transfer> transfer) {
    Transfer& t = *transfer;
    if (t.IsDownload()) {
        // Runs on the transfer thread, with the file closed and before the request counts as done,
        // so it must not rely on the pump's thread.
        if (t.onFileComplete) t.onFileComplete();
        t.progress.bytes = std::max(t.progress.bytes, t.fileSize);
    }
    // Total is set to the bytes so that the fraction ends full. If 800 partial bytes were replaced
    // by a 600-byte file, progress shows 800 of 800 while fileSize says 600.
    t.progress.total = t.progress.bytes;
    t.outcome = HttpStatus::Succeeded;
    Retire(std::move(transfer));
}

// Ends a transfer without success; what a download has already written stays on disk.
void HttpClient::Fail(std::unique_ptr<Transfer> transfer, std::string error) {
    if (transfer->file) transfer->file->Close();
    transfer->outcome = HttpStatus::Failed;
    transfer->error = error.empty() ? "request failed" : std::move(error);
    Retire(std::move(transfer));
}

void HttpClient::Retire(std::unique_ptr<Transfer> transfer) {
    // The curl handles go on the thread that used them; the rest of the transfer crosses to the pump.
    transfer->easy.reset();
    transfer->headerList = curl::Slist(m_Api);
    // Downloads aborted while queued never had a slot. A restart skips Retire and so keeps its
    // own.
    if (transfer->holdsSlot) {
        --m_ActiveDownloads;
        transfer->holdsSlot = false;
    }
    m_Done.push_back(std::move(transfer));
}

void HttpClient::Deliver(Transfer& t) {
    HttpRequest& request = *t.request;
    request.m_Progress = t.progress;
    request.m_Operation.SetProgress(request.m_Progress.Fraction());
    request.m_Body = std::move(t.body);
    request.m_FileSize = t.fileSize;
    request.m_ResumedFrom = t.resumedFrom;
    request.m_ResponseCode = t.status;
    request.m_ResponseHeaders = std::move(t.responseHeaders);
    request.Finish(t.outcome, std::move(t.error));
}

// Runs on the caller's thread: collects ended transfers, publishes progress, ends aborted requests
// at once, then delivers results until the budget is spent. m_Pending goes down once per request,
// either for an abort or at delivery.
void HttpClient::Pump() {
    // The first pump is in the first frame, which keeps the machine to itself: loading libcurl beside it
    // slowed it by a quarter (the loader's mappings and locks). From the next one libcurl loads on a
    // worker, long before the update scene's first request; an earlier request loads it on the transfer
    // thread.
    if (m_PumpsBeforePreload > 0 && --m_PumpsBeforePreload == 0) curl::Preload(m_CurlLibrary);
    // Nothing in flight: no lock, no clock, no system call.
    if (m_Pending == 0 && m_Ready.empty()) return;
    const auto start = Clock::now();
    {
        std::lock_guard lock(m_Mutex);
        for (auto& transfer : m_Outbox) m_Ready.push_back(std::move(transfer));
        m_Outbox.clear();
    }
    std::vector<std::shared_ptr<HttpRequest>> aborted;
    // One pass that drops what has ended, so hundreds of queued downloads cost a few microseconds.
    std::size_t kept = 0;
    for (auto& entry : m_InFlight) {
        auto& [request, cell] = entry;
        if (request->IsDone()) continue;
        if (request->m_AbortRequested.load(std::memory_order_relaxed)) {
            aborted.push_back(std::move(request));
            continue;
        }
        const HttpProgress now{cell->bytes.load(std::memory_order_relaxed),
                               cell->total.load(std::memory_order_relaxed)};
        if (now.bytes != request->m_Progress.bytes || now.total != request->m_Progress.total) {
            request->m_Progress = now;
            request->m_Operation.SetProgress(now.Fraction());
        }
        // Entries still running slide down over the dropped ones: if the second of three has
        // ended, the third moves to its place. The test avoids moving an entry onto itself.
        if (&m_InFlight[kept] != &entry) m_InFlight[kept] = std::move(entry);
        ++kept;
    }
    // The list is consistent again before any callback runs, because a callback may add requests
    // to it or pump.
    m_InFlight.resize(kept);
    if (!aborted.empty()) {
        // The request ends here; the transfer thread drops its transfer when it wakes, and what it
        // reports of it later is ignored.
        WakeWorker();
        for (auto& request : aborted) {
            --m_Pending;
            request->Finish(HttpStatus::Failed, "aborted");
            request->RunCallbacks();
        }
    }

    // Callbacks may make requests or pump again; each transfer is taken out before its callbacks run.
    while (!m_Ready.empty()) {
        auto transfer = std::move(m_Ready.front());
        m_Ready.pop_front();
        if (transfer->request->IsDone()) continue;  // aborted before it ended
        --m_Pending;
        Deliver(*transfer);
        auto request = transfer->request;
        transfer.reset();
        request->RunCallbacks();
        // Tested after a delivery, so a pump with a result ready delivers at least one even on a
        // tiny budget; the rest stay in m_Ready.
        if (Clock::now() - start >= m_Settings.pumpBudget) break;
    }
}

void HttpClient::EndAborted() {
    std::vector<CURL*> ended;
    for (auto& [easy, transfer] : m_Active) {
        if (transfer->Aborted()) ended.push_back(easy);
    }
    for (CURL* easy : ended) Fail(Detach(easy), "aborted");
    for (auto it = m_Queue.begin(); it != m_Queue.end();) {
        if ((*it)->Aborted()) {
            --m_QueuedDownloads;
            Fail(std::move(*it), "aborted");
            it = m_Queue.erase(it);
        } else {
            ++it;
        }
    }
}

void HttpClient::EndStalled() {
    const auto now = Clock::now();
    std::vector<CURL*> ended;
    for (auto& [easy, transfer] : m_Active) {
        if (!transfer->isFileUrl && now - transfer->lastActivity > transfer->settings.stallTimeout) {
            ended.push_back(easy);
        }
    }
    for (CURL* easy : ended) {
        auto transfer = Detach(easy);
        const auto stall = transfer->settings.stallTimeout;
        Fail(std::move(transfer), "timed out: nothing received for " + FormatSeconds(stall));
    }
}

// Loads libcurl on the transfer thread at the first request, so making a request does not wait for
// it. The multi handle is kept when a worker ends and a new one starts, and a failed load is
// remembered instead of tried again.
bool HttpClient::Open() {
    if (m_Multi) return true;
    if (!m_LoadError.empty()) return false;
    Result<const curl::Api*> api = curl::Load(m_CurlLibrary);
    if (!api) {
        m_LoadError = api.message();
        Log::Error("http: cannot load libcurl, every request fails: " + m_LoadError);
        return false;
    }
    m_Api = *api;
    m_Multi = curl::Multi(m_Api->multiInit(), curl::MultiDeleter{m_Api});
    if (!m_Multi) {
        m_LoadError = "cannot create the transfer engine";
        Log::Error("http: " + m_LoadError);
        return false;
    }
    // Release here pairs with the acquire in WakeWorker, so a thread that sees the handle also
    // sees m_Api.
    m_MultiReady.store(m_Multi.get(), std::memory_order_release);
    return true;
}

// Takes the place of Run's loop when Open failed: requests that arrive are failed with m_LoadError
// and handed to the pump, so callers still get an answer. It sleeps on m_Wake because there is no
// multi handle to poll.
void HttpClient::RunUnloaded() {
    for (;;) {
        {
            std::unique_lock lock(m_Mutex);
            m_Wake.wait(lock, [this] { return m_Stop || !m_Inbox.empty(); });
            if (m_Stop) break;
        }
        std::vector<std::unique_ptr<Transfer>> inbox;
        {
            std::lock_guard lock(m_Mutex);
            inbox.swap(m_Inbox);
        }
        for (auto& transfer : inbox) {
            if (transfer->IsDownload()) --m_QueuedDownloads;
            Fail(std::move(transfer), m_LoadError);
        }
        {
            std::lock_guard lock(m_Mutex);
            for (auto& transfer : m_Done) m_Outbox.push_back(std::move(transfer));
        }
        m_Done.clear();
        m_Ended.notify_all();
    }
}

void HttpClient::Run() {
    if (!Open()) {
        RunUnloaded();
        return;
    }
    // Long enough to cost nothing, short enough for stall checks; aborts and new requests wake it.
    constexpr int kQuietPollMs = 50;
    for (;;) {
        {
            std::lock_guard lock(m_Mutex);
            if (m_Stop) break;
        }
        // The order matters: new requests come in first, so downloads already aborted are dropped
        // before LaunchQueued could give them a slot.
        TakeInbox();
        EndAborted();
        LaunchQueued();
        Perform();
        // A slot freed by a completion goes to the next download at once, not a frame later.
        while (m_Unsent) {
            LaunchQueued();
            Perform();
        }
        EndStalled();
        if (!m_Done.empty()) {
            {
                std::lock_guard lock(m_Mutex);
                for (auto& transfer : m_Done) m_Outbox.push_back(std::move(transfer));
            }
            m_Done.clear();
            m_Ended.notify_all();
        }
        // With nothing active no stall can occur, so the thread sleeps up to a second; WakeWorker
        // ends either wait early.
        const int timeout = m_Active.empty() ? 1000 : kQuietPollMs;
        m_Api->multiPoll(m_Multi.get(), nullptr, 0, timeout, nullptr);
    }
}

void HttpClient::Perform() {
    // Cleared first, since Complete may launch a restart and set it again.
    m_Unsent = false;
    int running = 0;
    m_Api->multiPerform(m_Multi.get(), &running);
    int pending = 0;
    while (CURLMsg* message = m_Api->multiInfoRead(m_Multi.get(), &pending)) {
        // Both values are copied into the call; the message is no longer valid once Complete
        // removes the handle.
        if (message->msg == CURLMSG_DONE) Complete(message->easy_handle, message->data.result);
    }
    // A slot freed above lets a queued download start.
    if (!m_Queue.empty() && m_ActiveDownloads < static_cast<std::size_t>(m_MaxDownloads.load())) {
        m_Unsent = true;
    }
}

// Returns when a result is ready for Pump or the time is up; it delivers nothing itself.
void HttpClient::Wait(std::chrono::milliseconds timeout) {
    std::unique_lock lock(m_Mutex);
    m_Ended.wait_for(lock, timeout, [this] { return !m_Outbox.empty() || !m_Ready.empty(); });
}

}  // namespace platform
