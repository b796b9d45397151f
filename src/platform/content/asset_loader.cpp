/*
 * Turns catalog keys into live engine objects: assets, template instances and scenes. A request
 * finds its location, opens the bundles it depends on, builds the object from the first of them
 * and keeps it in a map shared by later requests for that location. Each delivered asset carries a
 * hold; Release only lowers the count, and UnloadUnusedAssets does the destroying. Scenes go
 * another way: their text is registered as a source with SceneManager, and PumpScenes must be
 * called repeatedly to complete their handles. Files under the Resources folder are cached apart
 * and stay until UnloadAll.
 */
#include "platform/content/asset_loader.h"

#include <algorithm>

#include "platform/content/asset_builder.h"
#include "platform/content/bundle_store.h"
#include "platform/content/catalog_registry.h"
#include "platform/content/content_bundle.h"
#include "platform/content/content_paths.h"
#include "platform/content/deferred_calls.h"
#include "platform/core/log.h"
#include "platform/core/object.h"
#include "platform/core/scene_object.h"
#include "platform/core/transform.h"
#include "platform/scene_io/scene_file.h"

namespace platform {

namespace fs = std::filesystem;

// One cached asset, from first request to unload. While loading is true the requesters sit in
// waiting and holds stays 0; on success each waiter becomes one hold. The location pointer kept
// here also keeps valid the raw address that serves as the map key.
struct AssetLoader::LoadedAsset {
    LocationPtr location;
    ResourceType type = ResourceType::TextAsset;
    std::unique_ptr<Object> asset;
    SceneObject* templ = nullptr;                // templates belong to the world
    std::vector<std::unique_ptr<Object>> parts;  // what the asset refers to (a sprite's texture)
    std::vector<std::shared_ptr<ContentBundle>> bundles;
    int holds = 0;
    bool loading = true;
    std::vector<std::function<void(Object*, const std::string&)>> waiting;

    // Only one of templ and asset is expected to be filled, depending on the type; with neither
    // built yet the answer is null.
    Object* object() const { return templ ? static_cast<Object*>(templ) : asset.get(); }
    // The bundles are members, so they are let go only after this body has destroyed the asset,
    // its parts and the template.
    ~LoadedAsset() {
        // The asset goes before the parts it points at.
        asset.reset();
        parts.clear();
        if (templ) Object::DestroyImmediate(templ);
    }
};

// A scene load between its start and the completion of the caller's handle. The op inside is the
// caller's handle; instance.load is the engine's own operation, which PumpScenes polls.
struct AssetLoader::PendingScene {
    AsyncOperation<SceneInstance> op;
    SceneInstance instance;
    bool activateOnLoad = true;
};

// The SceneFile readers are only defaults, which SetSceneFileReaders can replace.
AssetLoader::AssetLoader(BundleStore& bundles, const CatalogRegistry& catalogs, DeferredCalls& deferred,
                         fs::path appDataPath)
    : m_Bundles(bundles),
      m_Catalogs(catalogs),
      m_Deferred(deferred),
      m_AppDataPath(std::move(appDataPath)),
      m_TemplateReader(&SceneFile::ReadTemplate),
      m_SceneReader(&SceneFile::ReadScene) {}

// Bundle callbacks may still arrive after this object is gone. They hold a weak pointer to this
// flag and return when it is expired or false, so it must be cleared before anything is torn down.
AssetLoader::~AssetLoader() {
    *m_Alive = false;
    UnloadAll();
}

// Looked up by name on each call, so nothing is cached here. The name is the key under which
// LoadSceneAsync registered the scene's source.
Scene* SceneInstance::scene() const {
    return SceneManager::GetSceneByName(name);
}

// Lets a scene loaded with activateOnLoad false go on to activate. The method is const, so the
// flag is set through a copy of the handle, and that copy is returned for the caller to wait on.
AsyncOperation<void> SceneInstance::ActivateAsync() const {
    AsyncOperation<void> op = load;
    op.SetAllowSceneActivation(true);
    return op;
}

namespace {

using Bytes = std::vector<std::uint8_t>;

}  // namespace

// The template reader is looked up at each build, so a change affects the next asset. A scene
// whose source is already registered keeps the reader it was registered with, and an empty scene
// reader makes LoadSceneAsync fail.
void AssetLoader::SetSceneFileReaders(TemplateFileReader templates, SceneFileReader scenes) {
    m_TemplateReader = std::move(templates);
    m_SceneReader = std::move(scenes);
}

// Reads the location's entry and builds it into the given record, whose type must be set
// beforehand because it selects the builder. The caller decides whether the record enters the
// maps.
Status AssetLoader::MakeAsset(const ResourceLocation& location, const ContentBundle& bundle,
                              LoadedAsset& into) {
    auto bytes = bundle.Read(location.InternalId);
    if (!bytes) return bytes.status();
    // Sibling files come from the same bundle. The reader captures that bundle by reference, so it
    // must not be used once the bundle is closed.
    SiblingReader sibling = [&bundle](const std::string& path) { return bundle.Read(path); };
    return BuildAsset(into.type, AssetName(location.InternalId), *bytes, location.InternalId, sibling,
                      m_TemplateReader, into.asset, into.templ, into.parts);
}

// The shared path behind the asynchronous asset loads. It either answers from the cache, joins a
// load under way, or starts one and answers when the last dependency has reported. A successful
// answer gives the receiver one hold.
void AssetLoader::LoadLocation(const LocationPtr& location,
                               std::function<void(Object*, const std::string&)> done) {
    // Answers always come from a later pump, never inside the request.
    auto answer = [this](std::function<void(Object*, const std::string&)> cb, Object* obj,
                         std::string error) {
        m_Deferred.Post([cb = std::move(cb), obj, error = std::move(error)] { cb(obj, error); });
    };
    if (auto it = m_Assets.find(location.get()); it != m_Assets.end()) {
        LoadedAsset& entry = *it->second;
        if (entry.loading) {
            entry.waiting.push_back(std::move(done));
        } else {
            // The hold is taken now, not when the answer is delivered; otherwise an
            // UnloadUnusedAssets in between could destroy the object the posted call points at.
            ++entry.holds;
            answer(std::move(done), entry.object(), {});
        }
        return;
    }
    const ResourceLocation* bundle = location->Bundle();
    if (!bundle) {
        answer(std::move(done), nullptr, "location \"" + location->PrimaryKey + "\" has no bundle");
        return;
    }
    // The record enters the map before any bundle is opened: a second request for the location
    // then joins its waiting list instead of building twice, and the completion callback has a
    // record to find.
    auto entry = std::make_unique<LoadedAsset>();
    entry->location = location;
    entry->type = location->Type;
    entry->waiting.push_back(std::move(done));
    m_Assets[location.get()] = std::move(entry);

    struct Gather {
        std::size_t pending = 0;
        std::vector<std::shared_ptr<ContentBundle>> bundles;
        std::string error;
    };
    auto gather = std::make_shared<Gather>();
    // The full count is set before the first open, so a bundle that completes at once cannot bring
    // it to zero while others are still to be requested.
    gather->pending = location->Dependencies.size();
    gather->bundles.resize(location->Dependencies.size());
    std::weak_ptr<bool> alive = m_Alive;
    for (std::size_t i = 0; i < location->Dependencies.size(); ++i) {
        m_Bundles.OpenBundle(location->Dependencies[i])
            .Completed(
                [this, alive, gather, i, location](const AsyncOperation<std::shared_ptr<ContentBundle>>& op) {
                    // This test comes before any use of a member, since the loader may have been
                    // destroyed while the bundle was opening.
                    if (auto a = alive.lock(); !a || !*a) return;
                    // Each result goes into the slot of its dependency, so bundles[0] is the first
                    // dependency even if it opens last. Only the first error is kept.
                    if (op.Status() == AsyncOperationStatus::Succeeded)
                        gather->bundles[i] = op.Result();
                    else if (gather->error.empty())
                        gather->error = op.error();
                    // All dependencies are waited for, even after one has failed. With three
                    // bundles the count goes 3, 2, 1, 0 and only the last callback continues.
                    if (--gather->pending > 0) return;
                    auto it = m_Assets.find(location.get());
                    // UnloadAll may have removed the record while the bundles were opening.
                    if (it == m_Assets.end()) return;
                    std::unique_ptr<LoadedAsset>& slot = it->second;
                    std::string error = gather->error;
                    if (error.empty()) {
                        // The asset is read from the first dependency; the others only have to be
                        // open.
                        if (Status made = MakeAsset(*location, *gather->bundles[0], *slot); !made)
                            error = made.message();
                    }
                    if (error.empty()) {
                        // The record keeps every dependency open for as long as the asset lives.
                        slot->bundles = std::move(gather->bundles);
                        slot->loading = false;
                        // Release and HoldCount are given only an object, and this entry leads
                        // them back to its location.
                        m_AssetOwners[slot->object()] = location.get();
                        auto waiting = std::move(slot->waiting);
                        slot->waiting.clear();
                        // Three requests that waited together give 3 holds, and a fourth made
                        // later gives 4. After four Release calls the asset is at 0 and can be
                        // unloaded.
                        slot->holds += static_cast<int>(waiting.size());
                        Object* obj = slot->object();
                        for (auto& w : waiting) m_Deferred.Post([w = std::move(w), obj] { w(obj, {}); });
                        return;
                    }
                    // Said once here, with the reason (a bad template key, a refused bundle entry, ...):
                    // the callers only learn that nothing came.
                    Log::Error("content: cannot load \"" + location->PrimaryKey + "\": " + error);
                    // The waiters are moved out first because erasing the record destroys its
                    // list. With the record gone, the next request for this location starts afresh
                    // instead of meeting a cached failure.
                    auto waiting = std::move(slot->waiting);
                    m_Assets.erase(it);
                    for (auto& w : waiting) m_Deferred.Post([w = std::move(w), error] { w(nullptr, error); });
                });
    }
}

// When several locations match, the first one is loaded. The caller owns one hold on the result
// and gives it back with Release.
AsyncOperation<Object*> AssetLoader::LoadAssetAsync(const std::string& key, ResourceType type) {
    auto op = AsyncOperation<Object*>::Create("LoadAssetAsync " + key);
    auto found = m_Catalogs.Locate(key, type);
    if (found.empty()) {
        std::string error = "no " + std::string(ResourceTypeName(type)) + " under the key \"" + key + "\"";
        Log::Warning("content: " + error);
        // Posted rather than failed here, so that the caller has the handle before it completes.
        m_Deferred.Post([op, error]() mutable { op.Fail(error); });
        return op;
    }
    LoadLocation(found.front(), [op](Object* obj, const std::string& error) mutable {
        if (obj)
            op.Succeed(obj);
        else
            op.Fail(error);
    });
    return op;
}

// Loads the union of what the keys match. One key without a match fails the whole request before
// any load starts, and so does an empty key list.
AsyncOperation<std::vector<Object*>> AssetLoader::LoadAssetsAsync(const std::vector<std::string>& keys,
                                                                  ResourceType type,
                                                                  std::function<void(Object*)> perObject) {
    auto op = AsyncOperation<std::vector<Object*>>::Create("LoadAssetsAsync");
    std::vector<LocationPtr> all;
    std::string error;
    for (const auto& key : keys) {
        auto found = m_Catalogs.Locate(key, type);
        if (found.empty() && error.empty())
            error = "no " + std::string(ResourceTypeName(type)) + " under the key \"" + key + "\"";
        // Keys may overlap: if one gives A and B and another gives B and C, the list is A, B, C.
        // Each location is loaded once and so carries one hold, not one per key.
        for (auto& l : found)
            if (std::none_of(all.begin(), all.end(), [&](const LocationPtr& x) { return x == l; }))
                all.push_back(std::move(l));
    }
    if (!error.empty() || all.empty()) {
        if (error.empty()) error = "no keys to load";
        Log::Warning("content: " + error);
        m_Deferred.Post([op, error]() mutable { op.Fail(error); });
        return op;
    }
    struct Gather {
        std::size_t pending = 0;
        std::vector<Object*> objects;
        std::string error;
    };
    auto gather = std::make_shared<Gather>();
    gather->pending = all.size();
    gather->objects.resize(all.size(), nullptr);
    for (std::size_t i = 0; i < all.size(); ++i) {
        LoadLocation(all[i], [this, op, gather, i, perObject](Object* obj, const std::string& err) mutable {
            if (obj) {
                // Results keep the order of the location list, whatever order the loads finish in.
                gather->objects[i] = obj;
                // Called as each object arrives, before the outcome of the whole is known, so it
                // may have seen objects of a request that fails in the end.
                if (perObject) perObject(obj);
            } else if (gather->error.empty()) {
                gather->error = err;
            }
            if (--gather->pending > 0) return;
            if (!gather->error.empty()) {
                // The result is all or nothing: if the second of three fails, the holds on the
                // first and third are given back, as the caller never receives those objects.
                for (Object* o : gather->objects)
                    if (o) Release(o);
                op.Fail(gather->error);
                return;
            }
            op.Succeed(std::move(gather->objects));
        });
    }
    return op;
}

// Lowers the count and nothing more, so the object stays usable until UnloadUnusedAssets runs.
// False for an object with no owner entry, such as a built-in resource, or when no hold is left.
bool AssetLoader::Release(Object* asset) {
    auto owner = m_AssetOwners.find(asset);
    if (owner == m_AssetOwners.end()) return false;
    auto it = m_Assets.find(owner->second);
    if (it == m_Assets.end() || it->second->holds <= 0) return false;
    --it->second->holds;
    return true;
}

// Zero can mean a cached asset nobody holds or an object this map does not know, built-in
// resources included.
int AssetLoader::HoldCount(const Object* asset) const {
    auto owner = m_AssetOwners.find(asset);
    if (owner == m_AssetOwners.end()) return 0;
    auto it = m_Assets.find(owner->second);
    return it == m_Assets.end() ? 0 : it->second->holds;
}

// Loads the template, then makes the instance in the completion callback. The load's hold on the
// template is either kept with the tracked instance or given back at once.
AsyncOperation<SceneObject*> AssetLoader::InstantiateAsync(const std::string& key, const Vector3& position,
                                                           const Quaternion& rotation, Transform* parent,
                                                           bool trackHandle) {
    auto op = AsyncOperation<SceneObject*>::Create("InstantiateAsync " + key);
    // The parent may be destroyed during the load, so it is kept as a Ref, not a raw pointer. A
    // Ref also reads null when no parent was given; hadParent tells the two cases apart.
    Ref<Transform> parentRef(parent);
    bool hadParent = parent != nullptr;
    std::weak_ptr<bool> alive = m_Alive;
    LoadAssetAsync(key, ResourceType::Template)
        .Completed([this, alive, op, position, rotation, parentRef, hadParent,
                    trackHandle](const AsyncOperation<Object*>& load) mutable {
            if (auto a = alive.lock(); !a || !*a) return;
            if (load.Status() != AsyncOperationStatus::Succeeded) {
                op.Fail(load.error());
                return;
            }
            auto* templ = static_cast<SceneObject*>(load.Result());
            Transform* p = parentRef.Get();
            if (hadParent && !p) {
                Release(templ);
                op.Fail("the parent was destroyed before the instance was made");
                return;
            }
            SceneObject* instance = Object::Instantiate(*templ, position, rotation, p);
            if (!instance) {
                // Release does not destroy the template, so its name can still be read for the
                // message below.
                Release(templ);
                op.Fail("cannot instantiate " + templ->name());
                return;
            }
            // A tracked instance keeps its template held until ReleaseInstance, or until
            // UnloadUnusedAssets finds the instance destroyed. An untracked one holds nothing, so
            // its template may be unloaded while the instance lives.
            if (trackHandle)
                m_Instances.push_back({Ref<SceneObject>(instance), templ});
            else
                Release(templ);
            op.Succeed(instance);
        });
    return op;
}

// Destroys an instance made with trackHandle and gives back its template's hold. For any other
// object it returns false and leaves the object alone.
bool AssetLoader::ReleaseInstance(SceneObject* instance) {
    if (!instance) return false;
    Ref<SceneObject> ref(instance);
    for (auto it = m_Instances.begin(); it != m_Instances.end(); ++it) {
        if (!it->object.SameAs(ref)) continue;
        // Copied out because the erase below invalidates the iterator.
        Object* templ = it->templ;
        m_Instances.erase(it);
        Object::Destroy(instance);
        Release(templ);
        return true;
    }
    return false;
}

// Destroys catalog assets with no holds and returns how many went. Dead instances are swept first,
// so a template held only by them can go in this same call.
int AssetLoader::UnloadUnusedAssets() {
    // Instances destroyed some other way (a scene unload) no longer hold their template.
    for (auto it = m_Instances.begin(); it != m_Instances.end();) {
        if (!it->object) {
            Release(it->templ);
            it = m_Instances.erase(it);
        } else {
            ++it;
        }
    }
    int removed = 0;
    for (auto it = m_Assets.begin(); it != m_Assets.end();) {
        LoadedAsset& e = *it->second;
        // A loading record also has 0 holds, as its waiters are counted only at the end, so the
        // loading flag is what protects it here.
        if (!e.loading && e.holds <= 0) {
            // The owner entry goes first, because erasing the record destroys the object whose
            // address is the key.
            m_AssetOwners.erase(e.object());
            it = m_Assets.erase(it);
            ++removed;
        } else {
            ++it;
        }
    }
    return removed;
}

// Opens the scene's bundle, reads its text, registers that as the source for the key and starts
// the engine's load. The returned handle is completed by PumpScenes, or fails earlier if the
// bundle or its entry cannot be read.
AsyncOperation<SceneInstance> AssetLoader::LoadSceneAsync(const std::string& key, LoadSceneMode mode,
                                                          bool activateOnLoad, int priority) {
    (void)mode;  // the engine loads scenes in single mode only
    auto op = AsyncOperation<SceneInstance>::Create("LoadSceneAsync " + key);
    auto found = m_Catalogs.Locate(key, ResourceType::Scene);
    auto fail = [this, op](std::string error) mutable {
        Log::Warning("content: " + error);
        m_Deferred.Post([op, error]() mutable { op.Fail(error); });
    };
    if (found.empty()) {
        fail("no Scene under the key \"" + key + "\"");
        return op;
    }
    if (!m_SceneReader) {
        fail("scene " + key + ": no scene file reader is installed");
        return op;
    }
    LocationPtr location = found.front();
    if (!location->Bundle()) {
        fail("scene " + key + " has no bundle");
        return op;
    }
    std::weak_ptr<bool> alive = m_Alive;
    m_Bundles.OpenBundle(location->Dependencies.front())
        .Completed([this, alive, op, key, location, activateOnLoad,
                    priority](const AsyncOperation<std::shared_ptr<ContentBundle>>& opened) mutable {
            if (auto a = alive.lock(); !a || !*a) return;
            if (opened.Status() != AsyncOperationStatus::Succeeded) {
                op.Fail(opened.error());
                return;
            }
            std::string error;
            auto text = opened.Result()->ReadText(location->InternalId);
            if (!text) {
                Log::Warning("content: " + text.message());
                op.Fail(text.message());
                return;
            }
            // The registered source may run later, so it takes its own copy of the reader and does
            // not depend on this loader.
            SceneFileReader reader = m_SceneReader;
            // The text is shared so that copies of the source function do not each copy the whole
            // scene.
            auto json = std::make_shared<std::string>(std::move(*text));
            // Must come before the load below, which finds the scene by this key.
            SceneManager::RegisterSceneSource(key, [reader, json, key](Scene& scene) {
                Status read = reader(*json, scene);
                if (!read) Log::Error("content: scene " + key + ": " + read.message());
                return read.ok();
            });
            auto pending = std::make_unique<PendingScene>();
            pending->op = op;
            pending->instance.name = key;
            pending->instance.load = SceneManager::LoadSceneAsync(key);
            pending->instance.load.SetPriority(priority);
            pending->instance.load.SetAllowSceneActivation(activateOnLoad);
            pending->activateOnLoad = activateOnLoad;
            m_PendingScenes.push_back(std::move(pending));
        });
    return op;
}

// Looks for the exact file first, then for one whose name without its last extension matches.
// "main.lua" thus finds main.lua.bytes. Names that are not plain relative paths are refused before
// touching the disk.
std::optional<fs::path> AssetLoader::FindBuiltinResource(std::string_view name) const {
    if (!IsSafeRelativePath(name)) return std::nullopt;
    fs::path dir = m_AppDataPath / "Resources";
    fs::path wanted = dir / fs::path(std::string(name));
    std::error_code ec;
    if (fs::is_regular_file(wanted, ec)) return wanted;
    // Names come without their extension, as scripts and scenes write them.
    fs::path parent = wanted.parent_path();
    std::string stem = wanted.filename().string();
    std::optional<fs::path> best;
    // A folder that cannot be opened yields no entries through the error code, and the result is
    // then empty.
    for (auto& e : fs::directory_iterator(parent, ec)) {
        if (!e.is_regular_file(ec) || e.path().stem().string() != stem) continue;
        // Directory order is not fixed, so the smallest path wins: with icon.jpg and icon.png
        // present, "icon" gives icon.jpg.
        if (!best || e.path() < *best) best = e.path();
    }
    return best;
}

// Reads the file anew on each call; the built-in asset cache is not involved.
std::optional<std::string> AssetLoader::LoadBuiltinText(std::string_view name) const {
    auto file = FindBuiltinResource(name);
    if (!file) return std::nullopt;
    return ReadFileText(*file);
}

// Builds a record from a loose file, with sibling files read from the same folder. The record has
// no location or bundles and starts as loaded.
Result<std::unique_ptr<AssetLoader::LoadedAsset>> AssetLoader::BuildBuiltin(const fs::path& file,
                                                                            std::string_view name,
                                                                            ResourceType type) {
    auto text = ReadFileText(file);
    if (!text) return Status::Error("cannot read " + file.string());
    Bytes bytes(text->begin(), text->end());
    fs::path folder = file.parent_path();
    SiblingReader sibling = [folder](const std::string& path) -> Result<Bytes> {
        auto t = ReadFileText(folder / path);
        if (!t) return Status::Error("cannot read " + (folder / path).string());
        return Bytes(t->begin(), t->end());
    };
    auto entry = std::make_unique<LoadedAsset>();
    entry->type = type;
    entry->loading = false;
    entry->holds = 1;
    if (Status built = BuildAsset(type, std::string(name), bytes, file.filename().string(), sibling,
                                  m_TemplateReader, entry->asset, entry->templ, entry->parts);
        !built)
        return built;
    return entry;
}

// Returns the cached object, or builds and caches it. A missing file gives null without a log,
// while a failed build is logged and not cached, so the next call tries again.
Object* AssetLoader::LoadBuiltinAsset(std::string_view name, ResourceType type) {
    // The type is part of the key, so one file can be cached both as a texture and as a sprite.
    std::string cacheKey = std::string(ResourceTypeName(type)) + ":" + std::string(name);
    if (auto it = m_BuiltinAssets.find(cacheKey); it != m_BuiltinAssets.end()) return it->second->object();
    auto file = FindBuiltinResource(name);
    if (!file) return nullptr;
    auto entry = BuildBuiltin(*file, LastSegment(name), type);
    if (!entry) {
        Log::Error("content: built-in resource " + std::string(name) + ": " + entry.message());
        return nullptr;
    }
    // Fetched before the move, after which the result no longer owns the record.
    Object* obj = (*entry)->object();
    m_BuiltinAssets[cacheKey] = std::move(*entry);
    return obj;
}

// Answers within the call, for callers that cannot wait. It tries each matching location in turn,
// then the built-in resources if a type was given. A catalog asset comes with one hold for the
// caller.
Object* AssetLoader::ResolveAssetNow(const std::string& address, std::optional<ResourceType> type) {
    auto found = m_Catalogs.Locate(address, type);
    // A texture request may be met by a sprite, which is built as a sprite because the location's
    // own type is used.
    if (found.empty() && type == ResourceType::Texture)
        found = m_Catalogs.Locate(address, ResourceType::Sprite);
    for (const auto& location : found) {
        if (location->IsBundle() || location->Type == ResourceType::Scene) continue;
        if (auto it = m_Assets.find(location.get()); it != m_Assets.end()) {
            // A load under way cannot be waited for here, so this location is passed over.
            if (it->second->loading) continue;
            ++it->second->holds;
            return it->second->object();
        }
        // Only what is here already: a scene file is read inside one call, with no time to download.
        const ResourceLocation* b = location->Bundle();
        if (!b) continue;
        std::shared_ptr<ContentBundle> bundle = m_Bundles.OpenedBundle(*b);
        if (!bundle) {
            auto op = m_Bundles.OpenBundle(location->Dependencies.front());
            // An open that did not finish within the call is not waited for; the next location is
            // tried.
            if (!op.isDone() || op.Status() != AsyncOperationStatus::Succeeded) continue;
            bundle = op.Result();
        }
        auto entry = std::make_unique<LoadedAsset>();
        entry->location = location;
        entry->type = location->Type;
        // The record is still local, so a failed build leaves no trace in the maps and the loop
        // goes on.
        if (Status made = MakeAsset(*location, *bundle, *entry); !made) {
            Log::Warning("content: " + made.message());
            continue;
        }
        entry->bundles.push_back(bundle);
        entry->loading = false;
        entry->holds = 1;
        Object* obj = entry->object();
        m_AssetOwners[obj] = location.get();
        m_Assets[location.get()] = std::move(entry);
        return obj;
    }
    if (type) {
        if (Object* builtin = LoadBuiltinAsset(address, *type)) return builtin;
    }
    return nullptr;
}

// Drops all records whatever their holds, destroying the cached assets and templates. Instances
// are only forgotten, not destroyed, and pointers handed out earlier no longer point at live
// objects.
void AssetLoader::UnloadAll() {
    m_Instances.clear();
    m_AssetOwners.clear();
    m_Assets.clear();
    m_BuiltinAssets.clear();
    m_PendingScenes.clear();
}

// Polls the scene loads under way and completes the handles of those that are ready, dropping each
// from the list.
void AssetLoader::PumpScenes() {
    for (auto it = m_PendingScenes.begin(); it != m_PendingScenes.end();) {
        PendingScene& p = **it;
        const auto& load = p.instance.load;
        // Without activation on load, 0.9 counts as ready: 0.85 keeps waiting, 0.9 completes the
        // handle. Waiting for isDone would block for good, because the caller allows activation
        // through the SceneInstance that this handle delivers.
        bool ready = load.isDone() || (!p.activateOnLoad && load.progress() >= 0.9f);
        if (!ready) {
            ++it;
            continue;
        }
        if (load.Status() == AsyncOperationStatus::Failed)
            p.op.Fail(load.error());
        else
            p.op.Succeed(p.instance);
        it = m_PendingScenes.erase(it);
    }
}

}  // namespace platform
