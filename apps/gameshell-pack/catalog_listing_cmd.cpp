// gameshell-pack inspect CATALOG: what a catalog lists (bundles, sizes, keys) and whether its hash file and
// the bundles beside it match.
#include <cstdio>
#include <iostream>

#include "pack_command.h"
#include "platform/content/bundle_cache.h"
#include "platform/content/content_catalog.h"
#include "platform/content/content_hash.h"
#include "platform/content/content_paths.h"
#include "platform/core/string_util.h"

namespace fs = std::filesystem;

namespace {

// Prints what a catalog contains and checks it against the files around it. RunInspect reads and
// parses the catalog, compares its hash file, then goes through the bundles, hashing those stored
// beside it when verification is on, and at the end lists the keys. Failed checks add to one
// counter and do not stop the listing; the exit code comes from that counter, while an unreadable
// or invalid catalog throws instead.
struct InspectOptions {
    fs::path catalog;
    bool verify = false;
    bool bundlesOnly = false;
};

int RunInspect(const InspectOptions& options) {
    auto text = platform::ReadFileText(options.catalog);
    if (!text) throw PackError("cannot read " + options.catalog.string());
    auto catalog = platform::ContentCatalog::Parse(*text);
    if (!catalog) throw PackError(options.catalog.string() + ": " + catalog.message());
    int problems = 0;
    std::cout << "catalog " << options.catalog.string() << "\n"
              << "version " << catalog->version << ", " << catalog->bundles.size() << " bundles, "
              << catalog->locations.size() << " locations\n";
    fs::path hashFile = options.catalog;
    // Only the last extension is swapped: catalog_1.2.37.json gives catalog_1.2.37.hash.
    hashFile.replace_extension(".hash");
    if (auto hash = platform::ReadFileText(hashFile, 1024)) {
        // The hash covers the catalog text as read, while white space around the stored hash, such
        // as a final newline, is ignored.
        bool ok = platform::TrimWhitespace(*hash) == platform::Sha256Hex(*text);
        std::cout << "hash file " << hashFile.filename().string() << ": "
                  << (ok ? "matches" : "DOES NOT MATCH") << "\n";
        if (!ok) ++problems;
    } else {
        // A catalog without a hash file is reported but not counted as a problem.
        std::cout << "hash file: none\n";
    }
    std::uint64_t total = 0;
    std::cout << "\nbundles:\n";
    for (const auto& b : catalog->bundles) {
        total += b.size;
        char size[32];
        // The cast makes the argument match %llu on every platform. The largest 64-bit size has 20
        // digits, so 32 bytes hold it.
        std::snprintf(size, sizeof size, "%12llu", static_cast<unsigned long long>(b.size));
        std::cout << "  " << size << "  " << b.sha256 << "  " << b.name;
        if (b.loadPath != b.name) std::cout << "  <- " << b.loadPath;
        // Load paths that are URLs or start with '{' are not looked up beside the catalog; they
        // are listed without a verdict and do not affect the exit code.
        if (options.verify && !platform::HasUrlScheme(b.loadPath) && b.loadPath.front() != '{') {
            fs::path file = platform::ResolveBeside(options.catalog.string(), b.loadPath);
            std::uint64_t got = 0;
            auto hash = platform::Sha256FileHex(file, &got);
            const char* verdict = !hash                                  ? "MISSING"
                                  : (got == b.size && *hash == b.sha256) ? "ok"
                                                                         : "DOES NOT MATCH";
            // Same conditions as the verdict above: change both together, or the printed word and
            // the exit code will disagree.
            if (!hash || got != b.size || *hash != b.sha256) ++problems;
            std::cout << "  [" << verdict << "]";
        }
        std::cout << "\n";
    }
    std::cout << "  total " << total << " bytes\n";
    if (!options.bundlesOnly) {
        std::cout << "\nkeys:\n";
        for (const auto& l : catalog->locations) {
            std::cout << "  " << l.key << "  (" << platform::ResourceTypeName(l.type) << ", " << l.bundle
                      << ":" << l.entry << ")";
            if (!l.labels.empty()) {
                std::cout << "  [";
                for (std::size_t i = 0; i < l.labels.size(); ++i) std::cout << (i ? ", " : "") << l.labels[i];
                std::cout << "]";
            }
            std::cout << "\n";
        }
    }
    return problems == 0 ? 0 : 1;
}

}  // namespace

static const PackCommandRegistration kInspect{
    "inspect", [](CLI::App& app, PackContext& context) {
        auto options = std::make_shared<InspectOptions>();
        auto* sub = app.add_subcommand("inspect", "list a catalog's bundles, sizes and keys");
        sub->add_option("catalog", options->catalog, "catalog file (catalog_<version>.json)")->required();
        sub->add_flag("--verify", options->verify, "hash the bundles found beside the catalog");
        sub->add_flag("--bundles", options->bundlesOnly, "list bundles only");
        sub->callback([options, &context] { context.exitCode = RunInspect(*options); });
    }};
