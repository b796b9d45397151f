#pragma once
// The update flow against the real development CDN on loopback: an application folder with a built-in
// catalog (content 1.0.0), a CDN folder publishing newer content, and the client put together by ClientHost
// starting at scene "Update". Scene "Start" is a marker scene here: reaching it ends the update flow.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "client/client_host.h"
#include "client/update_scene.h"
#include "content/mrv_version.h"
#include "gameshell-devserver/cdn_server.h"
#include "platform/content/bundle_cache.h"
#include "platform/content/content_catalog.h"
#include "platform/content/content_system.h"
#include "platform/content/resource_locator.h"
#include "platform/core/scene_manager.h"
#include "platform/core/scene_object.h"
#include "platform/core/world.h"
#include "platform/device/application.h"
#include "platform/device/host_activity.h"
#include "platform/http/http_client.h"
#include "platform/settings/settings.h"
#include "platform/ui/button.h"
#include "platform/ui/slider.h"
#include "platform/ui/text.h"
#include "shell/app_config.h"
#include "tests/content/content_fixture.h"

namespace update_flow {

namespace fs = std::filesystem;
using content_shell_test::Asset;
using content_shell_test::Bundle;
using content_shell_test::TempDir;
using platform::ResourceType;

inline fs::path SourceDir() {
    const char* root = std::getenv("GS_SOURCE_DIR");
    return fs::path(root ? root : ".");
}

constexpr const char* kBucket = "00000000-0000-4000-8000-000000000001";

inline std::string ContentPath(bool grey = false) {
    return std::string("client_api/v1/buckets/") + kBucket + "/release_by_badge/" +
           (grey ? "latest" : "current") + "/content";
}

// Deterministic bytes that do not compress, so bundle sizes are what the test asks for.
inline std::string Noise(std::size_t size, unsigned seed) {
    std::string out(size, '\0');
    std::uint32_t x = seed * 2654435761u + 1;
    for (auto& c : out) {
        x ^= x << 13, x ^= x >> 17, x ^= x << 5;
        c = static_cast<char>(x);
    }
    return out;
}

// One script bundle per version, plus optional extra bundles.
inline std::vector<Bundle> ContentOf(const std::string& version,
                                     const std::vector<std::pair<std::string, std::size_t>>& extra = {}) {
    std::vector<Bundle> bundles{{"lua_" + version + ".zip",
                                 {{"Lua/main.lua.bytes",
                                   "-- main " + version,
                                   "Assets/Contents/Lua/main.lua.bytes",
                                   ResourceType::TextAsset,
                                   {"lua"}}}}};
    unsigned seed = 1;
    for (const auto& [name, size] : extra)
        bundles.push_back({name,
                           {{name + ".bin",
                             Noise(size, seed++),
                             "Assets/Contents/data/" + name,
                             ResourceType::TextAsset,
                             {"data"}}}});
    return bundles;
}

// One development CDN for the whole program: the client's shared HTTP connections stay open between
// tests, and a server stopping under them would wait out their keep-alive.
struct CdnFixture {
    TempDir root;
    devserver::CdnServer server{devserver::CdnServerOptions{root.path(), {}, {}}};
    CdnFixture() { server.Start("127.0.0.1", 0); }
};
inline CdnFixture& SharedCdn() {
    static CdnFixture cdn;
    return cdn;
}

class UpdateFlowTest : public ::testing::Test {
protected:
    TempDir tmp;
    fs::path app = tmp / "app";
    fs::path data = tmp / "data";
    fs::path cdnRoot = SharedCdn().root.path();
    devserver::CdnServer* cdn = &SharedCdn().server;
    std::unique_ptr<ClientHost> client;
    std::map<std::string, std::string> overrides;
    bool autoConfirm = false;
    bool greyMode = false;

    void SetUp() override {
        for (const fs::path& dir : {app, data}) fs::remove_all(dir);
        for (const auto& entry : fs::directory_iterator(cdnRoot)) fs::remove_all(entry.path());
        cdn->Faults().Clear();
        cdn->ResetStats();
        fs::create_directories(app / "Scenes");
        fs::copy_file(SourceDir() / "demo/app/Scenes/Update.json", app / "Scenes/Update.json");
        fs::create_directories(app / "Resources");
        fs::copy_file(SourceDir() / "demo/app/Resources/UIRoot.json", app / "Resources/UIRoot.json");
        content_shell_test::WriteCatalog(
            app / "Content/catalog.json",
            content_shell_test::WriteBundles(app / "Content", "1.0.0", ContentOf("1.0.0")));
        fs::create_directories(cdnRoot / ContentPath());
        overrides["app.package_name"] = "com.gameshell.test";
        overrides["app.version_name"] = "1.0";
        overrides["app.version_code"] = "0";
        MRVVersion::s_LocalVersion.reset();
        UpdateScene::SERVER_VERSION.clear();
        UpdateScene::m_LocalAssetBundleMap.reset();
        platform::Application::ResetQuit();
        platform::Application::SetReachabilityOverride(std::nullopt);
    }
    void TearDown() override {
        if (client) platform::SceneManager::UnregisterSceneSource("Start");
        client.reset();
        platform::HttpClient::Shared().CancelAll();
        platform::HostActivity::Reset();
        AppConfig::G_GREY_MODE = false;
    }

    fs::path ContentDir(bool grey = false) const { return cdnRoot / ContentPath(grey); }

    // Publishes content `version` (its catalog, hash and bundles) and the version file for 1.0.
    void Publish(const std::string& version,
                 const std::vector<std::pair<std::string, std::size_t>>& extra = {}, bool grey = false,
                 const std::string& versionFile = "") {
        const fs::path dir = ContentDir(grey);
        content_shell_test::WriteCatalog(
            dir / ("catalog_" + version + ".json"),
            content_shell_test::WriteBundles(dir, version, ContentOf(version, extra)));
        content_shell_test::WriteFile(dir / "version_1.0.txt", versionFile.empty() ? version : versionFile);
    }
    std::int64_t BundleSize(const std::string& name, bool grey = false) const {
        return static_cast<std::int64_t>(fs::file_size(ContentDir(grey) / "bundles" / name));
    }
    std::string BundlePath(const std::string& name, bool grey = false) const {
        return "/" + ContentPath(grey) + "/bundles/" + name;
    }
    devserver::PathStats Served(const std::string& path) const {
        auto stats = cdn->Stats();
        auto it = stats.find(path);
        return it == stats.end() ? devserver::PathStats{} : it->second;
    }

    std::shared_ptr<platform::Settings> MakeSettings() {
        auto s = std::make_shared<platform::Settings>(
            platform::Settings::FromFile(SourceDir() / "demo/app/settings.json"));
        s->SetAppDataDir(app);
        s->SetPersistentDataDir(data);
        s->ApplyOverride("CDN_BASE_URL=" + cdn->BaseUrl());
        s->ApplyOverride("G_UOS_PROJECT_UUID=" + std::string(kBucket));
        for (const auto& [k, v] : overrides) s->ApplyOverride(k + "=" + v);
        return s;
    }

    // The client from scene "Update"; reaching scene "Start" is the end of the flow.
    void StartClient() {
        platform::HostActivity::Reset();
        ClientOptions options;
        options.settings = MakeSettings();
        options.clock = platform::ClockMode::Virtual;
        options.virtualStep = 0.05;
        options.autoConfirm = autoConfirm;
        options.firstScene = "Update";
        client = std::make_unique<ClientHost>(std::move(options));
        AppConfig::G_GREY_MODE = greyMode;  // what the splash found
        platform::SceneManager::RegisterSceneSource("Start", [](platform::Scene&) {
            platform::SceneObject::CreateObject("StartMarker");
            return true;
        });
        client->Start();
    }

    // Frames with a little real time for the loopback server in between.
    bool RunUntil(const std::function<bool()>& done, int frames = 20000) {
        for (int i = 0; i < frames; ++i) {
            if (done()) return true;
            client->world().Step();
            if (client->world().quitRequested()) return done();
            std::this_thread::sleep_for(std::chrono::microseconds(500));
        }
        return done();
    }
    bool RunFrames(int frames) {
        return RunUntil([] { return false; }, frames);
    }
    static bool InScene(const char* name) { return platform::SceneManager::GetActiveScene().name() == name; }
    bool RunToStart() {
        return RunUntil([] { return InScene("Start"); });
    }

    static UpdateScene* Scene() { return platform::Object::FindObjectOfType<UpdateScene>(); }
    // An object of the update screen by its path from "UpdateCanvas/", inactive ones included.
    static platform::SceneObject* Find(const std::string& path) {
        platform::SceneObject* root = platform::SceneObject::Find("UpdateCanvas");
        const std::string prefix = "UpdateCanvas/";
        if (!root || path.rfind(prefix, 0) != 0) return root;
        platform::Transform* t = root->transform().Find(path.substr(prefix.size()));
        return t ? &t->sceneObject() : nullptr;
    }
    static bool DialogShown() {
        platform::SceneObject* d = Find("UpdateCanvas/CheckProp");
        return d && d->activeSelf();
    }
    // Runs until the dialog is up; then its text and the active note (0: none).
    bool WaitForDialog() {
        return RunUntil([] { return DialogShown(); });
    }
    static std::string DialogText() {
        return Find("UpdateCanvas/CheckProp/Panel/TxtContent")->GetComponent<platform::Text>()->text();
    }
    static int ActiveNote() {
        int active = 0;
        for (int i = 1; i <= 3; ++i)
            if (Find(("UpdateCanvas/CheckProp/Panel/TxtContent/Note" + std::to_string(i)).c_str())
                    ->activeSelf())
                active = active == 0 ? i : -1;
        return active;
    }
    // A player's tap on the dialog's confirm or cancel button.
    static bool Tap(const std::string& path) { return Find(path)->GetComponent<platform::Button>()->Click(); }
    static bool Confirm() { return Tap("UpdateCanvas/CheckProp/Panel/BtnConfirm"); }
    static bool Cancel() { return Tap("UpdateCanvas/CheckProp/Panel/BtnCancel"); }

    fs::path CacheDir() const { return data / "ContentCache"; }
};

}  // namespace update_flow

namespace update_flow {

// The bundles of a published catalog, as the client's cache knows them.
inline std::vector<platform::LocationPtr> PublishedBundles(const fs::path& catalogFile) {
    auto catalog = platform::ContentCatalog::Parse(content_shell_test::ReadFile(catalogFile));
    if (!catalog) throw std::runtime_error(catalog.message());
    auto locator = platform::ResourceLocator::Create(std::move(*catalog), "check", catalogFile.string(), {});
    return locator->Bundles();
}

// Every bundle of the catalog is in the cache and hashes to what the catalog says.
inline ::testing::AssertionResult AllVerified(const fs::path& cacheDir, const fs::path& catalogFile) {
    platform::BundleCache cache(cacheDir);
    for (const auto& b : PublishedBundles(catalogFile)) {
        if (!cache.IsCached(*b)) return ::testing::AssertionFailure() << b->PrimaryKey << " is not cached";
        if (platform::Status verified = cache.Verify(*b); !verified)
            return ::testing::AssertionFailure() << b->PrimaryKey << ": " << verified.message();
    }
    return ::testing::AssertionSuccess();
}

}  // namespace update_flow
