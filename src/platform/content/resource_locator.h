#pragma once
// A loaded catalog: every key (primary keys, labels, bundle names) mapped to its locations.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/content/content_catalog.h"
#include "platform/content/placeholders.h"
#include "platform/content/resource_location.h"

namespace platform {

class ResourceLocator {
public:
    // catalogPath is the file or URL the catalog was read from; relative load paths resolve beside it.
    static std::shared_ptr<ResourceLocator> Create(ContentCatalog catalog, std::string locatorId,
                                                   std::string_view catalogPath,
                                                   const Placeholders& placeholders);

    const std::string& LocatorId() const { return m_LocatorId; }
    const std::string& Version() const { return m_Version; }
    // Every key in catalog order: each location's primary key and labels as first seen, then bundle names.
    const std::vector<std::string_view>& Keys() const { return m_Keys; }
    const std::vector<LocationPtr>& Bundles() const { return m_Bundles; }
    std::size_t LocationCount() const { return m_LocationCount; }

    // Appends the locations under key (all, or those of one type); true when at least one was found.
    bool Locate(std::string_view key, std::optional<ResourceType> type, std::vector<LocationPtr>& out) const;
    const ResourceLocation* FindBundle(std::string_view name) const;

private:
    static constexpr std::uint32_t kNoKey = 0xffffffffu;

    std::uint32_t FindKey(std::string_view key) const;
    std::uint32_t AddKey(std::string_view key);
    // Location number n: the assets first, then the bundles.
    const ResourceLocation& At(std::uint32_t n) const;
    LocationPtr LocationAt(std::uint32_t n) const;

    std::string m_LocatorId;
    std::string m_Version;
    // Assets and bundles each live in one block that never grows after Create; the pointers handed out
    // share the block they point into, so a catalog costs no allocation per location for its entries.
    // Assets point at bundles and never the other way, so the blocks hold no cycle.
    std::shared_ptr<std::vector<ResourceLocation>> m_Assets;
    std::shared_ptr<std::vector<ResourceLocation>> m_BundleBlock;
    std::vector<LocationPtr> m_Bundles;
    // Keys by id, viewing strings owned by the blocks above.
    std::vector<std::string_view> m_Keys;
    // The locations of key id k are m_Postings[m_KeyStart[k] .. m_KeyStart[k + 1]), in catalog order.
    std::vector<std::uint32_t> m_KeyStart;
    std::vector<std::uint32_t> m_Postings;
    // Open addressing over the keys: high 32 bits a hash tag, low 32 bits key id + 1 (0: empty).
    std::vector<std::uint64_t> m_Slots;
    std::size_t m_LocationCount = 0;
};

}  // namespace platform
