// gameshell-devserver: the servers a development client talks to, on this machine.
//   --http ADDR --cdn-root DIR   content CDN (byte ranges, ETags, fault injection; see cdn_server.h)
// Each server prints its bound address on stdout as "<kind>: HOST:PORT" once it listens, so callers can
// ask for port 0; requests are logged on stderr. SIGINT or SIGTERM stops everything cleanly.
#include <signal.h>

#include <CLI/CLI.hpp>

#include <cstdio>
#include <iostream>
#include <memory>
#include <mutex>
#include <optional>

#include "gameshell-devserver/cdn_server.h"
#include "gameshell-devserver/listen_address.h"

int main(int argc, char** argv) {
    CLI::App app{"Development servers for the game client: the content CDN and the game server."};
    std::string httpAddress;
    std::string cdnRoot;
    std::vector<std::string> faultSpecs;
    bool quiet = false;
    app.add_option("--http", httpAddress, "CDN address HOST:PORT (port 0 picks a free port)");
    app.add_option("--cdn-root", cdnRoot, "folder the CDN serves")->check(CLI::ExistingDirectory);
    app.add_option("--fault", faultSpecs,
                   "CDN fault PATH:key=value,... (repeatable). Keys: fail, fail_status, times, delay_ms, "
                   "cut_after, stall_after, stall_ms, wrong_bytes, ignore_range, no_etag. Also settable at "
                   "run time with POST /__faults");
    app.add_flag("--quiet", quiet, "do not log requests");
    // The game server (--tcp ADDR) registers its options here and starts below, beside the CDN.
    CLI11_PARSE(app, argc, argv);

    if (httpAddress.empty()) {
        std::cerr << "nothing to serve: give --http ADDR --cdn-root DIR\n";
        return 2;
    }
    if (cdnRoot.empty()) {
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
    std::unique_ptr<devserver::CdnServer> cdn;
    try {
        devserver::CdnServerOptions options;
        options.root = cdnRoot;
        for (const auto& spec : faultSpecs) options.faults.push_back(devserver::ParseFaultSpec(spec));
        if (!quiet) {
            options.log = [logMutex](const std::string& line) {
                std::lock_guard lock(*logMutex);
                std::fprintf(stderr, "http %s\n", line.c_str());
            };
        }
        const auto address = devserver::ParseListenAddress(httpAddress);
        cdn = std::make_unique<devserver::CdnServer>(std::move(options));
        cdn->Start(address.host, address.port);
    } catch (const std::exception& e) {
        std::cerr << "gameshell-devserver: " << e.what() << "\n";
        return 1;
    }
    std::printf("http: %s\n", cdn->Address().c_str());

    // The game server starts here when --tcp is given and prints "tcp: HOST:PORT" the same way.

    std::fflush(stdout);
    int signalNumber = 0;
    sigwait(&stopSignals, &signalNumber);
    cdn->Stop();
    return 0;
}
