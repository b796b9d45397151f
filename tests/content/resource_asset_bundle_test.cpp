// The asset-bundle backend over real bundle files in temporary folders: the read queue, usage counts and
// unloads, the asset cache, the patch folder, resident bundles and scripts.
#include <gtest/gtest.h>

#include <chrono>
#include <map>
#include <memory>
#include <thread>

#include "content/async_load_asset.h"
#include "content/async_load_bundle.h"
#include "content/async_load_request.h"
#include "content/content_module.h"
#include "content/manifest.h"
#include "content/resource_asset_bundle.h"
#include "content/resource_editor.h"
#include "content_fixture.h"
#include "lua/lua_routine.h"
#include "platform/content/bundle_writer.h"
#include "platform/content/text_asset.h"
#include "platform/core/scene_object.h"
#include "platform/core/world.h"
#include "platform/graphics/sprite.h"
#include "platform/lua/lua_env.h"
#include "platform/settings/settings.h"

using namespace content_shell_test;
using Keel::ResourceAssetBundle;
using platform::LogType;

namespace {

// Dependencies name other bundles. They go into the manifest alone; the bundle file holds just the
// entries.
struct FakeBundle {
    std::string name;
    std::map<std::string, std::string> entries;  // entry name -> bytes
    std::vector<std::string> dependencies{};
};

// Runs the backend inside a world with a virtual clock, over an application folder and a data
// folder in one temporary directory. A test normally calls Ship to write the files, then Load, and
// only then asks for assets, since Load is what reads the manifest. Members are destroyed in
// reverse order, so the log hook goes first, then the world, then the folder the bundles lie in.
class ResourceAssetBundleTest : public ::testing::Test {
protected:
    // The comma expression runs the registration as the first member initializer, before the world
    // exists and before SetUp adds the component.
    bool registered = (RegisterContentModule(), true);
    TempDir tmp;
    platform::World world;
    LogCapture log;
    platform::SceneObject* host = nullptr;
    ResourceAssetBundle* rab = nullptr;
    // Highest number of started reads seen after a pump; a test that measures it sets it back to 0
    // after Load, whose own reads count too.
    std::size_t maxStarted = 0;

    void SetUp() override {
        world.SetClock(platform::ClockMode::Virtual);
        // The settings have to be current before bundle paths are worked out, because both folders
        // come from them.
        auto settings = std::make_shared<platform::Settings>();
        settings->SetAppDataDir(tmp / "app");
        settings->SetPersistentDataDir(tmp / "data");
        platform::Settings::SetCurrent(settings);
        host = platform::SceneObject::CreateObject("Backend");
        rab = host->AddComponent<ResourceAssetBundle>();
        // The owner pumps the backend once per frame.
        world.AddFrameHook(platform::FramePhase::Pumps, [this] {
            if (!rab) return;
            // Counting straight after the pump catches the reads it has just started, before they
            // can finish and drop out of a later sample.
            rab->OnUpdate();
            maxStarted = std::max(maxStarted, rab->StartedRequestCount());
        });
    }
    // The current settings are global and point into this test's folder, so they are dropped
    // before that folder is removed.
    void TearDown() override { platform::Settings::SetCurrent(nullptr); }

    // Reads finish on worker threads in real time while virtual frames cost nothing: frames are run with
    // a short pause between them, up to a deadline of some 20 seconds.
    bool RunUntil(const std::function<bool()>& done) {
        for (int frame = 0; frame < 20000; ++frame) {
            // The frame comes before the check, so at least one frame runs even when the condition
            // holds already.
            world.Step();
            if (done()) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return false;
    }

    static void WriteBundle(const fs::path& file, const std::map<std::string, std::string>& entries) {
        std::vector<platform::BundleWriter::Entry> list;
        for (const auto& [name, bytes] : entries)
            list.push_back({name, std::vector<std::uint8_t>(bytes.begin(), bytes.end()), true});
        fs::create_directories(file.parent_path());
        const platform::Status written = platform::BundleWriter::Write(file, list);
        // A failed ASSERT leaves this helper only; the calling test carries on with the failure
        // recorded.
        ASSERT_TRUE(written) << written.message();
    }
    // Ships the bundles (and the manifest listing them, plus empty resident bundles) with the application.
    void Ship(const std::vector<FakeBundle>& bundles, bool withManifest = true) {
        Manifest manifest;
        std::vector<FakeBundle> all = bundles;
        for (const char* resident :
             {"content_font.bundle", "content_shaders.bundle", "content_luascript.bundle"}) {
            // A resident bundle is added only if the test did not list it, so a test can supply
            // its own script bundle under the resident name.
            bool listed = false;
            for (const auto& b : all) listed = listed || b.name == resident;
            if (!listed)
                all.push_back({resident, {{std::string("resident/") + resident + ".txt", "resident"}}});
        }
        for (const FakeBundle& b : all) {
            WriteBundle(tmp / "app/AssetBundles" / b.name, b.entries);
            // The manifest lists asset names, not the entry paths of the file: the entry
            // "ui/shop.png" is listed as "assets/content/ui/shop.png".
            Manifest::ElementInfo e{b.name, {}, b.dependencies};
            for (const auto& [entry, bytes] : b.entries)
                e.assetNames.push_back(Manifest::AssetPath2AssetName(entry));
            manifest.elements.push_back(e);
        }
        // Without the manifest the bundles are still on disk, so only the mapping from path to
        // bundle is missing.
        if (withManifest)
            WriteBundle(tmp / "app/AssetBundles/manifest.bundle",
                        {{"Assets/Manifest.asset", manifest.ToJson()}});
    }
    void Load() {
        // Load is a routine that spans several frames, so the world has to be stepped until its
        // handle stops running.
        auto handle = rab->StartRoutine(rab->Load());
        ASSERT_TRUE(RunUntil([&] { return !handle.IsRunning(); })) << "Load did not finish";
    }
    // Runs frames until the operation is done; fails with the operation's name otherwise.
    void Await(AsyncLoadOperation* op, const char* what) {
        // The null check comes first because the wait below reads the operation on every frame.
        ASSERT_NE(op, nullptr) << what;
        ASSERT_TRUE(RunUntil([&] { return op->IsDone(); })) << what << " did not finish";
    }
    // OnLoadAsset through a routine; answers the object the callback got.
    platform::Object* LoadThroughRoutine(const std::string& file) {
        // A null object is a valid answer, so a separate flag tells it from a callback that never
        // came.
        bool answered = false;
        platform::Object* got = nullptr;
        auto cb = Callback<LuaHandleLoadAsset>([&](const std::string& f, platform::Object* o) {
            EXPECT_EQ(f, file);
            answered = true;
            got = o;
        });
        rab->StartRoutine(rab->OnLoadAsset(file, "Sprite", cb));
        // ASSERT cannot be used in a function that returns a value; after a timeout the result is
        // simply null.
        EXPECT_TRUE(RunUntil([&] { return answered; })) << file << " was never answered";
        return got;
    }
};

TEST_F(ResourceAssetBundleTest, EightBundlesReadFiveAtATime) {
    std::vector<FakeBundle> bundles;
    for (int i = 0; i < 8; ++i)
        bundles.push_back(
            {"b" + std::to_string(i) + ".bundle", {{"p/i" + std::to_string(i) + ".png", Png()}}});
    Ship(bundles);
    Load();
    // Load read the manifest and resident bundles through the backend, and those must not count
    // towards the limit measured here.
    maxStarted = 0;
    for (const auto& b : bundles) ASSERT_TRUE(rab->CreateBundleRequest(b.name)) << b.name;
    EXPECT_FALSE(rab->CreateBundleRequest("b0.bundle")) << "a pending bundle is requested once";
    // Pumped by hand, with no frame in between, so the split is exact: of eight requests five
    // start and three stay queued.
    rab->OnUpdate();
    EXPECT_EQ(rab->StartedRequestCount(), 5u);
    EXPECT_EQ(rab->QueuedRequestCount(), 3u);
    ASSERT_TRUE(RunUntil([&] { return rab->StartedRequestCount() == 0 && rab->QueuedRequestCount() == 0; }));
    // The mark was taken after every pump, so this covers the refilling of freed places as well as
    // the first batch.
    EXPECT_LE(maxStarted, 5u);
    // Each cached read gave up its use when it was over, so the bundles went again.
    for (const auto& b : bundles) EXPECT_EQ(rab->Usage(b.name), 0) << b.name;
    EXPECT_TRUE(log.Has(LogType::Log, "卸载 Bundle:b7.bundle."));
}

TEST_F(ResourceAssetBundleTest, FinishedLoadUnloadsItsBundlesAndKeepsTheCachedAsset) {
    // "other.bundle" shares the dependency but is never loaded here. Being listed as a dependent
    // must not keep "common.bundle" loaded; only a use does.
    Ship(
        {{"ui.bundle", {{"ui/shop.png", Png(4, 2)}, {"ui/shop.prefab", Template("Shop")}}, {"common.bundle"}},
         {"common.bundle", {{"common/frame.png", Png()}}},
         {"other.bundle", {{"other/x.png", Png()}}, {"common.bundle"}}});
    Load();
    // The path is matched without regard to case, so this finds the asset listed as
    // "assets/content/ui/shop.png".
    Keel::AsyncLoadAsset* load = rab->LoadAsset("UI/Shop.png");
    Await(load, "ui/shop.png");
    auto* sprite = dynamic_cast<platform::Sprite*>(load->asset());
    ASSERT_NE(sprite, nullptr);
    // The extra frames leave room for unloading that follows the end of the load.
    world.RunFrames(2);
    EXPECT_FALSE(rab->isHaveBundle("ui.bundle"));
    EXPECT_FALSE(rab->isHaveBundle("common.bundle")) << "a dependency no other load uses goes too";
    EXPECT_EQ(rab->Usage("common.bundle"), 0);
    EXPECT_EQ(sprite->rect().width, 4.0f) << "the cached asset stays valid";
    // The template was never asked for: loading the picture put the bundle's other asset into the
    // cache as well.
    EXPECT_NE(rab->GetAssetObject("assets/content/ui/shop.prefab"), nullptr) << "templates are cached too";

    // A cached asset answers at once, with the same object.
    Keel::AsyncLoadAsset* again = rab->LoadAsset("ui/shop.png");
    ASSERT_NE(again, nullptr);
    EXPECT_TRUE(again->IsDone());
    EXPECT_EQ(again->asset(), sprite);
    // A load answered from the cache is still an operation of its own and is disposed like any
    // other. Disposing both leaves the cache entry in place, as the last check shows.
    again->Dispose();
    load->Dispose();
    EXPECT_EQ(rab->GetAssetObject("assets/content/ui/shop.png")->object(), sprite);
}

TEST_F(ResourceAssetBundleTest, DependencyInUseStaysAndCountsReturnToZero) {
    Ship({{"a.bundle", {{"a/a.png", Png()}}, {"common.bundle"}},
          {"b.bundle", {{"b/b.png", Png()}}, {"common.bundle"}},
          {"common.bundle", {{"common/c.png", Png()}}}});
    Load();
    // Stands for a second user: the load adds its own use of the dependency and gives it back,
    // which leaves this one.
    rab->IncreaseUsage("common.bundle");  // someone else uses it
    Keel::AsyncLoadAsset* a = rab->LoadAsset("a/a.png");
    Await(a, "a/a.png");
    EXPECT_FALSE(rab->isHaveBundle("a.bundle"));
    EXPECT_TRUE(rab->isHaveBundle("common.bundle")) << "still used";
    // Giving up the last use returns the remaining count, 0, and the bundle is gone at once,
    // without a frame being run.
    EXPECT_EQ(rab->DecreaseUsage("common.bundle", false, true), 0);
    EXPECT_FALSE(rab->isHaveBundle("common.bundle"));

    // Two loads sharing the dependency at once leave no count behind.
    Keel::AsyncLoadAsset* a2 = rab->LoadAsset("a/a.png");
    Keel::AsyncLoadAsset* b = rab->LoadAsset("b/b.png");
    EXPECT_TRUE(a2->IsDone()) << "cached";
    Await(b, "b/b.png");
    world.RunFrames(2);
    for (const char* name : {"a.bundle", "b.bundle", "common.bundle"}) {
        EXPECT_EQ(rab->Usage(name), 0) << name;
        EXPECT_FALSE(rab->isHaveBundle(name)) << name;
    }
    // The asset outlives its bundle, which the loop above has just found unloaded.
    EXPECT_NE(b->asset(), nullptr);
    for (auto* op : {a, a2, b}) op->Dispose();
}

TEST_F(ResourceAssetBundleTest, AnswersNoneWhereNothingIsCached) {
    // Both entries share one bundle, so the differing answers come from the kind of asset and not
    // from the bundle failing to load.
    Ship({{"text.bundle", {{"notes/readme.txt", "plain text"}, {"notes/pic.png", Png()}}}});
    Load();
    struct Case {
        const char* row;
        const char* file;
        bool some;
        const char* logged;
    };
    const Case cases[] = {
        {"a .txt asset is not cached", "notes/readme.txt", false, nullptr},
        {"a picture of the same bundle is", "notes/pic.png", true, nullptr},
        {"an unmapped path", "notes/missing.png", false, "Not found bundle at asset path:notes/missing.png"},
    };
    for (const Case& c : cases) {
        // Errors of the row before would otherwise satisfy the checks of this one.
        log.Clear();
        platform::Object* got = LoadThroughRoutine(c.file);
        EXPECT_EQ(got != nullptr, c.some) << c.row;
        // An unmapped path leaves two errors: one from the lookup in the manifest and one from the
        // loader that could not be created.
        if (c.logged) {
            EXPECT_TRUE(log.Has(LogType::Error, c.logged)) << c.row;
            EXPECT_TRUE(log.Has(LogType::Error, std::string("CreateAssetLoader failed, file:") + c.file))
                << c.row;
        }
    }
}

TEST_F(ResourceAssetBundleTest, ResidentBundlesStayUntilCleanup) {
    // An empty list still ships the three resident bundles and the manifest that lists them.
    Ship({});
    Load();
    ASSERT_TRUE(rab->isHaveBundle("content_font.bundle"));
    // The refusal is reported as false and the bundle stays loaded. Only Cleanup takes resident
    // bundles down, which is why the count reaches 0 at the end.
    EXPECT_FALSE(rab->UnloadBundle("content_font.bundle", false, false));
    EXPECT_TRUE(rab->isHaveBundle("content_font.bundle"));
    auto handle = rab->StartRoutine(rab->Cleanup());
    ASSERT_TRUE(RunUntil([&] { return !handle.IsRunning(); }));
    EXPECT_FALSE(rab->isHaveBundle("content_font.bundle"));
    EXPECT_EQ(rab->LoadedBundleCount(), 0u);
}

TEST_F(ResourceAssetBundleTest, CleanupWaitsForRunningLoads) {
    Ship({{"ui.bundle", {{"ui/a.png", Png()}}}});
    Load();
    Keel::AsyncLoadAsset* load = rab->LoadAsset("ui/a.png");
    // No frame has run since the load was requested, so Cleanup starts with that load still
    // unfinished and has to wait for it.
    auto handle = rab->StartRoutine(rab->Cleanup());
    EXPECT_TRUE(handle.IsRunning());
    ASSERT_TRUE(RunUntil([&] { return !handle.IsRunning(); }));
    EXPECT_TRUE(load->IsDone()) << "Cleanup ran only after the load finished";
    // The operation holds the asset on its own account, so emptying the cache does not take it
    // away before Dispose.
    EXPECT_NE(load->asset(), nullptr) << "the finished load keeps its asset after the cache is emptied";
    EXPECT_EQ(rab->CachedAssetCount(), 0u);
    load->Dispose();
}

TEST_F(ResourceAssetBundleTest, PatchCopyWinsOverTheShippedOne) {
    Ship({{"ui.bundle", {{"ui/a.png", Png(2, 2)}}}});
    // The two copies differ in size, 2 and 8 pixels, so the sprite's width tells which file was
    // read.
    WriteBundle(tmp / "data/Patch/ui.bundle", {{"ui/a.png", Png(8, 8)}});
    EXPECT_EQ(AsyncLoadRequest::GetAssetBundleFilePath("ui.bundle"), (tmp / "data/Patch/ui.bundle").string());
    // No such bundle exists in either folder: the shipped path is the fallback and is returned
    // without the file being there.
    EXPECT_EQ(AsyncLoadRequest::GetAssetBundleFilePath("other.bundle"),
              (tmp / "app/AssetBundles/other.bundle").string());
    // A bundle name has to be a plain file name. Names with a separator, with a leading dot or
    // with no characters give an empty path.
    for (const char* bad : {"../data/Patch/ui.bundle", "/etc/passwd", "a/b.bundle", ".hidden", ""})
        EXPECT_EQ(AsyncLoadRequest::GetAssetBundleFilePath(bad), "") << bad;
    Load();
    auto* sprite = dynamic_cast<platform::Sprite*>(LoadThroughRoutine("ui/a.png"));
    ASSERT_NE(sprite, nullptr);
    EXPECT_EQ(sprite->rect().width, 8.0f);
}

TEST_F(ResourceAssetBundleTest, ScriptsReadFromTheScriptBundle) {
    // Scripts are stored under "luascript/" with ".bytes" added, so a request for "main.lua" has
    // to find "luascript/main.lua.bytes". Listing the bundle here replaces the resident
    // placeholder that Ship would add.
    Ship({{"content_luascript.bundle",
           {{"luascript/main.lua.bytes", "print('hi')"}, {"luascript/ghost.bytes", "x"}}}});
    Load();
    // A manifest that lists a script the bundle lost.
    WriteBundle(tmp / "app/AssetBundles/content_luascript.bundle",
                {{"luascript/main.lua.bytes", "print('hi')"}});
    struct Case {
        const char* row;
        const char* file;
        const char* bytes;
        const char* logged;
    };
    const Case cases[] = {
        {"present", "main.lua", "print('hi')", nullptr},
        {"not in the manifest", "nothere", nullptr, "LoadScript Manifest mapping is invalid, file=nothere"},
    };
    for (const Case& c : cases) {
        log.Clear();
        // Starts at a value that neither outcome produces, so the checks prove that the length is
        // written on success and on failure.
        int length = -1;
        auto bytes = rab->OnLoadScript(c.file, length);
        if (c.bytes) {
            ASSERT_TRUE(bytes) << c.row;
            EXPECT_EQ(std::string(bytes->begin(), bytes->end()), c.bytes) << c.row;
            EXPECT_EQ(length, static_cast<int>(std::string(c.bytes).size())) << c.row;
        } else {
            EXPECT_FALSE(bytes) << c.row;
            EXPECT_EQ(length, 0) << c.row;
            EXPECT_TRUE(log.Has(LogType::Error, c.logged)) << c.row;
        }
    }
}

TEST_F(ResourceAssetBundleTest, NoManifestAnswersNone) {
    Ship({{"ui.bundle", {{"ui/a.png", Png()}}}}, false);
    // Load still runs to its end without a manifest; the failure shows in the log and in the empty
    // answers that follow.
    Load();
    EXPECT_TRUE(log.Has(LogType::Error, "Manifest Load Failed, assetbundle is null."));
    EXPECT_TRUE(log.Has(LogType::Error, "ResourceAssetBundle Load mainifest failed!"));
    // The callback is called with null; a request that was never answered would fail inside the
    // helper.
    EXPECT_EQ(LoadThroughRoutine("ui/a.png"), nullptr);
    EXPECT_TRUE(log.Has(LogType::Error, "AssetBundleManifest is not found, file:ui/a.png"));
    // Starts at 1 so that the check below sees the failed read set it to 0.
    int length = 1;
    EXPECT_FALSE(rab->OnLoadScript("main", length));
    EXPECT_EQ(length, 0);
}

TEST_F(ResourceAssetBundleTest, ManifestNamesThatAreNoFileNamesAreRefused) {
    Ship({{"ui.bundle", {{"ui/a.png", Png()}}}});
    Manifest manifest;
    // Seen from the bundle folder this name leads back to the real "ui.bundle", so the null answer
    // comes from the refusal and not from an absent file. The manifest is replaced before Load
    // reads it.
    manifest.elements = {{"../AssetBundles/ui.bundle", {"assets/content/ui/a.png"}, {}}};
    WriteBundle(tmp / "app/AssetBundles/manifest.bundle", {{"Assets/Manifest.asset", manifest.ToJson()}});
    Load();
    EXPECT_EQ(LoadThroughRoutine("ui/a.png"), nullptr);
    EXPECT_TRUE(
        log.HasPrefix(LogType::Error, "AsyncLoadRequest: refused bundle name \"../AssetBundles/ui.bundle\""));
}

TEST_F(ResourceAssetBundleTest, UnreadableBundleFinishesWithNone) {
    Ship({{"ui.bundle", {{"ui/a.png", Png()}}}});
    // The manifest still maps the path to this bundle, so the request gets as far as reading the
    // file and fails there.
    testsupport::WriteFile(tmp / "app/AssetBundles/ui.bundle", "not a zip");
    Load();
    EXPECT_EQ(LoadThroughRoutine("ui/a.png"), nullptr);
    EXPECT_TRUE(log.HasPrefix(LogType::Error, "asset bundle: cannot read"));
    EXPECT_TRUE(log.Has(LogType::Error, "Try to add asset cache from unloaded bundle:ui.bundle"));
}

// What scripts see: the namespace, the constants, the routines and the out parameters.
TEST_F(ResourceAssetBundleTest, ScriptsReachTheBackend) {
    Ship({{"content_luascript.bundle", {{"luascript/main.lua.bytes", "print('hi')"}}},
          {"ui.bundle", {{"ui/a.png", Png(3, 3)}}}});
    platform::LuaEnv env;
    env.SetGlobal("backend", static_cast<platform::Object*>(rab));
    auto r = env.DoString(R"lua(
        local B = CS.Keel.ResourceAssetBundle
        assert(B ~= nil and CS.Keel.AsyncLoadAsset ~= nil and CS.Keel.Nothing == nil)
        assert(B.SCRIPT_BUNDLE_NAME == "content_luascript.bundle" and B.BundleConfigName == "AssetBundleConfig")
        assert(CS.Manifest.AssetPath2AssetName("UI/A.png") == "assets/content/ui/a.png")
        return backend:Load())lua");
    ASSERT_TRUE(r.ok) << r.error.message;
    // The script call to Load does not run anything by itself: it returns a boxed HostRoutine, and
    // `make` produces the routine that is started on the backend here.
    const HostRoutine* load = r.values.at(0).AsBoxed().As<HostRoutine>();
    ASSERT_NE(load, nullptr);
    auto handle = rab->StartRoutine(load->make());
    ASSERT_TRUE(RunUntil([&] { return !handle.IsRunning(); })) << "Load did not finish";
    // An out parameter comes back as a further result after the return value, so OnLoadScript
    // gives bytes and length, and AssetPathMapping gives found, bundle and name. `loader` is a
    // global on purpose: the later chunks read it again.
    r = env.DoString(R"lua(
        local bytes, length = backend:OnLoadScript("main.lua")
        assert(bytes == "print('hi')" and length == 11, tostring(bytes) .. " " .. tostring(length))
        local found, bundle, name = backend.manifest:AssetPathMapping("ui/a.png")
        assert(found and bundle == "ui.bundle" and name == "assets/content/ui/a.png")
        loader = backend:LoadAsset("ui/a.png")
        return loader.isDone)lua");
    ASSERT_TRUE(r.ok) << r.error.message;
    // No frame has run since the load was requested, so it cannot be done yet.
    EXPECT_FALSE(r.values.at(0).AsBool());
    ASSERT_TRUE(RunUntil([&] { return env.DoString("return loader.isDone").values.at(0).AsBool(); }));
    // The width is read into a local before Dispose, after which the operation must not be used.
    r = env.DoString("local w = loader.asset.rect.width; loader:Dispose(); return w");
    ASSERT_TRUE(r.ok) << r.error.message;
    EXPECT_EQ(r.values.at(0).AsFloat(), 3.0);
}

// Worlds come and go (each test has its own, often at the same address): a spare operation of a finished
// world would read as gone to the routines waiting on it, so the pool never hands one out.
TEST(OperationPoolTest, SparesOfAFinishedWorldAreNotHandedOut) {
    // The second round runs in a new world, which may sit at the address of the first, while the
    // pool still remembers the operation disposed in round 0.
    for (int round = 0; round < 2; ++round) {
        platform::World world;
        AsyncLoadRequest* request = AsyncLoadRequest::Get();
        // A Ref reads as null once its object is gone, so equality shows that the request belongs
        // to the living world.
        EXPECT_EQ(platform::Ref<AsyncLoadRequest>(request).Get(), request) << "round " << round;
        request->Dispose();
        EXPECT_EQ(AsyncLoadRequest::Get(), request) << "a spare of the same world is reused";
        request->Dispose();
    }
}

TEST(ManifestTest, MapsPathsAndRefusesBadText) {
    std::string error;
    auto m = Manifest::FromJson(R"({"elements":[
        {"name":"ui.bundle","assetNames":["assets/content/ui/shop.png"],"dependencies":["common.bundle"]},
        {"name":"dup.bundle","assetNames":["assets/content/ui/shop.png"]}]})",
                                &error);
    ASSERT_TRUE(m) << error;
    // The lookups below come after Initialize, with the same asset listed under two bundles.
    m->Initialize();
    std::string bundle, asset;
    EXPECT_TRUE(m->AssetPathMapping("UI/Shop.PNG", bundle, asset));
    EXPECT_EQ(bundle, "ui.bundle") << "a repeated asset keeps its first bundle";
    EXPECT_EQ(asset, "assets/content/ui/shop.png");
    EXPECT_FALSE(m->AssetPathMapping("ui/none.png", bundle, asset));
    // A failed lookup clears the out parameter, which still held "ui.bundle" from the one before.
    EXPECT_EQ(bundle, "");
    EXPECT_EQ(m->GetAllDependencies("ui.bundle"), std::vector<std::string>{"common.bundle"});
    // Text without the asset prefix comes back unchanged, capitals included. With the prefix, it
    // is cut off and the rest is put in lower case.
    EXPECT_EQ(Manifest::AssetName2AssetPath("Other/X"), "Other/X");
    EXPECT_EQ(Manifest::AssetName2AssetPath("assets/content/UI/X"), "ui/x");
    // A wrong type is refused at each level: the document, the element list, an element's name and
    // a single asset name.
    for (const char* bad : {"", "[]", R"({"elements":{}})", R"({"elements":[{"name":3}]})",
                            R"({"elements":[{"name":"a","assetNames":[1]}]})"})
        EXPECT_FALSE(Manifest::FromJson(bad, &error)) << bad;
}

TEST(ResourceEditorTest, ReadsPlainScriptsAndAnswersNoAssets) {
    // This test does not use the fixture, so it registers the module and sets the current settings
    // itself.
    RegisterContentModule();
    TempDir tmp;
    platform::World world;
    world.SetClock(platform::ClockMode::Virtual);
    LogCapture log;
    auto settings = std::make_shared<platform::Settings>();
    settings->SetAppDataDir(tmp / "app");
    platform::Settings::SetCurrent(settings);
    // The file starts with the three-byte UTF-8 byte order mark. It is stripped on reading, so 11
    // bytes on disk give a script of 8.
    WriteFile(tmp / "app/Lua/main.lua", "\xEF\xBB\xBFprint(1)");
    auto* editor = platform::SceneObject::CreateObject("Editor")->AddComponent<ResourceEditor>();
    int length = 0;
    auto bytes = editor->OnLoadScript("main.lua", length);
    ASSERT_TRUE(bytes);
    EXPECT_EQ(std::string(bytes->begin(), bytes->end()), "print(1)");
    EXPECT_EQ(length, 8);
    EXPECT_FALSE(editor->OnLoadScript("missing.lua", length));
    // The length held 8 from the successful read, so this shows that a missing file resets it.
    EXPECT_EQ(length, 0);
    bool answered = false;
    editor->StartRoutine(editor->OnLoadAsset(
        "ui/a.png", "Sprite", Callback<LuaHandleLoadAsset>([&](const std::string&, platform::Object* o) {
            EXPECT_EQ(o, nullptr);
            answered = true;
        })));
    EXPECT_FALSE(answered) << "answered at the end of the frame, not inside the call";
    // The answer needs the world to step, and the limit of 10 keeps a lost callback from hanging
    // the test.
    ASSERT_TRUE(world.RunUntil([&] { return answered; }, 10));
    EXPECT_TRUE(log.Has(LogType::Error, "not support resource system."));
    platform::Settings::SetCurrent(nullptr);
}

}  // namespace
