// gameshell-pack build and inspect, end to end: a content folder becomes a CDN folder and a built-in folder
// that the content system then reads as the client would.
#include <gtest/gtest.h>
#include <httplib.h>
#include <stb_image_write.h>

#include <cstdlib>
#include <nlohmann/json.hpp>

#include "content_test_util.h"
#include "lua/aes_encryption.h"
#include "platform/audio/audio_clip.h"
#include "platform/content/content_catalog.h"
#include "platform/content/content_hash.h"
#include "platform/content/content_system.h"
#include "platform/content/text_asset.h"
#include "platform/core/world.h"
#include "platform/graphics/sprite.h"
#include "platform/http/http_client.h"
#include "support/listen_thread.h"

using namespace platform;
using content_test::ReadFile;
using content_test::TempDir;
using content_test::WriteFile;
namespace fs = std::filesystem;

namespace {

// Runs the packer as a separate program on a small source tree, then checks its output twice: as
// files on disk and through a ContentSystem fed by a local HTTP server. The fixture writes the
// tree afresh for each test, Build composes the arguments and Pack runs them. The lua bundle name
// from the built-in map links the two halves, since that bundle is read locally while the others
// are downloaded. A second test feeds the packer bad manifests and a bad catalog. The key given to
// the packer is also the one that decrypts the scripts.
const std::string kKey(64, 'c');

// One opaque white pixel. The writer hands its output to the callback, which appends, so the
// result is whole even if it comes in several pieces.
std::string Png() {
    const unsigned char px[] = {255, 255, 255, 255};
    std::string out;
    stbi_write_png_to_func(
        [](void* ctx, void* data, int size) {
            static_cast<std::string*>(ctx)->append(static_cast<char*>(data), size);
        },
        &out, 1, 1, 4, px, 4);
    return out;
}

// 16-bit PCM WAV: `frames` frames of silence.
std::string Wav(int channels, int rate, int frames) {
    // Shifts put the low byte first whatever the host's byte order: 22050 is 0x5622 and becomes 22
    // 56 00 00.
    auto u32 = [](std::uint32_t v) {
        return std::string{char(v), char(v >> 8), char(v >> 16), char(v >> 24)};
    };
    auto u16 = [](std::uint16_t v) { return std::string{char(v), char(v >> 8)}; };
    // Two bytes per sample: 2205 stereo frames give 2205 * 2 * 2 = 8820 bytes.
    std::uint32_t dataSize = frames * channels * 2;
    // The 36 counts the header bytes after the RIFF size field: 4 for WAVE, 24 for the fmt chunk
    // and 8 for the data chunk's name and size.
    return "RIFF" + u32(36 + dataSize) + "WAVEfmt " + u32(16) + u16(1) + u16(channels) + u32(rate) +
           u32(rate * channels * 2) + u16(channels * 2) + u16(16) + "data" + u32(dataSize) +
           std::string(dataSize, '\0');
}

// Returns the raw status of std::system, so callers compare it only with zero. The packer's own
// messages are discarded here.
int Pack(const std::string& args) {
    const char* bin = std::getenv("GS_BINARY_DIR");
    std::string cmd =
        std::string(bin ? bin : ".") + "/apps/gameshell-pack/gameshell-pack " + args + " >/dev/null 2>&1";
    return std::system(cmd.c_str());
}

class PackBuildTest : public ::testing::Test {
protected:
    TempDir tmp;
    // Built from tmp, so it must stay declared after it.
    fs::path src = tmp / "src";

    void SetUp() override {
        // Only lua is marked builtin. The icons label cuts across groups and reaches just the
        // files under ui/icons. Nothing here matches notes.txt, which is what makes a third,
        // default bundle appear.
        WriteFile(src / "content.json", R"({"version":"1.2.37","buildnum":"15",
            "groups":[{"name":"lua","include":["Lua/**","LuaFramework/**"],"builtin":true},
                      {"name":"ui","include":["ui/**","audio/**","*.scene"]}],
            "labels":[{"include":["ui/icons/**"],"labels":["icons"]}]})");
        WriteFile(src / "Lua/main.lua", "print('main')");
        WriteFile(src / "LuaFramework/util.lua", "return {}");
        WriteFile(src / "ui/Shop.prefab", R"({"format":"gs-template","version":1,"root":{"name":"Shop"}})");
        WriteFile(src / "ui/icons/coin.png", Png());
        WriteFile(src / "audio/click.wav", Wav(2, 22050, 2205));
        WriteFile(src / "Login.scene", R"({"format":"gs-scene","version":1,"objects":[]})");
        WriteFile(src / "notes.txt", "goes to the default group");
        WriteFile(src / "Resources/UIRoot.prefab",
                  R"({"format":"gs-template","version":1,"root":{"name":"UIRoot"}})");
    }

    // Only composes the arguments; the caller passes them to Pack. Separate output folders let one
    // test build twice from the same source.
    std::string Build(const fs::path& out, const fs::path& builtin) {
        return "--key " + kKey + " build " + src.string() + " --out " + out.string() + " --builtin " +
               builtin.string() + " --quiet";
    }
};

}  // namespace

TEST_F(PackBuildTest, BuildsWhatTheClientReads) {
    fs::path cdnDir = tmp / "cdn", app = tmp / "app";
    ASSERT_EQ(Pack(Build(cdnDir, app)), 0);
    EXPECT_EQ(ReadFile(cdnDir / "version_1.2.txt"), "1.2.37");
    std::string json = ReadFile(cdnDir / "catalog_1.2.37.json");
    // The hash covers the exact bytes of the catalog, so json is kept as the text read and not as
    // a parsed and rewritten document.
    EXPECT_EQ(ReadFile(cdnDir / "catalog_1.2.37.hash"), Sha256Hex(json));
    EXPECT_EQ(Pack("inspect " + (cdnDir / "catalog_1.2.37.json").string() + " --verify"), 0);
    auto catalog = ContentCatalog::Parse(json);
    ASSERT_TRUE(catalog);
    ASSERT_EQ(catalog->bundles.size(), 3u);  // default, lua, ui
    EXPECT_TRUE(fs::exists(app / "Resources" / "UIRoot.prefab"));

    auto map = nlohmann::json::parse(ReadFile(app / "Resources" / "assetbundlemap.json"));
    EXPECT_EQ(map["version"], "1.2.37");
    EXPECT_EQ(map["buildnum"], "15");
    // One location, because one group is builtin; its PrimaryKey is the bundle name compared with
    // the catalog below.
    ASSERT_EQ(map["locations"].size(), 1u);
    std::string luaBundle = map["locations"][0]["PrimaryKey"];
    EXPECT_EQ(luaBundle.rfind("lua_", 0), 0u);

    // Serve the CDN folder and read it as the client does.
    httplib::Server server;
    server.set_mount_point("/", cdnDir.string());
    // Binding comes before the listening thread starts, so the port is already known when the
    // catalog address is built.
    int port = server.bind_to_any_port("127.0.0.1");
    testsupport::ListenThread listening(server);
    ASSERT_TRUE(listening.listening());
    {
        // The inner scope destroys the content system, then the HttpClient it was given, then the
        // world, all before the server is stopped.
        World world;
        HttpClient http;
        ContentSystem cs(http, {app, tmp / "data", 4});
        cs.Initialize();
        ASSERT_EQ(cs.Locators().size(), 1u);
        EXPECT_EQ(cs.Locators()[0]->LocatorId(), ContentSystem::kBuiltinLocatorId);
        // Bundles that ship inside the application are read from there (what the update scene installs).
        std::map<std::string, std::string> local;
        for (const auto& l : map["locations"])
            local[l["PrimaryKey"]] = cs.ExpandPlaceholders(l["InternalId"].get<std::string>());
        // A bundle named in the built-in map resolves to its expanded local path; every other
        // location keeps its InternalId. Here that diverts the lua bundle and leaves default and
        // ui to the server.
        cs.SetLocationIdTransform([&](const ResourceLocation& l) {
            auto it = local.find(l.PrimaryKey);
            return l.IsBundle() && it != local.end() ? it->second : l.InternalId;
        });
        // With the built-in locator gone, later lookups can succeed only through the catalog
        // loaded from the server.
        cs.RemoveAllLocators();
        // Requests and content operations both advance on this thread, so both are pumped each
        // round. After 2000 rounds it gives up and returns false, so a stuck load fails the test
        // instead of hanging it. Finished does not mean succeeded, hence the separate Status
        // checks.
        auto await = [&](const AsyncOperationBase& op) {
            for (int i = 0; i < 2000 && !op.isDone(); ++i) {
                http.Pump();
                cs.Pump();
                http.Wait(std::chrono::milliseconds(2));
            }
            return op.isDone();
        };
        auto load =
            cs.LoadContentCatalog("http://127.0.0.1:" + std::to_string(port) + "/catalog_1.2.37.json");
        ASSERT_TRUE(await(load));
        ASSERT_EQ(load.Status(), AsyncOperationStatus::Succeeded) << load.error();
        auto keys = load.Result()->Keys();
        std::vector<std::string> all(keys.begin(), keys.end());
        // The expected size leaves out the lua bundle, which resolves to a local file. It is
        // compared before any asset is loaded, while the other two bundles are still to be
        // fetched.
        std::int64_t expected = 0;
        for (const auto& b : catalog->bundles)
            if (b.name != luaBundle) expected += static_cast<std::int64_t>(b.size);
        EXPECT_EQ(cs.GetDownloadSize(all).Result(), expected);

        auto lua = cs.LoadAssetsAsync<TextAsset>({"lua"});
        ASSERT_TRUE(await(lua));
        ASSERT_EQ(lua.Status(), AsyncOperationStatus::Succeeded) << lua.error();
        ASSERT_EQ(lua.Result().size(), 2u);
        // Scripts are addressed with .bytes added to their source name: Lua/main.lua becomes
        // Lua/main.lua.bytes.
        auto main = cs.LoadAssetAsync<TextAsset>("Assets/Contents/Lua/main.lua.bytes");
        ASSERT_TRUE(await(main));
        ASSERT_EQ(main.Status(), AsyncOperationStatus::Succeeded) << main.error();
        // The asset holds encrypted bytes, so getting the source text back shows that the packer
        // used the key it was given.
        auto plain = AESEncryption::Decrypt(main.Result()->bytes(), kKey, 4096);
        EXPECT_EQ(std::string(plain.begin(), plain.end()), "print('main')");

        auto clip = cs.LoadAssetAsync<AudioClip>("Assets/Contents/audio/click.wav");
        ASSERT_TRUE(await(clip));
        ASSERT_EQ(clip.Status(), AsyncOperationStatus::Succeeded) << clip.error();
        EXPECT_EQ(clip.Result()->channels(), 2);
        EXPECT_EQ(clip.Result()->frequency(), 22050);
        // 2205 frames at 22050 per second last 0.1 seconds.
        EXPECT_FLOAT_EQ(clip.Result()->length(), 0.1f);

        auto coin = cs.LoadAssetsAsync<Sprite>({"icons"});
        ASSERT_TRUE(await(coin));
        ASSERT_EQ(coin.Status(), AsyncOperationStatus::Succeeded) << coin.error();
        EXPECT_EQ(coin.Result().size(), 1u);
        EXPECT_FALSE(cs.Locate("Login", ResourceType::Scene).empty()) << "scenes are keyed by their name";
    }
    listening.Stop();

    // The same folder gives the same bundle again, so an unchanged group is never downloaded anew.
    ASSERT_EQ(Pack(Build(tmp / "cdn2", tmp / "app2")), 0);
    auto again = ContentCatalog::Parse(ReadFile(tmp / "cdn2" / "catalog_1.2.37.json"));
    ASSERT_TRUE(again);
    // Bundles are paired by index, so this also relies on both builds listing them in the same
    // order.
    for (std::size_t i = 0; i < again->bundles.size(); ++i) {
        if (again->bundles[i].name.rfind("lua_", 0) == 0) continue;  // scripts get a fresh random IV
        EXPECT_EQ(again->bundles[i].sha256, catalog->bundles[i].sha256) << again->bundles[i].name;
    }
}

TEST_F(PackBuildTest, RefusesBadInput) {
    struct Case {
        const char* name;
        std::string manifest;
        std::string extra;
    };
    const Case cases[] = {
        {"group name leaving the folder",
         R"({"version":"1.0.0","groups":[{"name":"../x","include":["**"]}]})", ""},
        {"version without minor", R"({"version":"7","groups":[]})", ""},
        {"not json", "{", ""},
        {"scripts without a key", R"({"version":"1.0.0"})", "nokey"},
    };
    for (const auto& c : cases) {
        // Replaces only the manifest; the scripts and other files from SetUp stay in place.
        WriteFile(src / "content.json", c.manifest);
        std::string args = "build " + src.string() + " --out " + (tmp / "out").string() + " --quiet";
        // The other cases do get the key, so a missing key cannot be what makes them fail. The
        // nokey case has a plain manifest, and the Lua files from SetUp are what need encrypting.
        if (c.extra != "nokey") args = "--key " + kKey + " " + args;
        EXPECT_NE(Pack(args), 0) << c.name;
    }
    // The sha256 value is not a 64-digit hex digest. Inspect runs without --verify here, so the
    // catalog text alone must be enough for it to be refused.
    WriteFile(tmp / "bad.json",
              R"({"format":1,"version":"1","bundles":[{"name":"a","size":1,"sha256":"x"}],"locations":[]})");
    EXPECT_NE(Pack("inspect " + (tmp / "bad.json").string()), 0);
}
