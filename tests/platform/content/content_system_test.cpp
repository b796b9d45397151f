// The content system against a real loopback CDN: download sizes, the union of dependencies, verification
// in the cache, activation of the newest complete catalog, catalog updates and asset loads.
#include "platform/content/content_system.h"

#include <gtest/gtest.h>
#include <httplib.h>
#include <stb_image_write.h>

#include <map>
#include <mutex>
#include <optional>

#include "content_test_util.h"
#include "platform/content/content_bundle.h"
#include "platform/content/content_catalog.h"
#include "platform/content/content_hash.h"
#include "platform/content/content_module.h"
#include "platform/content/sprite_atlas.h"
#include "platform/content/text_asset.h"
#include "platform/core/scene.h"
#include "platform/core/scene_manager.h"
#include "platform/core/scene_object.h"
#include "platform/core/transform.h"
#include "platform/core/world.h"
#include "platform/graphics/sprite.h"
#include "platform/graphics/texture_2d.h"
#include "platform/http/http_client.h"
#include "support/listen_thread.h"

using namespace platform;
using content_test::MakeZip;
using content_test::ReadFile;
using content_test::TempDir;
using content_test::WriteFile;
namespace fs = std::filesystem;

namespace {

// A 2x1 RGBA PNG (red, green), written out by hand so no encoder is needed.
std::string TinyPng();

// Serves a folder over loopback HTTP and counts the requests for each path. The tests use the
// counts to prove that a bundle was fetched once, again or not at all, which the client's own
// state could not show.
class Cdn {
public:
    explicit Cdn(fs::path root) : m_Root(std::move(root)) {
        // The folder must exist first, because httplib does not mount a directory that is missing.
        fs::create_directories(m_Root);
        m_Server.set_mount_point("/", m_Root.string());
        // Runs before httplib looks for a file, so requests that end in a 404 are counted too.
        // Returning Unhandled lets the normal file serving go on.
        m_Server.set_pre_routing_handler([this](const httplib::Request& req, httplib::Response&) {
            std::lock_guard lock(m_Mutex);
            ++m_Requests[req.path];
            return httplib::Server::HandlerResponse::Unhandled;
        });
        // Binding comes before the listening thread starts, so the port is known and Url gives
        // working addresses as soon as the constructor returns.
        m_Port = m_Server.bind_to_any_port("127.0.0.1");
        m_Listening.emplace(m_Server);
    }
    std::string Url(const std::string& path) const {
        return "http://127.0.0.1:" + std::to_string(m_Port) + "/" + path;
    }
    const fs::path& root() const { return m_Root; }
    // The server counts on its own threads; the test reads between requests.
    int requests(const std::string& path) const {
        std::lock_guard lock(m_Mutex);
        // find instead of the index operator, which would add an entry and does not exist on a
        // const map. A path that was not asked for counts as 0.
        auto it = m_Requests.find(path);
        return it == m_Requests.end() ? 0 : it->second;
    }

private:
    mutable std::mutex m_Mutex;
    std::map<std::string, int> m_Requests;
    fs::path m_Root;
    httplib::Server m_Server;
    int m_Port = 0;
    // Declared last so that it is destroyed first, while the server it refers to and the map and
    // mutex used by the handler are still alive. It is optional because it can be created only
    // after the port is bound.
    std::optional<testsupport::ListenThread<httplib::Server>> m_Listening;
};

// Writes a zip into `dir` and describes it for a catalog.
CatalogBundle AddBundle(const fs::path& dir, const std::string& name,
                        const std::vector<std::pair<std::string, std::string>>& entries,
                        const std::string& loadPath = "") {
    // The zip is written first and read back, so size and hash describe exactly the bytes the
    // server will hand out.
    MakeZip(dir / "bundles" / name, entries);
    std::string bytes = ReadFile(dir / "bundles" / name);
    return {name, bytes.size(), Sha256Hex(bytes), loadPath.empty() ? "bundles/" + name : loadPath};
}

CatalogLocation Loc(std::string key, ResourceType type, std::string bundle, std::string entry,
                    std::vector<std::string> labels = {}, std::vector<std::string> deps = {}) {
    return {std::move(key), type, std::move(bundle), std::move(entry), std::move(labels), std::move(deps)};
}

void WriteCatalog(const fs::path& file, const ContentCatalog& cat) {
    std::string json = cat.ToJson();
    WriteFile(file, json);
    fs::path hash = file;
    hash.replace_extension(".hash");
    WriteFile(hash, Sha256Hex(json));
}

// Gives each test an application folder, a data folder and a server of its own. Systems made one
// after another by MakeSystem share both folders, so a second one behaves like the next run of the
// application.
class ContentSystemTest : public ::testing::Test {
protected:
    // The comma operator runs the registration and then yields true, so it happens while the
    // fixture is built, before any system exists.
    bool registered = (platform::RegisterPlatformContentModule(), true);
    // Declared ahead of the paths and the server, whose initialisers use it, and therefore also
    // destroyed after them.
    TempDir tmp;
    fs::path app = tmp / "app";
    fs::path data = tmp / "data";
    Cdn cdn{tmp / "cdn"};
    World world;
    HttpClient http;

    void SetUp() override { world.SetClock(ClockMode::Virtual); }

    std::unique_ptr<ContentSystem> MakeSystem() {
        return std::make_unique<ContentSystem>(http, ContentSystemOptions{app, data, 4});
    }

    // Pumps the HTTP facility and the content system until `op` is done (bounded).
    template <class Op>
    bool Await(ContentSystem& cs, const Op& op) {
        // Up to 2000 rounds with waits of 5 ms, so a stuck operation gives false after about ten
        // seconds of waiting.
        for (int i = 0; i < 2000 && !op.isDone(); ++i) {
            world.Step();
            http.Pump();
            cs.Pump();
            if (!op.isDone()) http.Wait(std::chrono::milliseconds(5));
        }
        return op.isDone();
    }

    // CDN catalog 2.0.0: "ui" (k1, sprite, atlas), "extra" (k2 needs ui and extra), "lua" (label lua),
    // "shared" also shipped in the application.
    ContentCatalog MakeServerCatalog(const std::string& version = "2.0.0") {
        // The version is part of k1.txt, so the content of ui.bundle tells which release it came
        // from. The bundles have no version in their names: a second call for another version
        // overwrites them on the server, and only the catalog files stand side by side.
        ContentCatalog cat;
        cat.version = version;
        std::string atlas =
            R"({"page":"atlas.png","sprites":[{"name":"coin","x":0,"y":0,"width":1,"height":1},)"
            R"({"name":"gem","x":1,"y":0,"width":1,"height":1}]})";
        cat.bundles.push_back(AddBundle(cdn.root(), "ui.bundle",
                                        {{"k1.txt", "one " + version},
                                         {"a.png", TinyPng()},
                                         {"atlas.spriteatlas.json", atlas},
                                         {"atlas.png", TinyPng()}}));
        cat.bundles.push_back(AddBundle(cdn.root(), "extra.bundle", {{"k2.txt", "two"}}));
        cat.bundles.push_back(
            AddBundle(cdn.root(), "lua.bundle", {{"main.lua.bytes", "x"}, {"b.lua.bytes", "y"}}));
        cat.bundles.push_back(AddBundle(cdn.root(), "shared.bundle", {{"s.txt", "shared"}}));
        // k2 needs ui.bundle besides its own extra.bundle, so one key is enough to test the union.
        // The two icons/a.png entries differ only in type, and the label lua covers two files of
        // one bundle.
        cat.locations = {
            Loc("k1", ResourceType::TextAsset, "ui.bundle", "k1.txt"),
            Loc("icons/a.png", ResourceType::Sprite, "ui.bundle", "a.png"),
            Loc("icons/a.png", ResourceType::Texture, "ui.bundle", "a.png"),
            Loc("ui/atlas", ResourceType::SpriteAtlas, "ui.bundle", "atlas.spriteatlas.json"),
            Loc("k2", ResourceType::TextAsset, "extra.bundle", "k2.txt", {}, {"ui.bundle"}),
            Loc("Lua/main.lua.bytes", ResourceType::TextAsset, "lua.bundle", "main.lua.bytes", {"lua"}),
            Loc("Lua/b.lua.bytes", ResourceType::TextAsset, "lua.bundle", "b.lua.bytes", {"lua"}),
            Loc("s", ResourceType::TextAsset, "shared.bundle", "s.txt"),
        };
        WriteCatalog(cdn.root() / ("catalog_" + version + ".json"), cat);
        return cat;
    }

    // The application ships "shared.bundle" (same bytes) and a catalog of its own.
    void MakeBuiltin(const ContentCatalog& server) {
        ContentCatalog cat;
        cat.version = "1.0.0";
        for (const auto& b : server.bundles) {
            // Only this bundle is shipped. It is a byte copy with the same size and hash as in the
            // server catalog, which lets the system treat the shipped file as the one the server
            // lists.
            if (b.name != "shared.bundle") continue;
            fs::create_directories(app / "Content" / "bundles");
            fs::copy_file(cdn.root() / "bundles" / b.name, app / "Content" / "bundles" / b.name);
            cat.bundles.push_back({b.name, b.size, b.sha256, "bundles/" + b.name});
        }
        cat.locations = {Loc("s", ResourceType::TextAsset, "shared.bundle", "s.txt")};
        WriteFile(app / "Content" / "catalog.json", cat.ToJson());
    }

    // Gives 0 for a name the catalog does not have, so a misspelt name in a test shows up as a
    // wrong expected size.
    std::uint64_t SizeOf(const ContentCatalog& cat, const std::string& bundle) {
        for (const auto& b : cat.bundles)
            if (b.name == bundle) return b.size;
        return 0;
    }
};

std::string TinyPng() {
    // 2x1, RGBA: red, green (top row first, as files store it).
    const unsigned char pixels[] = {255, 0, 0, 255, 0, 255, 0, 255};
    std::string out;
    // The writer may deliver the file in several pieces, so the callback appends. It cannot
    // capture, since it is passed as a plain function pointer, and gets the string through ctx
    // instead. The 8 at the end is the row length: 2 pixels of 4 bytes.
    stbi_write_png_to_func(
        [](void* ctx, void* data, int size) {
            static_cast<std::string*>(ctx)->append(static_cast<char*>(data), size);
        },
        &out, 2, 1, 4, pixels, 8);
    return out;
}

}  // namespace

TEST_F(ContentSystemTest, DownloadSizeIsTheUnionOfBundlesNotYetHere) {
    auto server = MakeServerCatalog();
    MakeBuiltin(server);
    auto cs = MakeSystem();
    Await(*cs, cs->Initialize());
    auto load = cs->LoadContentCatalog(cdn.Url("catalog_2.0.0.json"));
    ASSERT_TRUE(Await(*cs, load));
    ASSERT_EQ(load.Status(), AsyncOperationStatus::Succeeded) << load.error();

    std::uint64_t ui = SizeOf(server, "ui.bundle"), extra = SizeOf(server, "extra.bundle"),
                  lua = SizeOf(server, "lua.bundle");
    struct Case {
        const char* name;
        std::vector<std::string> keys;
        std::uint64_t expected;
    };
    // For k1, k2, k1 the bundles are ui, then extra and ui, then ui again, and the union leaves ui
    // + extra. The last case adds s, which costs nothing because the application ships its bundle.
    const Case cases[] = {
        {"one key", {"k1"}, ui},
        {"dependency counted once", {"k1", "k2", "k1"}, ui + extra},
        {"label covers its bundle once", {"lua"}, lua},
        {"shipped in the application", {"s"}, 0},
        {"everything", {"k1", "k2", "lua", "s"}, ui + extra + lua},
    };
    for (const auto& c : cases) {
        auto size = cs->GetDownloadSize(c.keys);
        // Nothing has been pumped since the call, so the answer has to come from the catalog and
        // the disk without waiting for a request.
        ASSERT_TRUE(size.isDone()) << c.name << ": the size must be known at once";
        EXPECT_EQ(size.Status(), AsyncOperationStatus::Succeeded) << c.name;
        EXPECT_EQ(static_cast<std::uint64_t>(size.Result()), c.expected) << c.name;
    }
    // An unknown key is an error, not a download of size 0, so a misspelt key cannot pass for
    // finished content.
    EXPECT_EQ(cs->GetDownloadSize({"nope"}).Status(), AsyncOperationStatus::Failed);

    // A location-id transform pointing a bundle at a local file takes it out of the download.
    fs::copy_file(cdn.root() / "bundles" / "lua.bundle", tmp / "local-lua.bundle");
    // Every location other than the lua bundle gets its own InternalId back, so only that bundle
    // moves.
    cs->SetLocationIdTransform([&](const ResourceLocation& l) {
        return l.IsBundle() && l.PrimaryKey == "lua.bundle" ? (tmp / "local-lua.bundle").string()
                                                            : l.InternalId;
    });
    EXPECT_EQ(cs->GetDownloadSize({"k1", "lua"}).Result(), static_cast<std::int64_t>(ui));
}

TEST_F(ContentSystemTest, DownloadsTheUnionVerifiedIntoTheCache) {
    auto server = MakeServerCatalog();
    MakeBuiltin(server);
    auto cs = MakeSystem();
    Await(*cs, cs->Initialize());
    ASSERT_TRUE(Await(*cs, cs->LoadContentCatalog(cdn.Url("catalog_2.0.0.json"))));

    // The union holds three bundles to fetch, so a limit of 2 makes one of them wait.
    cs->SetMaxConcurrentDownloads(2);
    auto dl = cs->DownloadDependencies({"k2", "k1", "lua", "s"});
    float lastFraction = 0.0f;
    std::uint64_t lastBytes = 0;
    std::size_t mostAtOnce = 0;
    // Pumps by hand instead of calling Await, because progress and the number of active transfers
    // have to be sampled after every round.
    for (int i = 0; i < 2000 && !dl.isDone(); ++i) {
        http.Pump();
        cs->Pump();
        mostAtOnce = std::max(mostAtOnce, cs->ActiveBundleTransfers());
        auto p = cs->GetDownloadStatus(dl);
        EXPECT_GE(p.downloadedBytes, lastBytes) << "progress ran backwards";
        EXPECT_GE(p.Fraction(), lastFraction);
        lastBytes = p.downloadedBytes;
        lastFraction = p.Fraction();
        http.Wait(std::chrono::milliseconds(2));
    }
    ASSERT_EQ(dl.Status(), AsyncOperationStatus::Succeeded) << dl.error();
    // Equality checks both sides: 3 would break the limit, and 1 would mean the transfers ran one
    // after another.
    EXPECT_EQ(mostAtOnce, 2u) << "never more bundles at once than the setting allows";
    auto final = cs->GetDownloadStatus(dl);
    // shared.bundle is in the union through s but not in the total, since no byte of it has to be
    // fetched.
    EXPECT_EQ(final.totalBytes,
              SizeOf(server, "ui.bundle") + SizeOf(server, "extra.bundle") + SizeOf(server, "lua.bundle"));
    EXPECT_EQ(final.downloadedBytes, final.totalBytes);
    EXPECT_FLOAT_EQ(final.Fraction(), 1.0f);
    EXPECT_EQ(cdn.requests("/bundles/shared.bundle"), 0)
        << "a bundle the application ships is never downloaded";
    EXPECT_EQ(cdn.requests("/bundles/ui.bundle"), 1) << "a bundle two keys need is downloaded once";
    for (const char* name : {"ui.bundle", "extra.bundle", "lua.bundle"}) {
        auto loc = cs->Locators().back()->FindBundle(name);
        EXPECT_TRUE(cs->Cache().IsCached(*loc)) << name;
        EXPECT_EQ(ReadFile(cs->Cache().BundlePath(*loc)), ReadFile(cdn.root() / "bundles" / name)) << name;
    }
    EXPECT_EQ(cs->GetDownloadSize({"k1", "k2", "lua", "s"}).Result(), 0);

    // Nothing left to fetch: the second download asks the server for nothing.
    auto again = cs->DownloadDependencies({"k1", "k2"});
    ASSERT_TRUE(Await(*cs, again));
    EXPECT_EQ(again.Status(), AsyncOperationStatus::Succeeded);
    EXPECT_EQ(cdn.requests("/bundles/ui.bundle"), 1);
}

TEST_F(ContentSystemTest, AFullDiskFailsTheDownloadBeforeWritingAnything) {
    MakeServerCatalog();
    auto cs = MakeSystem();
    Await(*cs, cs->Initialize());
    ASSERT_TRUE(Await(*cs, cs->LoadContentCatalog(cdn.Url("catalog_2.0.0.json"))));
    // Replaces the disk query of the cache with a fixed 100 bytes, less than the zips need, so a
    // full disk can be tested on any machine.
    cs->Cache().freeSpace = [](const fs::path&) { return std::optional<std::uint64_t>(100); };
    auto dl = cs->DownloadDependencies({"k1", "k2"});
    ASSERT_TRUE(Await(*cs, dl));
    EXPECT_EQ(dl.Status(), AsyncOperationStatus::Failed);
    EXPECT_NE(dl.error().find("not enough disk space"), std::string::npos) << dl.error();
    EXPECT_EQ(cdn.requests("/bundles/ui.bundle"), 0);
    // Not even the folder may appear: the space check has to come before the first write.
    EXPECT_FALSE(fs::exists(data / "ContentCache" / "bundles"));
}

TEST_F(ContentSystemTest, ABundleThatDoesNotMatchItsHashIsNeverUsed) {
    auto server = MakeServerCatalog();
    // The server now serves other bytes of the same size for "extra.bundle".
    std::string bytes = ReadFile(cdn.root() / "bundles" / "extra.bundle");
    // Changes one byte and keeps the length. A size check would pass, so only the hash can find
    // the damage.
    bytes[bytes.size() / 2] ^= 0x5a;
    WriteFile(cdn.root() / "bundles" / "extra.bundle", bytes);
    auto cs = MakeSystem();
    Await(*cs, cs->Initialize());
    ASSERT_TRUE(Await(*cs, cs->LoadContentCatalog(cdn.Url("catalog_2.0.0.json"))));

    auto dl = cs->DownloadDependencies({"k2"});
    ASSERT_TRUE(Await(*cs, dl));
    EXPECT_EQ(dl.Status(), AsyncOperationStatus::Failed);
    EXPECT_NE(dl.error().find("SHA-256 mismatch"), std::string::npos) << dl.error();
    auto extra = cs->Locators().back()->FindBundle("extra.bundle");
    EXPECT_FALSE(cs->Cache().IsCached(*extra));
    EXPECT_FALSE(fs::exists(cs->Cache().PartialPath(*extra))) << "the bad download must be deleted";
    EXPECT_TRUE(cs->Cache().IsCached(*cs->Locators().back()->FindBundle("ui.bundle")))
        << "the other bundle of the union still completes";

    auto text = cs->LoadAssetAsync<TextAsset>("k2");
    ASSERT_TRUE(Await(*cs, text));
    EXPECT_EQ(text.Status(), AsyncOperationStatus::Failed) << "loading must not use the bad bundle";

    // A cached copy damaged on disk is caught when the next run first opens it, and fetched anew.
    auto ui = cs->Locators().back()->FindBundle("ui.bundle");
    std::string cached = ReadFile(cs->Cache().BundlePath(*ui));
    cached[10] ^= 1;
    WriteFile(cs->Cache().BundlePath(*ui), cached);
    cs = MakeSystem();
    Await(*cs, cs->Initialize());
    ASSERT_TRUE(Await(*cs, cs->LoadContentCatalog(cdn.Url("catalog_2.0.0.json"))));
    // Taken after the catalog is loaded, so the difference below belongs to the asset load alone.
    int before = cdn.requests("/bundles/ui.bundle");
    auto k1 = cs->LoadAssetAsync<TextAsset>("k1");
    ASSERT_TRUE(Await(*cs, k1));
    ASSERT_EQ(k1.Status(), AsyncOperationStatus::Succeeded) << k1.error();
    EXPECT_EQ(k1.Result()->text(), "one 2.0.0");
    EXPECT_EQ(cdn.requests("/bundles/ui.bundle"), before + 1);
}

TEST_F(ContentSystemTest, InitialisationActivatesTheNewestCompleteCatalog) {
    auto v2 = MakeServerCatalog("2.0.0");
    MakeBuiltin(v2);
    {
        // Each block is one run of the application: the system is destroyed at its end and the
        // next one starts from what is on disk.
        auto cs = MakeSystem();
        Await(*cs, cs->Initialize());
        ASSERT_EQ(cs->Locators().size(), 1u);
        EXPECT_EQ(cs->Locators()[0]->LocatorId(), ContentSystem::kBuiltinLocatorId);
        // Clears the built-in locator out of the list, so that index 0 below is the catalog from
        // the server.
        cs->RemoveAllLocators();
        ASSERT_TRUE(Await(*cs, cs->LoadContentCatalog(cdn.Url("catalog_2.0.0.json"))));
        auto keys = cs->Locators()[0]->Keys();
        // The keys of a locator include the bundle names, so this asks for every bundle of the
        // catalog; one missing would leave 2.0.0 incomplete and the next run would not pick it.
        auto dl = cs->DownloadDependencies(std::vector<std::string>(keys.begin(), keys.end()));
        ASSERT_TRUE(Await(*cs, dl));
        ASSERT_EQ(dl.Status(), AsyncOperationStatus::Succeeded) << dl.error();
        // A newer catalog is loaded, but its download never happens.
        MakeServerCatalog("3.0.0");
        ASSERT_TRUE(Await(*cs, cs->LoadContentCatalog(cdn.Url("catalog_3.0.0.json"))));
    }
    {
        // Offline now: the completed update 2.0.0 is played, the unfinished 3.0.0 is not.
        auto cs = MakeSystem();
        Await(*cs, cs->Initialize());
        ASSERT_EQ(cs->Locators().size(), 1u);
        // A catalog loaded from an address uses that address as its locator id, and keeps it when
        // it comes back from disk in a later run.
        EXPECT_EQ(cs->Locators()[0]->LocatorId(), cdn.Url("catalog_2.0.0.json"));
        auto info = cs->GetLocatorInfo(cs->Locators()[0]->LocatorId());
        ASSERT_TRUE(info);
        EXPECT_TRUE(info->CanUpdateContent);
        auto text = cs->LoadAssetAsync<TextAsset>("k1");
        ASSERT_TRUE(Await(*cs, text));
        ASSERT_EQ(text.Status(), AsyncOperationStatus::Succeeded) << text.error();
        // The server's ui.bundle now says one 3.0.0, so this text must have come from the cached
        // bundle.
        EXPECT_EQ(text.Result()->text(), "one 2.0.0");
        auto shared = cs->LoadAssetAsync<TextAsset>("s");
        ASSERT_TRUE(Await(*cs, shared));
        EXPECT_EQ(shared.Status(), AsyncOperationStatus::Succeeded) << "the shipped copy stands in";
    }
    {
        // One bundle of 2.0.0 lost: nothing complete is left but the built-in catalog.
        auto cs = MakeSystem();
        // Has to happen before Initialize, which is where the catalog to use is chosen.
        fs::remove_all(data / "ContentCache" / "bundles" / "extra.bundle");
        Await(*cs, cs->Initialize());
        ASSERT_EQ(cs->Locators().size(), 1u);
        EXPECT_EQ(cs->Locators()[0]->LocatorId(), ContentSystem::kBuiltinLocatorId);
    }
}

TEST_F(ContentSystemTest, ChecksAndUpdatesCatalogsThroughTheHashFile) {
    MakeServerCatalog("2.0.0");
    auto cs = MakeSystem();
    Await(*cs, cs->Initialize());
    ASSERT_TRUE(Await(*cs, cs->LoadContentCatalog(cdn.Url("catalog_2.0.0.json"))));
    auto check = cs->CheckForCatalogUpdates();
    ASSERT_TRUE(Await(*cs, check));
    ASSERT_EQ(check.Status(), AsyncOperationStatus::Succeeded) << check.error();
    EXPECT_TRUE(check.Result().empty());

    // Republished under the same name with other content.
    ContentCatalog cat = *ContentCatalog::Parse(ReadFile(cdn.root() / "catalog_2.0.0.json"));
    // k3 points into a bundle the catalog already has, so the update needs no new bundle and
    // differs only in its locations.
    cat.locations.push_back(Loc("k3", ResourceType::TextAsset, "extra.bundle", "k2.txt"));
    WriteCatalog(cdn.root() / "catalog_2.0.0.json", cat);
    check = cs->CheckForCatalogUpdates();
    ASSERT_TRUE(Await(*cs, check));
    // The result holds locator ids, which are the catalog addresses, and goes straight into
    // UpdateCatalogs.
    ASSERT_EQ(check.Result(), std::vector<std::string>{cdn.Url("catalog_2.0.0.json")});
    auto update = cs->UpdateCatalogs(check.Result());
    ASSERT_TRUE(Await(*cs, update));
    ASSERT_EQ(update.Status(), AsyncOperationStatus::Succeeded) << update.error();
    ASSERT_EQ(update.Result().size(), 1u);
    std::vector<LocationPtr> found;
    EXPECT_TRUE(update.Result()[0]->Locate("k3", std::nullopt, found));
    EXPECT_EQ(cs->Locators().size(), 1u) << "the new locator replaces the old one";

    // A malformed catalog takes the failure path.
    WriteFile(cdn.root() / "catalog_bad.json", R"({"format":1,"version":"x","bundles":[{"name":"../x"}]})");
    auto bad = cs->LoadContentCatalog(cdn.Url("catalog_bad.json"));
    ASSERT_TRUE(Await(*cs, bad));
    EXPECT_EQ(bad.Status(), AsyncOperationStatus::Failed);
    auto missing = cs->LoadContentCatalog(cdn.Url("catalog_none.json"));
    ASSERT_TRUE(Await(*cs, missing));
    EXPECT_EQ(missing.Status(), AsyncOperationStatus::Failed);
}

TEST_F(ContentSystemTest, LoadsAssetsAndCleansTheCache) {
    MakeServerCatalog("2.0.0");
    auto cs = MakeSystem();
    Await(*cs, cs->Initialize());
    ASSERT_TRUE(Await(*cs, cs->LoadContentCatalog(cdn.Url("catalog_2.0.0.json"))));

    // This key has a sprite and a texture behind it, and the type argument decides which one is
    // loaded.
    auto sprite = cs->LoadAssetAsync<Sprite>("icons/a.png");
    ASSERT_TRUE(Await(*cs, sprite));
    ASSERT_EQ(sprite.Status(), AsyncOperationStatus::Succeeded) << sprite.error();
    EXPECT_EQ(sprite.Result()->rect().width, 2.0f);
    EXPECT_EQ(sprite.Result()->name(), "a");
    auto texture = cs->LoadAssetAsync<Texture2D>("icons/a.png");
    ASSERT_TRUE(Await(*cs, texture));
    ASSERT_EQ(texture.Status(), AsyncOperationStatus::Succeeded) << texture.error();
    // The image is one row high, so the result does not depend on whether row 0 is the top or the
    // bottom.
    EXPECT_EQ(texture.Result()->GetPixel32(1, 0), Color32(0, 255, 0, 255));

    auto atlas = cs->LoadAssetAsync<SpriteAtlas>("ui/atlas");
    ASSERT_TRUE(Await(*cs, atlas));
    ASSERT_EQ(atlas.Status(), AsyncOperationStatus::Succeeded) << atlas.error();
    auto sprites = atlas.Result()->GetSprites();
    ASSERT_EQ(sprites.size(), 2u);
    // GetSprites returns copies, which is why the name carries the (Clone) suffix.
    EXPECT_EQ(sprites[0]->name(), "coin(Clone)");
    EXPECT_EQ(sprites[1]->rect().x, 1.0f);

    auto many = cs->LoadAssetsAsync<TextAsset>({"lua"});
    ASSERT_TRUE(Await(*cs, many));
    ASSERT_EQ(many.Status(), AsyncOperationStatus::Succeeded) << many.error();
    EXPECT_EQ(many.Result().size(), 2u);

    // Released assets stay until unused assets are unloaded.
    EXPECT_EQ(cs->HoldCount(sprite.Result()), 1);
    // One load gave one hold, so the first release succeeds and the second has nothing left to
    // give back.
    EXPECT_TRUE(cs->Release(sprite.Result()));
    EXPECT_FALSE(cs->Release(sprite.Result()));
    std::size_t loaded = cs->LoadedAssetCount();
    // Only the sprite has lost its hold. The texture, the atlas and the two texts are still held
    // and must stay, so exactly one asset goes.
    EXPECT_EQ(cs->UnloadUnusedAssets(), 1);
    EXPECT_EQ(cs->LoadedAssetCount(), loaded - 1);

    // Cleaning keeps what the loaded catalog needs and drops the rest.
    auto stray = *cs->Locators().back()->FindBundle("ui.bundle");
    // A copy with another hash gets another cache path, so the file written next looks like an
    // older ui.bundle and does not overwrite the good one.
    stray.Hash = std::string(64, '0');
    WriteFile(cs->Cache().BundlePath(stray), "old");
    auto clean = cs->CleanBundleCache();
    ASSERT_TRUE(clean.isDone());
    EXPECT_EQ(clean.Result(), 1);
    EXPECT_TRUE(cs->Cache().IsCached(*cs->Locators().back()->FindBundle("ui.bundle")));

    EXPECT_TRUE(cs->ClearCache());
    EXPECT_FALSE(fs::exists(data / "ContentCache"));
    EXPECT_GT(cs->GetDownloadSize({"k1"}).Result(), 0);
}

TEST_F(ContentSystemTest, BuiltinResources) {
    WriteFile(app / "Resources" / "assetbundlemap.json", R"({"version":"1","locations":[]})");
    auto cs = MakeSystem();
    // The name has no extension, yet it finds assetbundlemap.json. Neither a catalog nor
    // Initialize is needed for built-in resources.
    EXPECT_EQ(cs->LoadBuiltinText("assetbundlemap").value_or(""), R"({"version":"1","locations":[]})");
    auto* text = cs->LoadBuiltin<TextAsset>("assetbundlemap");
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(text, cs->LoadBuiltin<TextAsset>("assetbundlemap")) << "loaded once";
    EXPECT_EQ(cs->LoadBuiltin<TextAsset>("missing"), nullptr);
    // A name that climbs out of the Resources folder gives no value.
    EXPECT_FALSE(cs->LoadBuiltinText("../settings").has_value());
}

TEST_F(ContentSystemTest, InstantiatesTemplatesAndLoadsScenes) {
    ContentCatalog cat;
    cat.version = "1.0.0";
    cat.bundles.push_back(AddBundle(
        cdn.root(), "scenes.bundle",
        {{"ui/Shop.prefab",
          R"({"format":"gs-template","version":1,"root":{"name":"Shop","transform":{"localPosition":[1,2,3]}}})"},
         {"Login.scene", R"({"format":"gs-scene","version":1,"objects":[{"name":"LoginRoot"}]})"}}));
    cat.locations = {
        Loc("Assets/Contents/ui/Shop.prefab", ResourceType::Template, "scenes.bundle", "ui/Shop.prefab"),
        Loc("Login", ResourceType::Scene, "scenes.bundle", "Login.scene")};
    WriteCatalog(cdn.root() / "catalog_1.0.0.json", cat);
    auto cs = MakeSystem();
    Await(*cs, cs->Initialize());
    ASSERT_TRUE(Await(*cs, cs->LoadContentCatalog(cdn.Url("catalog_1.0.0.json"))));

    auto made =
        cs->InstantiateAsync("Assets/Contents/ui/Shop.prefab", Vector3(0, 0, 0), Quaternion::identity());
    ASSERT_TRUE(Await(*cs, made));
    ASSERT_EQ(made.Status(), AsyncOperationStatus::Succeeded) << made.error();
    SceneObject* shop = made.Result();
    EXPECT_EQ(shop->name(), "Shop(Clone)");
    EXPECT_TRUE(shop->activeInHierarchy());
    EXPECT_TRUE(cs->ReleaseInstance(shop));
    EXPECT_FALSE(cs->ReleaseInstance(shop)) << "an instance is released once";

    // The third argument holds activation back: the operation finishes with the scene loaded while
    // the active scene stays, until ActivateAsync is called on the result.
    auto load = cs->LoadSceneAsync("Login", LoadSceneMode::Single, false, 100);
    ASSERT_TRUE(Await(*cs, load));
    ASSERT_EQ(load.Status(), AsyncOperationStatus::Succeeded) << load.error();
    EXPECT_NE(SceneManager::GetActiveScene().name(), "Login") << "not activated before it is allowed";
    auto activate = load.Result().ActivateAsync();
    ASSERT_TRUE(Await(*cs, activate));
    EXPECT_EQ(SceneManager::GetActiveScene().name(), "Login");
    ASSERT_NE(load.Result().scene(), nullptr);
    EXPECT_EQ(load.Result().scene()->GetRootObjects().at(0)->name(), "LoginRoot");

    auto missing = cs->LoadSceneAsync("Nowhere");
    ASSERT_TRUE(Await(*cs, missing));
    EXPECT_EQ(missing.Status(), AsyncOperationStatus::Failed);
}
