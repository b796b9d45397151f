#pragma once
// A loaded catalog: every key (primary keys, labels, bundle names) mapped to its locations.
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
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
    std::string m_LocatorId;
    std::string m_Version;
    std::vector<LocationPtr> m_Bundles;
    std::vector<LocationPtr> m_Locations;
    std::vector<std::string_view> m_Keys;
    // Keys view strings owned by the locations above, which never move.
    std::unordered_map<std::string_view, std::vector<LocationPtr>> m_ByKey;
    std::size_t m_LocationCount = 0;
};

}  // namespace platform
