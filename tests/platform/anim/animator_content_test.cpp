// Animator controller files through the content build and the content system: gameshell-pack refuses a
// bad controller naming the file and the item, the client refuses one at load time with the same line,
// and an animator in a packed template runs the controller its scene file names.
#include <gtest/gtest.h>

#include <cstdlib>

#include "platform/anim/anim_module.h"
#include "platform/anim/animator.h"
#include "platform/content/content_catalog.h"
#include "platform/content/content_hash.h"
#include "platform/content/content_module.h"
#include "platform/content/content_system.h"
#include "platform/content/content_test_util.h"
#include "platform/core/scene_object.h"
#include "platform/core/world.h"
#include "platform/http/http_client.h"
#include "support/temp_dir.h"

using namespace platform;
using testsupport::ReadFile;
using testsupport::TempDir;
using testsupport::WriteFile;
namespace fs = std::filesystem;

namespace {

// The trigger "go" leads from idle to wave. Wave does not loop and leaves at exit time 1, its end,
// without a condition, so the controller comes back to idle by itself and stays there until the
// next trigger.
const char* kController = R"({
  "parameters": [ {"name": "go", "type": "trigger"} ],
  "defaultState": "idle",
  "states": [ {"name": "idle", "length": 1}, {"name": "wave", "length": 0.5, "loop": false} ],
  "transitions": [
    {"from": "idle", "to": "wave", "conditions": [ {"parameter": "go", "mode": "if"} ]},
    {"from": "wave", "to": "idle", "hasExitTime": true, "exitTime": 1}
  ]
})";

// The controller address is "Assets/Contents/" followed by the file's path below the source
// folder, so it has to match the name under which Write stores the controller.
const char* kGuest = R"({
  "format": "gs-template", "version": 1,
  "root": { "name": "Guest", "components": [
    { "type": "Animator", "fields": {
        "controller": { "$asset": "Assets/Contents/anim/guest.controller.json" }, "speed": 2 } } ] }
})";

// Runs the packing tool through the shell and returns its status with everything it printed, since
// stdout and stderr both go to the file that is read back. The status is the raw value of
// std::system, not a plain exit code, so callers only compare it with 0. Without GS_BINARY_DIR the
// tool is looked up below the working directory.
std::pair<int, std::string> Pack(const std::string& args, const fs::path& out) {
    const char* bin = std::getenv("GS_BINARY_DIR");
    std::string cmd = std::string(bin ? bin : ".") + "/apps/gameshell-pack/gameshell-pack " + args + " >" +
                      out.string() + " 2>&1";
    int rc = std::system(cmd.c_str());
    return {rc, ReadFile(out)};
}

class AnimatorContentTest : public ::testing::Test {
protected:
    // tmp has to be declared before src, whose initialiser uses it.
    TempDir tmp;
    fs::path src = tmp / "src";

    // Runs once before the first test of the suite, so both modules are registered by the time a
    // Client loads content.
    static void SetUpTestSuite() {
        RegisterPlatformContentModule();
        RegisterPlatformAnimModule();
    }
    // Writes the same three files on each call, so a test can go through several controllers in
    // one folder and only the controller text differs between builds. The pattern "**" takes in
    // the whole folder.
    void Write(const std::string& controller) {
        WriteFile(src / "content.json", R"({"version":"1.0.0","groups":[{"name":"anim","include":["**"]}]})");
        WriteFile(src / "anim/guest.controller.json", controller);
        WriteFile(src / "anim/guest.prefab", kGuest);
    }
    std::pair<int, std::string> Build() {
        // The built-in content lands in tmp/app, the folder that the good client later opens as
        // its application folder. A build replaces the captured output of the one before.
        return Pack("--key " + std::string(64, 'c') + " build " + src.string() + " --out " +
                        (tmp / "cdn").string() + " --builtin " + (tmp / "app").string() + " --quiet",
                    tmp / "pack.out");
    }
};

// A minimal client: a world, an HTTP client and a content system driven by hand. The content
// system is constructed with a reference to http, so http must stay declared before cs, which also
// means it is destroyed after it.
struct Client {
    World world;
    HttpClient http;
    ContentSystem cs;
    Client(const fs::path& app, const fs::path& data) : cs(http, {app, data, 4}) {
        world.SetClock(ClockMode::Virtual);
    }
    // True means only that the operation finished, not that it succeeded, so callers check
    // Status() as well where failure is possible. The limit of 2000 frames turns an operation that
    // hangs into a test failure.
    bool Await(const AsyncOperationBase& op) {
        for (int i = 0; i < 2000 && !op.isDone(); ++i) Frame();
        return op.isDone();
    }
    void Frame() {
        // The HTTP client is pumped before the content system, so what a transfer delivers is
        // there for the content system within the same frame.
        world.Step();
        http.Pump();
        cs.Pump();
    }
};

TEST_F(AnimatorContentTest, PackRefusesBadControllersNamingFileAndItem) {
    struct Case {
        const char* name;
        const char* doc;
        const char* want;
    };
    // Each document has a single mistake, and the misspellings "idel" and "lenght" are intended.
    // The expected text holds the file path, then the item at fault, then the reason.
    const Case cases[] = {
        {"transition to a missing state",
         R"({"states": [{"name": "idle"}], "transitions": [{"from": "idle", "to": "idel", "hasExitTime": true}]})",
         "anim/guest.controller.json: transition 0 (\"idle\" -> \"idel\"): to a missing state \"idel\""},
        {"misspelt key", R"({"states": [{"name": "idle", "lenght": 2}]})",
         "anim/guest.controller.json: state \"idle\": unknown key \"lenght\""},
        {"not JSON", "{\"states\": [", "anim/guest.controller.json: controller: is not JSON"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Write(c.doc);
        auto [rc, out] = Build();
        EXPECT_NE(rc, 0);
        // The message is searched for within the output, since the tool may print other lines
        // around it.
        EXPECT_NE(out.find(c.want), std::string::npos) << out;
    }
}

TEST_F(AnimatorContentTest, PackedTemplateRunsItsControllerAndABadBundleIsRefusedAtLoad) {
    Write(kController);
    auto [rc, out] = Build();
    ASSERT_EQ(rc, 0) << out;

    // A bundle that did not go through the content build, holding a controller with a dangling default.
    fs::path badApp = tmp / "badapp";
    content_test::MakeZip(
        badApp / "Content/bundles/bad.bundle",
        {{"anim/guest.controller.json", R"({"states": [{"name": "a"}], "defaultState": "b"})"}});
    // Size and hash are computed from the finished bundle, so the catalog entry agrees with the
    // file. The load then gets as far as the controller itself, and the error checked below is
    // about its default state and not about a damaged bundle.
    std::string bytes = ReadFile(badApp / "Content/bundles/bad.bundle");
    ContentCatalog cat;
    cat.version = "1.0.0";
    cat.bundles.push_back(
        {"bad.bundle", bytes.size(), Sha256Hex(bytes), "{AppDataPath}/Content/bundles/bad.bundle"});
    cat.locations.push_back({"Assets/Contents/anim/guest.controller.json",
                             ResourceType::AnimatorController,
                             "bad.bundle",
                             "anim/guest.controller.json",
                             {},
                             {}});
    WriteFile(badApp / "Content/catalog.json", cat.ToJson());
    {
        // This client has its own application and data folders, so nothing it stores can reach the
        // good client, and it is gone before that one is created.
        Client bad(badApp, tmp / "data_bad");
        ASSERT_TRUE(bad.Await(bad.cs.Initialize())) << "content system did not initialise within 2000 frames";
        auto load = bad.cs.LoadAssetAsync<AnimatorController>("Assets/Contents/anim/guest.controller.json");
        ASSERT_TRUE(bad.Await(load)) << "controller load did not finish within 2000 frames";
        // Initialisation succeeded above, so the refusal belongs to this one asset and not to the
        // catalog as a whole.
        EXPECT_EQ(load.Status(), AsyncOperationStatus::Failed);
        EXPECT_NE(
            load.error().find("anim/guest.controller.json: controller: default state \"b\" is not a state"),
            std::string::npos)
            << load.error();
    }

    Client good(tmp / "app", tmp / "data_good");
    ASSERT_TRUE(good.Await(good.cs.Initialize())) << "content system did not initialise within 2000 frames";
    auto made =
        good.cs.InstantiateAsync("Assets/Contents/anim/guest.prefab", Vector3(), Quaternion::identity());
    ASSERT_TRUE(good.Await(made)) << "template did not instantiate within 2000 frames";
    ASSERT_EQ(made.Status(), AsyncOperationStatus::Succeeded) << made.error();
    auto* animator = made.Result()->GetComponent<Animator>();
    ASSERT_TRUE(animator);
    ASSERT_TRUE(animator->controller.Get()) << "the template's controller address did not resolve";
    // The asset name is the file name without its last extension: guest.controller.json gives
    // guest.controller.
    EXPECT_EQ(animator->controller->name(), "guest.controller");
    // Asks the animator afresh on every call, because the state changes as frames pass.
    auto state = [&] { return animator->GetCurrentAnimatorStateInfo(0); };
    EXPECT_TRUE(state().IsName("idle"));

    // Speed 2: the half-second wave is over after a quarter of a second, then idle again.
    animator->SetTrigger("go");
    good.Frame();
    EXPECT_TRUE(state().IsName("wave"));
    // Wave lasts 0.5 s / 2 = 0.25 s, so 20 frames suffice with a virtual step of at least 12.5 ms.
    // Extra frames do no harm, as idle is left only by the trigger.
    for (int i = 0; i < 20; ++i) good.Frame();
    EXPECT_TRUE(state().IsName("idle"));
}

}  // namespace
