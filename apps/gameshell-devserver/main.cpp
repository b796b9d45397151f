// gameshell-devserver: the servers a development client talks to, on this machine.
//   --http ADDR --cdn-root DIR   content CDN (byte ranges, ETags, fault injection; see cdn_server.h)
//   --tcp ADDR                   game server (see net/devserver/tcp_command_line.h for its options)
//   --web-base PATH --web-doc NAME=FILE   the web service's documents (with --http); "LoginUrl.json"
//                                defaults to the game server's address when --tcp is given
// The HTTP server also runs the collector of analytics events and crash reports (see cdn_server.h).
// Each server prints its bound address on stdout as "<kind>: HOST:PORT" once it listens, so callers can
// ask for port 0; requests are logged on stderr. SIGINT or SIGTERM stops everything cleanly.
#include <signal.h>

#include <CLI/CLI.hpp>

#include <cstdio>
#include <fstream>
#include <functional>
#include <iostream>
#include <memory>
#include <mutex>
#include <optional>
#include <sstream>

#include "gameshell-devserver/cdn_server.h"
#include "gameshell-devserver/listen_address.h"
#include "net/devserver/tcp_command_line.h"

int main(int argc, char** argv) {
    CLI::App app{"Development servers for the game client: the content CDN and the game server."};
    std::string httpAddress;
    std::string cdnRoot;
    std::vector<std::string> faultOptions;
    bool quiet = false;
    std::string webBase = "/v1";
    std::vector<std::string> webDocs;
    app.add_option("--http", httpAddress, "CDN address HOST:PORT (port 0 picks a free port)");
    app.add_option("--cdn-root", cdnRoot, "folder the CDN serves")->check(CLI::ExistingDirectory);
    app.add_option("--fault", faultOptions,
                   "CDN fault PATH:key=value,... (repeatable). Keys: fail, fail_status, times, delay_ms, "
                   "cut_after, stall_after, stall_ms, wrong_bytes, ignore_range, no_etag. Also settable at "
                   "run time with POST /__faults");
    app.add_flag("--quiet", quiet, "do not log requests");
    app.add_option("--web-base", webBase, "path of the web service's documents under the HTTP server")
        ->capture_default_str();
    app.add_option("--web-doc", webDocs,
                   "web-service document NAME=FILE (repeatable), e.g. Region.json=regions.json; served from "
                   "memory under --web-base");
    devserver::TcpCommandLine tcp;
    devserver::AddTcpOptions(app, tcp);
    CLI11_PARSE(app, argc, argv);

    if (httpAddress.empty() && tcp.address.empty()) {
        std::cerr << "nothing to serve: give --http ADDR --cdn-root DIR and/or --tcp ADDR\n";
        return 2;
    }
    if (!httpAddress.empty() && cdnRoot.empty()) {
        std::cerr << "--http needs --cdn-root DIR\n";
        return 2;
    }

    // Stop signals are taken by sigwait below, so every server thread must have them blocked.
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGINT);
    sigaddset(&stopSignals, SIGTERM);
    sigaddset(&stopSignals, SIGHUP);
    pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);
    signal(SIGPIPE, SIG_IGN);

    auto logMutex = std::make_shared<std::mutex>();
    const auto logger = [logMutex, quiet](const char* kind) -> std::function<void(const std::string&)> {
        if (quiet) return {};
        return [logMutex, kind](const std::string& line) {
            std::lock_guard lock(*logMutex);
            std::fprintf(stderr, "%s %s\n", kind, line.c_str());
        };
    };
    std::unique_ptr<devserver::CdnServer> cdn;
    std::unique_ptr<devserver::TcpGameServer> game;
    try {
        if (!httpAddress.empty()) {
            devserver::CdnServerOptions options;
            options.root = cdnRoot;
            for (const auto& text : faultOptions) options.faults.push_back(devserver::ParseFaultOption(text));
            options.log = logger("http");
            options.webBase = webBase;
            const auto address = devserver::ParseListenAddress(httpAddress);
            cdn = std::make_unique<devserver::CdnServer>(std::move(options));
            cdn->Start(address.host, address.port);
        }
        game = devserver::StartTcpServer(tcp, logger("tcp"));
        if (cdn) {
            bool loginUrlGiven = false;
            for (const auto& doc : webDocs) {
                const auto eq = doc.find('=');
                if (eq == std::string::npos || eq == 0)
                    throw std::runtime_error("--web-doc " + doc + ": expected NAME=FILE");
                std::ifstream in(doc.substr(eq + 1), std::ios::binary);
                if (!in) throw std::runtime_error("--web-doc " + doc + ": cannot read " + doc.substr(eq + 1));
                std::ostringstream text;
                text << in.rdbuf();
                cdn->SetWebDocument(doc.substr(0, eq), text.str());
                loginUrlGiven = loginUrlGiven || doc.substr(0, eq) == "LoginUrl.json";
            }
            if (game && !loginUrlGiven) {
                const std::string address = game->Address();
                const auto colon = address.rfind(':');
                std::string host = address.substr(0, colon);
                if (host.size() > 1 && host.front() == '[') host = host.substr(1, host.size() - 2);
                cdn->SetWebDocument("LoginUrl.json", "{\"host\": \"" + host + "\", \"port\": " +
                                                         address.substr(colon + 1) + "}\n");
            }
        }
    } catch (const std::exception& e) {
        std::cerr << "gameshell-devserver: " << e.what() << "\n";
        return 1;
    }
    if (cdn) std::printf("http: %s\n", cdn->Address().c_str());
    if (game) std::printf("tcp: %s\n", game->Address().c_str());
    std::fflush(stdout);

    int signalNumber = 0;
    sigwait(&stopSignals, &signalNumber);
    if (game) game->Stop();
    if (cdn) cdn->Stop();
    return 0;
}
