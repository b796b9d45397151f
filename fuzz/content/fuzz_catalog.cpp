// Catalog text from the network: parsing never crashes, and whatever parses survives its own round trip and
// yields a locator whose bundle ids stay where they belong.
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "platform/content/content_catalog.h"
#include "platform/content/content_paths.h"
#include "platform/content/resource_locator.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string_view text(reinterpret_cast<const char*>(data), size);
    auto catalog = platform::ContentCatalog::Parse(text);
    if (!catalog) {
        if (catalog.message().empty()) std::abort();  // every failure says why
        return 0;
    }
    if (!catalog->Validate().empty()) std::abort();
    auto again = platform::ContentCatalog::Parse(catalog->ToJson());
    if (!again || again->ToJson() != catalog->ToJson()) std::abort();
    for (const auto& b : catalog->bundles)
        if (!platform::IsValidBundleName(b.name)) std::abort();
    platform::Placeholders placeholders;
    placeholders.Set("AppDataPath", "/app");
    auto locator = platform::ResourceLocator::Create(std::move(*catalog), "fuzz",
                                                     "https://cdn/c/catalog.json", placeholders);
    for (auto key : locator->Keys()) {
        std::vector<platform::LocationPtr> out;
        if (!locator->Locate(key, std::nullopt, out)) std::abort();
    }
    return 0;
}
