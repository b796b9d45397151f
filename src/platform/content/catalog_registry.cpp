/*
 * Keeps the ordered list of catalogs that keys are looked up in, and decides which bundles those
 * keys need and whether they must be fetched. Initialize picks the starting catalog from the
 * cached copies or the built-in one; later loads add to the list or replace an entry in place. For
 * each locator a source record keeps its URL, hash and whether it is remote, which the update
 * check compares with the server. Fetches finish through callbacks, and batch operations count
 * their pending answers in a shared state.
 */
#include "platform/content/catalog_registry.h"

#include <algorithm>
#include <cctype>
#include <charconv>

#include "platform/content/bundle_cache.h"
#include "platform/content/content_catalog.h"
#include "platform/content/content_hash.h"
#include "platform/content/content_paths.h"
#include "platform/content/deferred_calls.h"
#include "platform/core/log.h"
#include "platform/core/string_util.h"
#include "platform/http/http_client.h"

namespace platform {

namespace fs = std::filesystem;

namespace {

// Numeric where both parts are numbers ("1.10" > "1.9"), text otherwise; more parts is newer.
int CompareVersions(std::string_view a, std::string_view b) {
    // "1.10" against "1.9" ties on 1, then 10 > 9 returns 1. "1.2" against "1.2.0" ties twice,
    // then the empty third part sorts before "0" as text and returns -1.
    while (!a.empty() || !b.empty()) {
        auto take = [](std::string_view& s) {
            std::size_t dot = s.find('.');
            std::string_view part = s.substr(0, dot);
            // Without a dot the rest becomes empty, which is what ends the loop.
            s = dot == std::string_view::npos ? std::string_view() : s.substr(dot + 1);
            return part;
        };
        std::string_view pa = take(a), pb = take(b);
        unsigned long long na = 0, nb = 0;
        auto ra = std::from_chars(pa.data(), pa.data() + pa.size(), na);
        auto rb = std::from_chars(pb.data(), pb.data() + pb.size(), nb);
        // The whole part must parse: "10b", or a number too large for the type, is compared as
        // text instead.
        bool numA = !pa.empty() && ra.ec == std::errc() && ra.ptr == pa.data() + pa.size();
        bool numB = !pb.empty() && rb.ec == std::errc() && rb.ptr == pb.data() + pb.size();
        if (numA && numB) {
            if (na != nb) return na < nb ? -1 : 1;
        } else if (int c = pa.compare(pb); c != 0) {
            return c < 0 ? -1 : 1;
        }
    }
    return 0;
}

// With the hash in the key, the same bundle listed by two catalogs counts once, while two builds
// of it count separately.
std::string BundleKey(const ResourceLocation& b) {
    return b.PrimaryKey + "@" + b.Hash;
}

// "a/catalog.json?v=2" becomes "a/catalog.hash?v=2": the query or fragment is cut off, the ending
// swapped and the tail put back. A URL whose path does not end in ".json" gives an empty string,
// which GetLocatorInfo takes as not updatable.
std::string HashUrlOf(const std::string& catalogUrl) {
    std::string_view u = catalogUrl;
    std::size_t cut = u.find_first_of("?#");
    std::string_view base = u.substr(0, cut);
    if (base.size() < 5 || base.substr(base.size() - 5) != ".json") return {};
    std::string out(base.substr(0, base.size() - 5));
    out += ".hash";
    if (cut != std::string_view::npos) out += u.substr(cut);
    return out;
}

}  // namespace

CatalogRegistry::CatalogRegistry(HttpClient& http, BundleCache& cache, DeferredCalls& deferred,
                                 const fs::path& appDataPath, const fs::path& persistentDataPath)
    : m_Http(http), m_Cache(cache), m_Deferred(deferred), m_AppDataPath(appDataPath) {
    // These values are handed to every locator that ParseLocator creates.
    m_Placeholders.Set("AppDataPath", appDataPath.string());
    m_Placeholders.Set("PersistentDataPath", persistentDataPath.string());
}

// HTTP completions hold a weak reference to this flag and do nothing once it is false, since their
// callbacks use `this`.
CatalogRegistry::~CatalogRegistry() {
    *m_Alive = false;
}

// With no transform set, the internal id is used as it is. The result may be a local path rather
// than a URL, so callers test it with HasUrlScheme.
std::string CatalogRegistry::TransformLocationId(const ResourceLocation& location) const {
    return m_Transform ? m_Transform(location) : location.InternalId;
}

Result<std::shared_ptr<ResourceLocator>> CatalogRegistry::ParseLocator(const std::string& text,
                                                                       const std::string& url,
                                                                       const std::string& locatorId) const {
    auto catalog = ContentCatalog::Parse(text);
    if (!catalog) return Status::Error(url + ": " + catalog.message());
    return ResourceLocator::Create(std::move(*catalog), locatorId, url, m_Placeholders);
}

// Runs to the end before returning and succeeds even when no catalog could be used; the list is
// then empty and lookups find nothing. Calling it again starts over, dropping catalogs loaded
// since.
AsyncOperation<void> CatalogRegistry::Initialize() {
    auto op = AsyncOperation<void>::Create("ContentSystem.Initialize");
    m_Locators.clear();
    m_Sources.clear();
    m_Builtin.reset();
    m_Activated.reset();
    m_ActivatedStem.clear();

    fs::path builtinFile = m_AppDataPath / "Content" / "catalog.json";
    std::error_code ec;
    // The built-in catalog is read first because the completeness check further down asks
    // NeedsDownload, which counts built-in twins as available. A missing file is not an error.
    if (fs::exists(builtinFile, ec)) {
        auto text = ReadFileText(builtinFile);
        if (!text) {
            Log::Error("content: the built-in catalog is unusable: unreadable");
        } else if (auto parsed = ParseLocator(*text, builtinFile.string(), kBuiltinLocatorId)) {
            m_Builtin = std::move(*parsed);
        } else {
            Log::Error("content: the built-in catalog is unusable: " + parsed.message());
        }
    }

    struct Candidate {
        std::shared_ptr<ResourceLocator> locator;
        BundleCache::CachedCatalog cached;
        fs::file_time_type time;
    };
    std::vector<Candidate> candidates;
    for (auto& cached : m_Cache.Catalogs()) {
        auto text = ReadFileText(cached.file);
        std::shared_ptr<ResourceLocator> locator;
        std::string error;  // stays empty for an unreadable copy
        if (text) {
            auto parsed = ParseLocator(*text, cached.url, cached.url);
            if (parsed)
                locator = std::move(*parsed);
            else
                error = parsed.message();
        }
        if (!locator) {
            Log::Warning("content: dropping damaged cached catalog " + cached.file.string() + ": " + error);
            m_Cache.RemoveCatalog(cached);
            continue;
        }
        auto time = fs::last_write_time(cached.file, ec);
        candidates.push_back({std::move(locator), std::move(cached), time});
    }
    // Newest version first; between equal versions, the file written last wins.
    std::sort(candidates.begin(), candidates.end(), [](const Candidate& a, const Candidate& b) {
        int c = CompareVersions(a.locator->Version(), b.locator->Version());
        return c != 0 ? c > 0 : a.time > b.time;
    });
    // Takes the newest catalog whose bundles are all at hand. If version 3 lacks one bundle and
    // version 2 lacks none, version 2 is used, so the start never depends on a download.
    for (auto& c : candidates) {
        bool complete = true;
        for (const auto& b : c.locator->Bundles()) {
            BundleFetch fetch{b, TransformLocationId(*b)};
            // A bundle with a URL must be cached or have a built-in twin; one with a local path
            // must exist on disk.
            bool available = HasUrlScheme(fetch.url) ? !NeedsDownload(fetch) : fs::exists(fetch.url, ec);
            if (!available) {
                complete = false;
                break;
            }
        }
        if (!complete) continue;
        // Held apart from the locator list, so CollectInUse still protects these bundles after the
        // locator is replaced or removed.
        m_Activated = c.locator;
        m_ActivatedStem = BundleCache::CatalogStem(c.cached.url);
        // The stored hash is trimmed because CheckForCatalogUpdates compares it with trimmed text.
        AddLocator(c.locator, {c.cached.url, std::string(platform::TrimWhitespace(c.cached.hash)), true});
        Log::Info("content: using the downloaded catalog " + c.cached.url + " (version " +
                  c.locator->Version() + ")");
        break;
    }
    // The built-in catalog is listed only as the fallback, but m_Builtin stays set either way, so
    // its bundles can still serve as twins.
    if (!m_Activated && m_Builtin) AddLocator(m_Builtin, {builtinFile.string(), {}, false});
    op.Succeed();
    return op;
}

// Ids are unique in the list. Loading A again in [A, B] gives [new A, B], so the lookup order
// stays the same.
void CatalogRegistry::AddLocator(std::shared_ptr<ResourceLocator> locator, LocatorSource source) {
    for (auto& l : m_Locators) {
        if (l->LocatorId() == locator->LocatorId()) {
            l = locator;
            m_Sources[locator->LocatorId()] = std::move(source);
            return;
        }
    }
    // The source is recorded first, because `locator` is empty after the move below.
    m_Sources[locator->LocatorId()] = std::move(source);
    m_Locators.push_back(std::move(locator));
}

std::shared_ptr<ResourceLocator> CatalogRegistry::FindLocator(std::string_view locatorId) const {
    for (const auto& l : m_Locators)
        if (l->LocatorId() == locatorId) return l;
    return nullptr;
}

// m_Builtin and m_Activated are left alone, so twins still work and the activated bundles stay
// protected from cleaning.
void CatalogRegistry::RemoveAllLocators() {
    m_Locators.clear();
    m_Sources.clear();
}

void CatalogRegistry::RemoveLocator(std::string_view locatorId) {
    std::erase_if(m_Locators, [&](const auto& l) { return l->LocatorId() == locatorId; });
    if (auto it = m_Sources.find(locatorId); it != m_Sources.end()) m_Sources.erase(it);
}

// `done` receives success, the text and the error; on failure the text is empty, on success the
// error is.
void CatalogRegistry::FetchCatalog(const std::string& url,
                                   std::function<void(bool, std::string, std::string)> done) {
    if (HasUrlScheme(url)) {
        HttpRequestOptions options;
        options.fresh = true;
        auto request = m_Http.Get(url, options);
        std::weak_ptr<bool> alive = m_Alive;
        request->OnCompleted([alive, done = std::move(done)](HttpRequest& r) {
            if (auto a = alive.lock(); !a || !*a) return;
            if (r.Succeeded())
                done(true, r.TakeText(), {});
            else
                done(false, {}, "catalog " + r.Url() + ": " + r.Error());
        });
        return;
    }
    // Local files answer from the next pump, like every other load.
    m_Deferred.Post([url, done = std::move(done)] {
        auto text = ReadFileText(url);
        if (text)
            done(true, std::move(*text), {});
        else
            done(false, {}, "catalog " + url + ": cannot read the file");
    });
}

// The URL doubles as the locator id, so loading the same URL again replaces the earlier locator.
AsyncOperation<std::shared_ptr<ResourceLocator>> CatalogRegistry::LoadContentCatalog(const std::string& url) {
    auto op = AsyncOperation<std::shared_ptr<ResourceLocator>>::Create("LoadContentCatalog " + url);
    FetchCatalog(url, [this, op, url](bool ok, std::string text, std::string error) mutable {
        if (!ok) {
            Log::Error("content: " + error);
            op.Fail(std::move(error));
            return;
        }
        // Parsing comes before storing, so text that does not parse never replaces the cached copy
        // and the current locator stays in place.
        auto parsed = ParseLocator(text, url, url);
        if (!parsed) {
            Log::Error("content: " + parsed.message());
            op.Fail(parsed.message());
            return;
        }
        std::shared_ptr<ResourceLocator> locator = std::move(*parsed);
        std::string hash = Sha256Hex(text);
        bool remote = HasUrlScheme(url);
        // Only remote catalogs are copied to the cache. A failed copy costs just the next start,
        // so it is a warning and the catalog is used anyway.
        if (remote)
            if (Status stored = m_Cache.StoreCatalog(url, text, hash); !stored)
                Log::Warning("content: cannot keep a copy of the catalog: " + stored.message());
        // The locator is listed before the operation succeeds, so a completion handler can already
        // look up its keys.
        AddLocator(locator, {url, hash, remote});
        op.Succeed(std::move(locator));
    });
    return op;
}

std::optional<ResourceLocatorInfo> CatalogRegistry::GetLocatorInfo(std::string_view locatorId) const {
    auto it = m_Sources.find(locatorId);
    if (it == m_Sources.end()) return std::nullopt;
    ResourceLocatorInfo info;
    info.LocatorId = it->first;
    info.LocalHash = it->second.hash;
    // Local catalogs, the built-in one included, get no URLs here and keep CanUpdateContent at its
    // default, which leaves them out of update checks.
    if (it->second.remote) {
        info.CatalogUrl = it->second.url;
        info.HashUrl = HashUrlOf(it->second.url);
        info.CanUpdateContent = !info.HashUrl.empty();
    }
    return info;
}

AsyncOperation<std::vector<std::string>> CatalogRegistry::CheckForCatalogUpdates() {
    auto op = AsyncOperation<std::vector<std::string>>::Create("CheckForCatalogUpdates");
    struct State {
        std::size_t pending = 0;
        std::vector<std::pair<std::string, bool>> results;  // locator order
        std::string error;
    };
    // The handlers share this state, and it lives until the last of them is gone.
    auto state = std::make_shared<State>();
    std::vector<std::pair<std::size_t, ResourceLocatorInfo>> checks;
    for (const auto& l : m_Locators) {
        auto info = GetLocatorInfo(l->LocatorId());
        if (!info || !info->CanUpdateContent) continue;
        // The slot is the size before the push. With a local catalog between two remote ones the
        // slots are 0 and 1, so ids come back in locator order however the answers arrive.
        checks.emplace_back(state->results.size(), *info);
        state->results.emplace_back(l->LocatorId(), false);
    }
    if (checks.empty()) {
        op.Succeed({});
        return op;
    }
    // Set before the first request goes out, so an early answer cannot bring the count to zero
    // while others are still to be sent.
    state->pending = checks.size();
    for (auto& [index, info] : checks) {
        HttpRequestOptions options;
        options.fresh = true;
        auto request = m_Http.Get(info.HashUrl, options);
        request->OnCompleted([op, state, index = index, local = info.LocalHash](HttpRequest& r) mutable {
            if (r.Succeeded()) {
                // Surrounding whitespace and upper-case hex digits in the hash file must not look
                // like a change.
                std::string remote(platform::TrimWhitespace(r.Text()));
                std::transform(remote.begin(), remote.end(), remote.begin(),
                               [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
                state->results[index].second = remote != local;
            } else if (state->error.empty()) {
                state->error = "catalog hash " + r.Url() + ": " + r.Error();
            }
            // Only the last answer ends the operation. One failed check fails the whole call with
            // the first error, even if other catalogs were found to differ.
            if (--state->pending > 0) return;
            if (!state->error.empty()) {
                Log::Error("content: " + state->error);
                op.Fail(state->error);
                return;
            }
            std::vector<std::string> changed;
            for (auto& [id, differs] : state->results)
                if (differs) changed.push_back(id);
            op.Succeed(std::move(changed));
        });
    }
    return op;
}

// Loads the named catalogs again without comparing hashes first. An empty list means every
// updatable one, and if there are none the result is empty.
AsyncOperation<std::vector<std::shared_ptr<ResourceLocator>>> CatalogRegistry::UpdateCatalogs(
    std::vector<std::string> ids) {
    using Locators = std::vector<std::shared_ptr<ResourceLocator>>;
    auto op = AsyncOperation<Locators>::Create("UpdateCatalogs");
    if (ids.empty()) {
        for (const auto& l : m_Locators)
            if (auto info = GetLocatorInfo(l->LocatorId()); info && info->CanUpdateContent)
                ids.push_back(l->LocatorId());
    }
    if (ids.empty()) {
        op.Succeed({});
        return op;
    }
    struct State {
        std::size_t pending = 0;
        Locators locators;
        std::string error;
    };
    auto state = std::make_shared<State>();
    state->pending = ids.size();
    state->locators.resize(ids.size());
    for (std::size_t i = 0; i < ids.size(); ++i) {
        auto source = m_Sources.find(ids[i]);
        // An id that cannot be updated counts as ended at once, while the other ids still load. If
        // it is the last one pending, no handler remains to end the operation, so it fails here.
        if (source == m_Sources.end() || !source->second.remote) {
            if (state->error.empty()) state->error = "no updatable catalog \"" + ids[i] + "\"";
            if (--state->pending == 0) op.Fail(state->error);
            continue;
        }
        std::string url = source->second.url;
        auto loaded = LoadContentCatalog(url);
        // Each result goes into the slot of its id, so the output follows `ids`. When one load
        // fails the operation fails, yet catalogs that did load are already in the list.
        loaded.Completed([op, state, i](const AsyncOperation<std::shared_ptr<ResourceLocator>>& r) mutable {
            if (r.Status() == AsyncOperationStatus::Succeeded)
                state->locators[i] = r.Result();
            else if (state->error.empty())
                state->error = r.error();
            if (--state->pending > 0) return;
            if (!state->error.empty())
                op.Fail(state->error);
            else
                op.Succeed(std::move(state->locators));
        });
    }
    return op;
}

std::vector<LocationPtr> CatalogRegistry::Locate(std::string_view key,
                                                 std::optional<ResourceType> type) const {
    std::vector<LocationPtr> out;
    // Matches are appended in locator order, so earlier catalogs come first.
    for (const auto& l : m_Locators) l->Locate(key, type, out);
    return out;
}

// One unknown key fails the whole call, so callers never act on a partial list. Two assets in the
// same bundle yield it once, which keeps its size from being counted twice.
Result<std::vector<BundleFetch>> CatalogRegistry::CollectBundles(const std::vector<std::string>& keys) const {
    std::vector<BundleFetch> out;
    std::set<std::string> seen;
    std::vector<LocationPtr> found;
    for (const auto& key : keys) {
        found.clear();
        for (const auto& l : m_Locators) l->Locate(key, std::nullopt, found);
        if (found.empty()) return Status::Error("no location for the key \"" + key + "\"");
        for (const auto& loc : found) {
            auto add = [&](const LocationPtr& b) {
                if (seen.insert(BundleKey(*b)).second) out.push_back({b, TransformLocationId(*b)});
            };
            if (loc->IsBundle()) add(loc);
            // Dependencies are taken as bundles themselves and are not followed any further.
            for (const auto& dep : loc->Dependencies) add(dep);
        }
    }
    return out;
}

// A twin must match in name and hash, have a local path and exist at the time of the call. The
// pointer belongs to m_Builtin and is good until Initialize replaces that.
const ResourceLocation* CatalogRegistry::BuiltinTwin(const ResourceLocation& bundle) const {
    if (!m_Builtin) return nullptr;
    const ResourceLocation* twin = m_Builtin->FindBundle(bundle.PrimaryKey);
    if (!twin || twin->Hash != bundle.Hash || HasUrlScheme(twin->InternalId)) return nullptr;
    std::error_code ec;
    return fs::exists(twin->InternalId, ec) ? twin : nullptr;
}

// The cache is asked first, so the built-in file is looked up only for bundles that are not
// cached.
bool CatalogRegistry::NeedsDownload(const BundleFetch& fetch) const {
    if (!HasUrlScheme(fetch.url)) return false;
    return !m_Cache.IsCached(*fetch.bundle) && !BuiltinTwin(*fetch.bundle);
}

// The pointers are borrowed from the locators, so they must be used before the locators change. A
// bundle can appear more than once, as the activated locator is usually in the list too.
void CatalogRegistry::CollectInUse(std::vector<const ResourceLocation*>& bundles,
                                   std::set<std::string>& catalogStems) const {
    auto keepLocator = [&](const std::shared_ptr<ResourceLocator>& l) {
        if (!l) return;
        for (const auto& b : l->Bundles()) bundles.push_back(b.get());
    };
    for (const auto& l : m_Locators) keepLocator(l);
    keepLocator(m_Activated);
    for (const auto& [id, source] : m_Sources)
        if (source.remote) catalogStems.insert(BundleCache::CatalogStem(source.url));
    // The activated catalog's stem is added separately, since its source record may have been
    // removed.
    if (!m_ActivatedStem.empty()) catalogStems.insert(m_ActivatedStem);
}

// Ends only the extra protection: if the locator is still listed, its keys resolve and
// CollectInUse still reports its bundles.
void CatalogRegistry::ForgetActivated() {
    m_Activated.reset();
    m_ActivatedStem.clear();
}

}  // namespace platform
