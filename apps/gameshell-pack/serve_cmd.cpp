/*
 * Builds a game folder's content into a local CDN tree, serves that tree over loopback and, when
 * watching, builds again after edits. RunServe blocks the stop signals, then calls BuildFirst,
 * Start and, while watching, Poll, all on one thread, and ends with Stop. Poll compares scans of
 * the content folder with the state last handed to Build. Build records a version only on success,
 * so an empty m_Version means that nothing has been built yet in this session. The version helpers
 * at the end also choose the next number.
 */
#include "serve_cmd.h"

#include <signal.h>

#include <algorithm>
#include <chrono>
#include <ctime>
#include <iostream>
#include <map>
#include <nlohmann/json.hpp>

#include "build_cmd.h"
#include "gameshell-devserver/cdn_server.h"
#include "net/devserver/tcp_command_line.h"
#include "pack_command.h"
#include "platform/content/bundle_cache.h"
#include "platform/json/json_reader.h"

namespace fs = std::filesystem;
using Json = nlohmann::json;

namespace {

// A change needs two equal scans, so a build starts roughly 300 to 600 ms after the last edit.
constexpr auto kPollPeriod = std::chrono::milliseconds(300);

// "1.2.10" gives {1, 2, 10}. An empty result means "not a version": an empty part ("1..2", "1."),
// a character that is no digit, or a part longer than 9 digits rejects the whole text.
std::vector<long long> Parts(const std::string& version) {
    std::vector<long long> parts;
    std::size_t start = 0;
    for (;;) {
        std::size_t dot = version.find('.', start);
        std::string part = version.substr(start, dot == std::string::npos ? std::string::npos : dot - start);
        if (part.empty() || part.size() > 9 || !std::all_of(part.begin(), part.end(), ::isdigit)) return {};
        parts.push_back(std::stoll(part));
        if (dot == std::string::npos) break;
        start = dot + 1;
    }
    return parts;
}

std::string Join(const std::vector<long long>& parts) {
    std::string out;
    for (auto p : parts) out += (out.empty() ? "" : ".") + std::to_string(p);
    return out;
}

// Size and modification time of every file of the content folder (dot files left out, as the build does).
using Snapshot = std::map<std::string, std::pair<std::uintmax_t, fs::file_time_type>>;

// A missing folder, or an error while stepping to the next entry, ends the walk with what was
// gathered so far. An error on a single file does not, because increment resets ec.
Snapshot Scan(const fs::path& dir) {
    Snapshot snapshot;
    std::error_code ec;
    for (auto it = fs::recursive_directory_iterator(dir, ec); !ec && it != fs::recursive_directory_iterator();
         it.increment(ec)) {
        std::string name = it->path().filename().string();
        if (!name.empty() && name.front() == '.') {
            // Skipping the entry alone would still descend into a dot folder and report its files
            // as changes.
            if (it->is_directory(ec)) it.disable_recursion_pending();
            continue;
        }
        if (!it->is_regular_file(ec)) continue;
        snapshot[fs::relative(it->path(), dir, ec).generic_string()] = {it->file_size(ec),
                                                                        it->last_write_time(ec)};
    }
    return snapshot;
}

std::string Clock() {
    std::time_t now = std::time(nullptr);
    char text[16];
    std::strftime(text, sizeof text, "%H:%M:%S", std::localtime(&now));
    return text;
}

struct ServeOptions {
    fs::path dir;
    bool watch = false;
    bool gameServer = false;
};

class ContentServer {
public:
    // Only checks the folder and works out paths; nothing is written or started here, so bad input
    // ends the command before any server exists.
    ContentServer(const ServeOptions& options, const PackContext& context) : m_Options(options) {
        m_Content = options.dir / "content";
        if (!fs::is_directory(m_Content))
            throw PackError(options.dir.string() +
                            " has no content/ folder (is it a folder made by "
                            "gameshell-pack new?)");
        // A copy, so filling in appDir below does not change the context shared by the
        // subcommands.
        m_Context = context;
        // The game's own app folder is a fallback: either --settings or --app-dir on the command
        // line takes its place.
        if (m_Context.settingsFile.empty() && m_Context.appDir.empty()) {
            if (!fs::exists(options.dir / "app" / "settings.json"))
                throw PackError(options.dir.string() + " has no app/settings.json; give --settings FILE");
            m_Context.appDir = (options.dir / "app").string();
        }
        platform::Settings settings = m_Context.LoadSettings();
        m_Bucket = settings.GetString("G_UOS_PROJECT_UUID");
        // The bucket becomes one folder name in m_Out, so separators and dots, which could change
        // the path, are refused.
        if (m_Bucket.empty() || m_Bucket.find_first_of("/\\.") != std::string::npos)
            throw PackError("the settings have no usable G_UOS_PROJECT_UUID (the CDN bucket)");
        m_CdnRoot = options.dir / ".build" / "cdn";
        m_Out = m_CdnRoot / "client_api" / "v1" / "buckets" / m_Bucket / "release_by_badge" / "current" /
                "content";
    }

    // The first build: the manifest's version, or after an earlier serve the next one past what it served.
    void BuildFirst() {
        // With --watch, manifest 1.0.0 and 1.0.3 already served, this builds 1.0.4. If the
        // manifest moves to 1.1.0, version_1.1.txt is consulted instead, and without that file
        // 1.1.0 itself is built. Without --watch the manifest's version is used as it is.
        std::string version = ManifestVersion();
        std::string served = ServedVersion(version);
        if (m_Options.watch && !served.empty() && CompareContentVersions(served, version) >= 0)
            version = NextContentVersion(served);
        // Scanned before the build, so a file edited while the build runs differs at the next poll
        // and is picked up.
        m_Snapshot = Scan(m_Content);
        Build(version);
        // Build reports errors instead of throwing them, so the empty version is the sign that the
        // first build failed.
        if (m_Version.empty()) throw PackError("the content does not build; nothing to serve");
    }

    void Start() {
        devserver::CdnServerOptions cdnOptions;
        cdnOptions.root = m_CdnRoot;
        m_Cdn = std::make_unique<devserver::CdnServer>(std::move(cdnOptions));
        m_Cdn->Start("127.0.0.1", 0);
        if (m_Options.gameServer) {
            devserver::TcpCommandLine tcp;
            tcp.address = "127.0.0.1:0";
            // Must start before LoginUrl.json is written, because the port is known only once the
            // server is listening.
            m_Game = devserver::StartTcpServer(tcp, {});
            std::string address = m_Game->Address();
            auto colon = address.rfind(':');
            m_Cdn->SetWebDocument("LoginUrl.json", "{\"host\": \"" + address.substr(0, colon) +
                                                       "\", \"port\": " + address.substr(colon + 1) + "}\n");
        }
        std::cout << "http: " << m_Cdn->Address() << "\n";
        if (m_Game) std::cout << "tcp: " << m_Game->Address() << "\n";
        std::cout << "serving " << m_CdnRoot.string() << " (bucket " << m_Bucket << ")\n"
                  << "point the client at it with:\n"
                  << "  --set CDN_BASE_URL=" << m_Cdn->BaseUrl()
                  << " --set REMOTE_BASE_URL=" << m_Cdn->BaseUrl() << "/v1\n";
        if (m_Options.watch) std::cout << "watching " << m_Content.string() << " (Ctrl-C stops)\n";
        // The process may now wait for a long time, so a program reading this output through a
        // pipe needs it flushed here.
        std::cout.flush();
    }

    // Called every poll period: builds again once a change has settled (two equal scans in a row).
    void Poll() {
        Snapshot now = Scan(m_Content);
        // Back to the state of the last build attempt: an edit undone before it settled is
        // forgotten without a build.
        if (now == m_Snapshot) {
            m_Pending.reset();
            return;
        }
        // First sight of this state, or files are still being written: remember it and wait for
        // the next scan to agree.
        if (!m_Pending || *m_Pending != now) {
            m_Pending = std::move(now);
            return;
        }
        // Set before building, so a failed build is not repeated every period but only after
        // another change.
        m_Snapshot = *m_Pending;
        m_Pending.reset();
        // After 1.0.4 the next is 1.0.5. A manifest still at 1.0.0 is ignored, one raised to 1.1.0
        // wins. A failed build leaves m_Version alone, so the following attempt uses the same
        // number again.
        std::string next = NextContentVersion(m_Version);
        std::string manifest = ManifestVersion();
        if (!manifest.empty() && CompareContentVersions(manifest, next) > 0) next = manifest;
        Build(next);
    }

    void Stop() {
        if (m_Game) m_Game->Stop();
        if (m_Cdn) m_Cdn->Stop();
    }

private:
    // Empty when the manifest cannot be read, is not a JSON object or has no string "version";
    // whether the string is a valid version is not checked here.
    std::string ManifestVersion() const {
        auto text = platform::ReadFileText(m_Content / "content.json", 1 << 24);
        if (!text) return {};
        auto json = platform::JsonReader::Parse<Json>(*text, nullptr);
        if (!json || !json->is_object() || !json->contains("version") || !(*json)["version"].is_string())
            return {};
        return (*json)["version"].get<std::string>();
    }

    // What the version file of this major.minor in the CDN folder says.
    std::string ServedVersion(const std::string& like) const {
        // For "1.0.0" this reads version_1.0.txt. Fewer than two parts name no such file and give
        // an empty result.
        auto parts = Parts(like);
        if (parts.size() < 2) return {};
        auto text = platform::ReadFileText(
            m_Out / ("version_" + std::to_string(parts[0]) + "." + std::to_string(parts[1]) + ".txt"), 64);
        if (!text) return {};
        std::string v = *text;
        while (!v.empty() && std::isspace(static_cast<unsigned char>(v.back()))) v.pop_back();
        // A file whose text is no version counts as nothing served.
        return Parts(v).empty() ? std::string() : v;
    }

    // A folder that does not exist yet gives false rather than an exception, which Previous relies
    // on before the first build.
    static bool HasCatalog(const fs::path& dir) {
        std::error_code ec;
        for (auto it = fs::directory_iterator(dir, ec); !ec && it != fs::directory_iterator();
             it.increment(ec)) {
            std::string name = it->path().filename().string();
            if (name.rfind("catalog_", 0) == 0 && it->path().extension() == ".json") return true;
        }
        return false;
    }

    // Unchanged scripts keep the encrypted bytes of the last build (this session's, else what the
    // application holds, else an earlier session's), so their bundle keeps its name and is not downloaded
    // again.
    fs::path Previous() const {
        const fs::path builtin = m_Options.dir / ".build" / "builtin-cdn";
        // The first slot is empty until a build of this session succeeds, so the built-in folder
        // then comes ahead of m_Out. Folders without a catalog are passed over, since loading
        // previous scripts from one would throw.
        for (const fs::path& dir : {m_Version.empty() ? fs::path() : m_Out, builtin, m_Out})
            if (!dir.empty() && HasCatalog(dir)) return dir;
        return {};
    }

    // Catches standard exceptions so that a broken script or manifest does not end the watch loop.
    void Build(const std::string& version) {
        PackBuildOptions build;
        build.previous = Previous();
        build.source = m_Content;
        build.output = m_Out;
        build.version = version;
        build.quiet = true;
        build.scriptKey = [this] { return m_Context.SecretKey(); };
        try {
            auto result = RunPackBuild(build);
            // Reached only when the build returned, so m_Version always names the last good build.
            m_Version = result.version;
            std::cout << "[" << Clock() << "] served content " << result.version << ": " << result.bundles
                      << " bundles, " << result.bytes << " bytes\n";
        } catch (const std::exception& e) {
            std::cout << "[" << Clock() << "] build failed: " << e.what() << "\n";
            if (!m_Version.empty()) std::cout << "  still serving " << m_Version << "\n";
        }
        std::cout.flush();
    }

    ServeOptions m_Options;
    PackContext m_Context;
    fs::path m_Content;
    fs::path m_CdnRoot;
    fs::path m_Out;
    std::string m_Bucket;
    std::string m_Version;
    // The scan belonging to the last build attempt, whether it succeeded or not.
    Snapshot m_Snapshot;
    // A changed scan waiting to be seen a second time; empty when nothing has changed.
    std::optional<Snapshot> m_Pending;
    std::unique_ptr<devserver::CdnServer> m_Cdn;
    std::unique_ptr<devserver::TcpGameServer> m_Game;
};

void RunServe(const ServeOptions& options, const PackContext& context) {
    // The stop signals are taken below, so every server thread must have them blocked.
    sigset_t stop;
    // Threads inherit the signal mask of their creator, so the mask has to be set before Start.
    sigemptyset(&stop);
    sigaddset(&stop, SIGINT);
    sigaddset(&stop, SIGTERM);
    sigaddset(&stop, SIGHUP);
    pthread_sigmask(SIG_BLOCK, &stop, nullptr);
    // Writing to a connection the client has closed would otherwise raise SIGPIPE and end the
    // process.
    signal(SIGPIPE, SIG_IGN);

    ContentServer server(options, context);
    server.BuildFirst();
    server.Start();
    const auto period = std::chrono::duration_cast<std::chrono::nanoseconds>(kPollPeriod).count();
    // tv_nsec has to stay below one second. 300 ms is 300,000,000 ns and fits; a period of a
    // second or more would need tv_sec as well.
    const timespec wait{0, static_cast<long>(period)};
    for (;;) {
        if (!options.watch) {
            int signalNumber = 0;
            sigwait(&stop, &signalNumber);
            break;
        }
        // Both the pause between polls and the stop check: a signal returns its positive number, a
        // timeout returns -1 and leads to a poll. A signal that arrives during a build stays
        // pending and is taken here afterwards.
        if (sigtimedwait(&stop, nullptr, &wait) > 0) break;
        server.Poll();
    }
    server.Stop();
}

}  // namespace

// There is no carry: "1.2.9" becomes "1.2.10". A single part such as "1" gives an empty string,
// like text that is no version.
std::string NextContentVersion(const std::string& version) {
    auto parts = Parts(version);
    if (parts.size() < 2) return {};
    if (parts.size() == 2)
        parts.push_back(1);
    else
        ++parts.back();
    return Join(parts);
}

// Compares numbers, so "1.10" is greater than "1.9" and "1.0" equals "1.0.0". Text that is no
// version has no parts and compares as zero.
int CompareContentVersions(const std::string& a, const std::string& b) {
    auto pa = Parts(a), pb = Parts(b);
    for (std::size_t i = 0; i < std::max(pa.size(), pb.size()); ++i) {
        long long x = i < pa.size() ? pa[i] : 0, y = i < pb.size() ? pb[i] : 0;
        if (x != y) return x < y ? -1 : 1;
    }
    return 0;
}

static const PackCommandRegistration kServe{
    "serve", [](CLI::App& app, PackContext& context) {
        // Shared with the callback because CLI11 writes into these fields while parsing, long
        // after this setup function has returned.
        auto options = std::make_shared<ServeOptions>();
        auto* sub = app.add_subcommand(
            "serve", "build a game folder's content into DIR/.build/cdn and serve it on a loopback port");
        sub->add_option("dir", options->dir, "game folder (made by gameshell-pack new)")->required();
        sub->add_flag("--watch", options->watch,
                      "build again, with the next version, on every change of DIR/content");
        sub->add_flag(
            "--game-server", options->gameServer,
            "also run the development game server (its address is the web service's LoginUrl.json)");
        sub->callback([options, &context] {
            RunServe(*options, context);
            context.exitCode = 0;
        });
    }};
