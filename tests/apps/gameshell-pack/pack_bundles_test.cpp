// gameshell-pack's asset-bundle layout read back by the asset-bundle backend, and builds that keep the
// encrypted bytes of unchanged scripts across releases (--previous).
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <chrono>
#include <cstdio>
#include <map>
#include <thread>

#include "content/content_fixture.h"
#include "content/content_module.h"
#include "content/resource_asset_bundle.h"
#include "lua/aes_encryption.h"
#include "platform/content/content_catalog.h"
#include "platform/core/scene_object.h"
#include "platform/core/world.h"
#include "platform/graphics/sprite.h"
#include "platform/settings/settings.h"

using namespace content_shell_test;

namespace {

// A key is 64 hexadecimal digits, and 'c' is one of them.
const std::string kKey(64, 'c');

// Runs gameshell-pack with the arguments; answers the exit code, stderr in *err.
int Pack(const TempDir& dir, const std::vector<std::string>& args, std::string* err = nullptr) {
    std::string command = GS_PACK_EXE;
    for (const auto& a : args) command += " '" + a + "'";
    const fs::path errFile = dir / "stderr.txt";
    // stdout is thrown away, so these tests judge a run by its exit code, its stderr and the files
    // it leaves.
    command += " >/dev/null 2>'" + errFile.string() + "'";
    const int status = std::system(command.c_str());
    if (err) *err = ReadFile(errFile);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Writes a small source tree with three groups, of which ui depends on common. The version given
// here ends up in the name of the catalog that Bundles opens.
void WriteContent(const fs::path& src, const std::string& mainScript = "print('main')") {
    WriteFile(src / "content.json", R"({"version":"1.0.0","groups":[
        {"name":"lua","include":["Lua/**"]},
        {"name":"common","include":["common/**"]},
        {"name":"ui","include":["ui/**"],"dependencies":["common"]}]})");
    WriteFile(src / "Lua/main.lua", mainScript);
    WriteFile(src / "Lua/ui/login.lua", "return {}");
    // The width of 6 is checked again once the picture has been through the bundle and come back
    // as a sprite.
    WriteFile(src / "ui/Shop.png", Png(6, 3));
    WriteFile(src / "common/frame.png", Png());
}

// Bundle names and hashes of the newest catalog in a build output, by group (the name up to '_').
std::map<std::string, std::pair<std::string, std::string>> Bundles(const fs::path& out) {
    auto catalog = platform::ContentCatalog::Parse(ReadFile(out / "catalog_1.0.0.json"));
    // A catalog that can't be parsed is recorded as a failure and gives an empty map. ASSERT_TRUE
    // is no choice here, because it needs a function returning void.
    EXPECT_TRUE(catalog) << catalog.message();
    std::map<std::string, std::pair<std::string, std::string>> byGroup;
    if (!catalog) return byGroup;
    // A name such as "lua_x" is filed under "lua"; one without an underscore is filed under its
    // whole name. Name and hash are kept together so that one comparison covers both.
    for (const auto& b : catalog->bundles) byGroup[b.name.substr(0, b.name.find('_'))] = {b.name, b.sha256};
    return byGroup;
}

TEST(PackBundles, LayoutLoadsThroughTheBackend) {
    RegisterContentModule();
    TempDir tmp;
    WriteContent(tmp / "src");
    std::string err;
    ASSERT_EQ(
        Pack(tmp,
             {"bundles", (tmp / "src").string(), "--out", (tmp / "app/AssetBundles").string(), "--key", kKey},
             &err),
        0)
        << err;
    platform::World world;
    world.SetClock(platform::ClockMode::Virtual);
    auto settings = std::make_shared<platform::Settings>();
    // The bundles were packed into app/AssetBundles, and the backend gets app as its data folder.
    settings->SetAppDataDir(tmp / "app");
    settings->SetPersistentDataDir(tmp / "data");
    platform::Settings::SetCurrent(settings);
    auto* rab = platform::SceneObject::CreateObject("Backend")->AddComponent<Keel::ResourceAssetBundle>();
    // The backend's OnUpdate runs from this hook, so it advances only while runUntil steps the
    // world.
    world.AddFrameHook(platform::FramePhase::Pumps, [rab] { rab->OnUpdate(); });
    // Steps the world until done() holds. With a pause of a millisecond after each frame, the
    // 20000 frames allow at least 20 seconds before the wait is given up and false comes back.
    auto runUntil = [&](const std::function<bool()>& done) {
        for (int frame = 0; frame < 20000; ++frame) {
            world.Step();
            if (done()) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return false;
    };
    auto load = rab->StartRoutine(rab->Load());
    ASSERT_TRUE(runUntil([&] { return !load.IsRunning(); })) << "Load did not finish";
    ASSERT_NE(rab->manifest(), nullptr);
    // The dependency written in content.json between the groups ui and common has to come back as
    // one between the bundle files named after them.
    EXPECT_EQ(rab->manifest()->GetAllDependencies("content_ui.bundle"),
              std::vector<std::string>{"content_common.bundle"});

    int length = 0;
    auto sealed = rab->OnLoadScript("ui/login.lua", length);
    // The script comes out of the bundle still encrypted, so the test decrypts it with the key
    // used for packing before comparing the text.
    ASSERT_TRUE(sealed);
    auto plain = AESEncryption::Decrypt(*sealed, kKey, 4096);
    EXPECT_EQ(std::string(plain.begin(), plain.end()), "return {}");

    platform::Object* got = nullptr;
    // A flag apart from got, since a load may be answered with null. Without it, a failed load
    // would look like one that never finished.
    bool answered = false;
    rab->StartRoutine(rab->OnLoadAsset(
        "ui/Shop.png", "Sprite", Callback<LuaHandleLoadAsset>([&](const std::string&, platform::Object* o) {
            got = o;
            answered = true;
        })));
    ASSERT_TRUE(runUntil([&] { return answered; })) << "ui/Shop.png was never answered";
    // The cast gives null both for a null answer and for an object of another type, so the check
    // below covers the two.
    auto* sprite = dynamic_cast<platform::Sprite*>(got);
    ASSERT_NE(sprite, nullptr);
    EXPECT_EQ(sprite->rect().width, 6.0f);
    // The current settings are shared by the whole process, and these point into a temporary
    // folder that goes away with the test.
    platform::Settings::SetCurrent(nullptr);
}

TEST(PackBuildPrevious, UnchangedScriptsKeepTheirBundle) {
    TempDir tmp;
    WriteContent(tmp / "src");
    // Builds the same source into a folder of its own, optionally on top of an earlier release,
    // and answers its bundles by group. A failed build is reported here with the stderr of the
    // program.
    auto build = [&](const char* out, const char* previous) {
        std::vector<std::string> args{
            "build", (tmp / "src").string(), "--out", (tmp / out).string(), "--key", kKey, "--quiet"};
        if (previous) args.insert(args.end(), {"--previous", (tmp / previous).string()});
        std::string err;
        EXPECT_EQ(Pack(tmp, args, &err), 0) << out << ": " << err;
        return Bundles(tmp / out);
    };
    const auto first = build("r1", nullptr);
    ASSERT_EQ(first.count("lua"), 1u);
    // The same scripts under the same key still give another bundle, so equal results further down
    // can only come from --previous.
    EXPECT_NE(build("fresh", nullptr).at("lua"), first.at("lua"))
        << "without --previous every release re-encrypts";
    const auto second = build("r2", "r1");
    EXPECT_EQ(second, first) << "nothing changed: same names and hashes";
    // r2 was itself built by reuse, so this shows that the kept bytes carry over through a chain
    // of releases and not just from the first one.
    EXPECT_EQ(build("r2b", "r2"), first) << "and again from the reused release";

    WriteFile(tmp / "src/Lua/main.lua", "print('changed')");
    const auto third = build("r3", "r2");
    EXPECT_NE(third.at("lua"), first.at("lua")) << "a changed script changes its bundle";
    // The change to a script must stay within the lua bundle; the other groups keep both name and
    // hash.
    EXPECT_EQ(third.at("ui"), first.at("ui"));
    EXPECT_EQ(third.at("common"), first.at("common"));

    struct Case {
        const char* row;
        std::vector<std::string> extra;
        // Null marks a case where the build is expected to succeed.
        const char* message;
    };
    const Case cases[] = {
        {"a folder without a catalog", {"--previous", (tmp / "src").string()}, "no catalog_<version>.json"},
        {"another key encrypts afresh",
         {"--previous", (tmp / "r1").string(), "--key", std::string(64, 'd')},
         nullptr},
    };
    for (const Case& c : cases) {
        std::vector<std::string> args{"build", (tmp / "src").string(), "--out", (tmp / "bad").string(),
                                      "--quiet"};
        args.insert(args.end(), c.extra.begin(), c.extra.end());
        if (c.message) {
            // Only the failing case gets the usual key here, as the other one brings its own --key
            // among the extra arguments.
            args.insert(args.end(), {"--key", kKey});
            std::string err;
            EXPECT_NE(Pack(tmp, args, &err), 0) << c.row;
            EXPECT_NE(err.find(c.message), std::string::npos) << c.row << ": " << err;
        } else {
            EXPECT_EQ(Pack(tmp, args), 0) << c.row;
            // r1 was encrypted with kKey, so under the other key its bytes must not be reused,
            // even though the scripts may be the same.
            EXPECT_NE(Bundles(tmp / "bad").at("lua"), first.at("lua")) << c.row;
        }
    }
}

}  // namespace
