// Loading a catalog of 5,000, 50,000 or 500,000 locations (parse, validate, build the key index) against
// parsing the same JSON alone. Goal: at most 1.5x the baseline, and the same time per location at any size.
#include <benchmark/benchmark.h>

#include <map>
#include <nlohmann/json.hpp>

#include "platform/content/content_catalog.h"
#include "platform/content/resource_locator.h"

namespace {

// Builds the JSON for one size on first use and keeps it, so the load and its baseline parse the
// very same text. The map never moves its elements, so a returned reference stays valid when other
// sizes are added.
const std::string& CatalogText(int locations) {
    static std::map<int, std::string> texts;
    auto& text = texts[locations];
    if (text.empty())
        text = [locations] {
            platform::ContentCatalog cat;
            cat.version = "1.2.37";
            constexpr int kBundles = 200;
            for (int b = 0; b < kBundles; ++b) {
                std::string name = "group" + std::to_string(b) + "_0123456789abcdef.bundle";
                // Each hash is 64 letters from a to f, the form of a SHA-256 in hex.
                cat.bundles.push_back({name, 1000000u + b, std::string(64, 'a' + b % 6), "bundles/" + name});
            }
            for (int i = 0; i < locations; ++i) {
                // This reference stays valid because the loop adds locations only, never bundles.
                // Location 12,345 falls in bundle 145, is a Sprite, has the path
                // ui/panel123/item12345.png and carries no label.
                const auto& bundle = cat.bundles[i % kBundles].name;
                std::string path =
                    "ui/panel" + std::to_string(i / 100) + "/item" + std::to_string(i) + ".png";
                std::vector<std::string> labels;
                if (i % 10 == 0) labels.push_back("icons");
                cat.locations.push_back(
                    {"Assets/Contents/" + path,
                     i % 2 ? platform::ResourceType::Sprite : platform::ResourceType::Texture,
                     bundle,
                     path,
                     labels,
                     {}});
            }
            return cat.ToJson();
        }();
    return text;
}

void BM_CatalogLoad(benchmark::State& state) {
    const std::string& text = CatalogText(static_cast<int>(state.range(0)));
    platform::Placeholders placeholders;
    for (auto _ : state) {
        // Parsed again in each iteration, since the locator takes the catalog by move.
        auto catalog = platform::ContentCatalog::Parse(text);
        if (!catalog) state.SkipWithError(catalog.message().c_str());
        auto locator = platform::ResourceLocator::Create(std::move(*catalog), "bench",
                                                         "https://cdn/catalog_1.2.37.json", placeholders);
        benchmark::DoNotOptimize(locator);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
    // An inverted rate: locations per second turned into seconds per location. 10 ms for 5,000
    // locations shows as 2 microseconds, and equal values across the sizes mean that the cost
    // grows linearly.
    state.counters["seconds_per_location"] =
        benchmark::Counter(static_cast<double>(state.iterations() * state.range(0)),
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

// Parses the same text into a plain JSON tree. Destroying the tree falls inside the timed loop, as
// destroying the locator does above.
void BM_CatalogLoad_Baseline(benchmark::State& state) {
    const std::string& text = CatalogText(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        auto json = nlohmann::json::parse(text);
        benchmark::DoNotOptimize(json);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}

}  // namespace

BENCHMARK(BM_CatalogLoad)->Arg(5000)->Arg(50000)->Arg(500000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CatalogLoad_Baseline)->Arg(5000)->Arg(50000)->Arg(500000)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
