#include "platform/content/resource_locator.h"

#include "platform/content/content_paths.h"

namespace platform {

std::shared_ptr<ResourceLocator> ResourceLocator::Create(ContentCatalog catalog, std::string locatorId,
                                                         std::string_view catalogPath,
                                                         const Placeholders& placeholders) {
    auto loc = std::make_shared<ResourceLocator>();
    loc->m_LocatorId = std::move(locatorId);
    loc->m_Version = std::move(catalog.version);
    loc->m_Bundles.reserve(catalog.bundles.size());
    loc->m_Locations.reserve(catalog.locations.size());
    loc->m_ByKey.reserve(catalog.locations.size() + catalog.bundles.size() + 16);
    loc->m_Keys.reserve(catalog.locations.size() + catalog.bundles.size());

    std::unordered_map<std::string_view, LocationPtr> bundleByName;
    bundleByName.reserve(catalog.bundles.size());
    for (auto& b : catalog.bundles) {
        auto bl = std::make_shared<ResourceLocation>();
        bl->PrimaryKey = std::move(b.name);
        std::string id = placeholders.Expand(b.loadPath);
        if (!HasUrlScheme(id) && (id.empty() || id.front() != '/')) id = ResolveBeside(catalogPath, id);
        bl->InternalId = std::move(id);
        bl->Type = ResourceType::Bundle;
        bl->Size = b.size;
        bl->Hash = std::move(b.sha256);
        bundleByName.emplace(bl->PrimaryKey, bl);
        loc->m_Bundles.push_back(std::move(bl));
    }

    auto addKey = [&](std::string_view key, const LocationPtr& l) {
        auto [it, inserted] = loc->m_ByKey.try_emplace(key);
        if (inserted) loc->m_Keys.push_back(key);
        it->second.push_back(l);
    };
    for (auto& cl : catalog.locations) {
        auto l = std::make_shared<ResourceLocation>();
        l->PrimaryKey = std::move(cl.key);
        l->InternalId = std::move(cl.entry);
        l->Type = cl.type;
        l->Labels = std::move(cl.labels);
        l->Dependencies.reserve(1 + cl.dependencies.size());
        // Parse has checked every bundle name; a catalog built in memory may not have been.
        auto bundle = bundleByName.find(cl.bundle);
        if (bundle == bundleByName.end()) continue;
        l->Dependencies.push_back(bundle->second);
        for (const auto& dep : cl.dependencies) {
            auto d = bundleByName.find(dep);
            if (d != bundleByName.end() && d->second != bundle->second) l->Dependencies.push_back(d->second);
        }
        LocationPtr cp = l;
        loc->m_Locations.push_back(cp);
        addKey(cp->PrimaryKey, cp);
        for (const auto& label : cp->Labels) addKey(label, cp);
    }
    for (const auto& b : loc->m_Bundles) addKey(b->PrimaryKey, b);
    loc->m_LocationCount = loc->m_Locations.size();
    return loc;
}

bool ResourceLocator::Locate(std::string_view key, std::optional<ResourceType> type,
                             std::vector<LocationPtr>& out) const {
    auto it = m_ByKey.find(key);
    if (it == m_ByKey.end()) return false;
    bool found = false;
    for (const auto& l : it->second) {
        if (type && l->Type != *type) continue;
        out.push_back(l);
        found = true;
    }
    return found;
}

const ResourceLocation* ResourceLocator::FindBundle(std::string_view name) const {
    auto it = m_ByKey.find(name);
    if (it == m_ByKey.end()) return nullptr;
    for (const auto& l : it->second)
        if (l->IsBundle()) return l.get();
    return nullptr;
}

}  // namespace platform
