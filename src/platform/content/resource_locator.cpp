/*
 * Turns a catalog into a compact index from keys to locations. Create fills the bundle block
 * first, because assets point at bundles, then the asset block, and last the key table over both.
 * Lookups hash a key to its id, read that id's range in m_Postings and turn each location number
 * into a reference or a shared pointer. The index is filled only inside Create, and the lookups
 * just read it.
 */
#include "platform/content/resource_locator.h"

#include <bit>
#include <functional>
#include <unordered_map>

#include "platform/content/content_paths.h"

namespace platform {

namespace {

// The low bits choose the starting slot and the upper 32 bits serve as the tag. Where size_t has
// 32 bits the tag is zero, and the string comparison alone tells keys apart.
std::uint64_t KeyHash(std::string_view key) {
    return std::hash<std::string_view>{}(key);
}

}  // namespace

std::shared_ptr<ResourceLocator> ResourceLocator::Create(ContentCatalog catalog, std::string locatorId,
                                                         std::string_view catalogPath,
                                                         const Placeholders& placeholders) {
    auto loc = std::make_shared<ResourceLocator>();
    loc->m_LocatorId = std::move(locatorId);
    loc->m_Version = std::move(catalog.version);

    loc->m_BundleBlock = std::make_shared<std::vector<ResourceLocation>>();
    auto& bundles = *loc->m_BundleBlock;
    // This reserve is required: bundleByName views the names and m_Bundles points at the elements,
    // so a reallocation would leave both dangling.
    bundles.reserve(catalog.bundles.size());
    loc->m_Bundles.reserve(catalog.bundles.size());
    std::unordered_map<std::string_view, std::size_t> bundleByName;
    bundleByName.reserve(catalog.bundles.size());
    for (auto& b : catalog.bundles) {
        ResourceLocation& bl = bundles.emplace_back();
        bl.PrimaryKey = std::move(b.name);
        std::string id = placeholders.Expand(b.loadPath);
        // Tested after expansion, so "{AppDataPath}/a.zip" counts as absolute once its value
        // starts with a slash. An id with a scheme or a leading slash is kept; others, the empty
        // one included, resolve beside the catalog.
        if (!HasUrlScheme(id) && (id.empty() || id.front() != '/')) id = ResolveBeside(catalogPath, id);
        bl.InternalId = std::move(id);
        bl.Type = ResourceType::Bundle;
        bl.Size = b.size;
        bl.Hash = std::move(b.sha256);
        // For a repeated name emplace keeps the first entry, so assets bind to the first bundle of
        // that name.
        bundleByName.emplace(bl.PrimaryKey, bundles.size() - 1);
        // The pointer shares ownership of the whole block, so holding one bundle keeps all of them
        // in memory.
        loc->m_Bundles.emplace_back(loc->m_BundleBlock, &bl);
    }

    loc->m_Assets = std::make_shared<std::vector<ResourceLocation>>();
    auto& assets = *loc->m_Assets;
    assets.reserve(catalog.locations.size());
    std::size_t occurrences = bundles.size();
    for (auto& cl : catalog.locations) {
        // Parse has checked every bundle name; a catalog built in memory may not have been.
        auto bundle = bundleByName.find(cl.bundle);
        // Skipped before an element is added, so the numbering of assets has no gaps.
        if (bundle == bundleByName.end()) continue;
        ResourceLocation& l = assets.emplace_back();
        l.PrimaryKey = std::move(cl.key);
        l.InternalId = std::move(cl.entry);
        l.Type = cl.type;
        l.Labels = std::move(cl.labels);
        l.Dependencies.reserve(1 + cl.dependencies.size());
        l.Dependencies.push_back(loc->m_Bundles[bundle->second]);
        for (const auto& dep : cl.dependencies) {
            auto d = bundleByName.find(dep);
            // The asset's own bundle is already first in the list, so it is not added again;
            // unknown names are dropped.
            if (d != bundleByName.end() && d->second != bundle->second)
                l.Dependencies.push_back(loc->m_Bundles[d->second]);
        }
        occurrences += 1 + l.Labels.size();
    }
    loc->m_LocationCount = assets.size();

    // Every key occurrence becomes (key id, location number); a counting pass then lays each key's
    // locations out contiguously, in the order they were met.
    loc->m_Slots.assign(std::bit_ceil(std::max<std::size_t>(16, occurrences * 2)), 0);
    loc->m_Keys.reserve(occurrences);
    std::vector<std::uint32_t> keyOf;
    keyOf.reserve(occurrences);
    // Keys are added only now that both blocks are complete, since m_Keys views their strings. The
    // fill loops below must walk the occurrences in this same order.
    for (const auto& l : assets) {
        keyOf.push_back(loc->AddKey(l.PrimaryKey));
        for (const auto& label : l.Labels) keyOf.push_back(loc->AddKey(label));
    }
    for (const auto& b : bundles) keyOf.push_back(loc->AddKey(b.PrimaryKey));

    // Counts go one place to the right so that the running sum yields start offsets. Assets A and
    // B sharing label L, plus bundle X, give keyOf 0,1,2,1,3, counts 0,1,2,1,1 and starts
    // 0,1,3,4,5; the postings become 0,0,1,1,2.
    loc->m_KeyStart.assign(loc->m_Keys.size() + 1, 0);
    for (std::uint32_t k : keyOf) ++loc->m_KeyStart[k + 1];
    for (std::size_t k = 1; k < loc->m_KeyStart.size(); ++k) loc->m_KeyStart[k] += loc->m_KeyStart[k - 1];
    loc->m_Postings.resize(keyOf.size());
    // A working copy of the starts that moves forward as each key's range fills, leaving
    // m_KeyStart intact for lookups.
    std::vector<std::uint32_t> next(loc->m_KeyStart.begin(), loc->m_KeyStart.end() - 1);
    std::size_t occurrence = 0;
    for (std::uint32_t n = 0; n < assets.size(); ++n)
        for (std::size_t i = 0; i <= assets[n].Labels.size(); ++i)
            loc->m_Postings[next[keyOf[occurrence++]]++] = n;
    for (std::uint32_t n = 0; n < bundles.size(); ++n)
        loc->m_Postings[next[keyOf[occurrence++]]++] = static_cast<std::uint32_t>(assets.size()) + n;
    return loc;
}

std::uint32_t ResourceLocator::FindKey(std::string_view key) const {
    // A locator not built by Create has no slots, and the mask below would wrap around.
    if (m_Slots.empty()) return kNoKey;
    const std::uint64_t h = KeyHash(key);
    const std::uint64_t tag = h >> 32;
    const std::size_t mask = m_Slots.size() - 1;
    for (std::size_t i = h & mask;; i = (i + 1) & mask) {
        const std::uint64_t s = m_Slots[i];
        if (s == 0) return kNoKey;
        const auto id = static_cast<std::uint32_t>(s) - 1;
        if ((s >> 32) == tag && m_Keys[id] == key) return id;
    }
}

// Returns the existing id for a known key, otherwise takes the first empty slot on its probe path.
// It needs m_Slots already sized, and the key's characters must outlive the locator's use of them.
std::uint32_t ResourceLocator::AddKey(std::string_view key) {
    const std::uint64_t h = KeyHash(key);
    const std::uint64_t tag = h >> 32;
    const std::size_t mask = m_Slots.size() - 1;
    for (std::size_t i = h & mask;; i = (i + 1) & mask) {
        const std::uint64_t s = m_Slots[i];
        if (s == 0) {
            const auto id = static_cast<std::uint32_t>(m_Keys.size());
            m_Keys.push_back(key);
            // Storing id + 1 keeps a used slot nonzero even with tag 0 and id 0. Tag 0xAB with id
            // 4 is stored as 0xAB00000005.
            m_Slots[i] = (tag << 32) | (id + 1);
            return id;
        }
        const auto id = static_cast<std::uint32_t>(s) - 1;
        if ((s >> 32) == tag && m_Keys[id] == key) return id;
    }
}

const ResourceLocation& ResourceLocator::At(std::uint32_t n) const {
    return n < m_LocationCount ? (*m_Assets)[n] : *m_Bundles[n - m_LocationCount];
}

LocationPtr ResourceLocator::LocationAt(std::uint32_t n) const {
    // Shares ownership of the asset block, so the location stays valid after the locator is gone.
    if (n < m_LocationCount) return LocationPtr(m_Assets, &(*m_Assets)[n]);
    return m_Bundles[n - m_LocationCount];
}

bool ResourceLocator::Locate(std::string_view key, std::optional<ResourceType> type,
                             std::vector<LocationPtr>& out) const {
    const std::uint32_t k = FindKey(key);
    if (k == kNoKey) return false;
    bool found = false;
    for (std::uint32_t p = m_KeyStart[k]; p < m_KeyStart[k + 1]; ++p) {
        const std::uint32_t n = m_Postings[p];
        // A key that exists only with other types adds nothing, and the result is then false, as
        // for an unknown key.
        if (type && At(n).Type != *type) continue;
        out.push_back(LocationAt(n));
        found = true;
    }
    return found;
}

const ResourceLocation* ResourceLocator::FindBundle(std::string_view name) const {
    const std::uint32_t k = FindKey(name);
    if (k == kNoKey) return nullptr;
    // An asset key or label may equal a bundle name, so the postings are searched for the first
    // one that is a bundle.
    for (std::uint32_t p = m_KeyStart[k]; p < m_KeyStart[k + 1]; ++p)
        if (const ResourceLocation& l = At(m_Postings[p]); l.IsBundle()) return &l;
    return nullptr;
}

}  // namespace platform
