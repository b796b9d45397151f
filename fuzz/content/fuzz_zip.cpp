// Bundle bytes: opening and reading never crash, and no entry that could name a path outside the bundle is
// ever listed.
#include <cstdint>
#include <cstdlib>
#include <span>

#include "platform/content/content_bundle.h"
#include "platform/content/content_paths.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    auto opened = platform::ContentBundle::OpenMemory(std::span<const std::uint8_t>(data, size));
    if (!opened) return 0;
    const auto& bundle = *opened;
    for (const auto& entry : bundle->Entries()) {
        std::string_view name = entry;
        if (!name.empty() && name.back() == '/') name.remove_suffix(1);
        if (!platform::IsSafeRelativePath(name)) std::abort();
        // Declared sizes are attacker-chosen; small ones are read to exercise decompression.
        auto declared = bundle->EntrySize(entry);
        if (declared && *declared <= (1u << 20)) {
            auto bytes = bundle->Read(entry);
            if (bytes && bytes->size() != *declared) std::abort();
        }
    }
    return 0;
}
