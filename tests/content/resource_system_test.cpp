// The resource system against a content system reading real bundles: addresses, callbacks with the
// caller's name, the atlas and web-picture caches, instances, scenes, and the update check and download
// against a loopback CDN.
#include <gtest/gtest.h>
#include <httplib.h>

#include <algorithm>
#include <chrono>
#include <optional>
#include <thread>

#include "content/content_module.h"
#include "content/resource_reference.h"
#include "content/resource_system.h"
#include "content_fixture.h"
#include "gameshell-devserver/cdn_server.h"
#include "lua/lua_routine.h"
#include "platform/audio/audio_clip.h"
#include "platform/content/content_system.h"
#include "platform/content/skeleton_data_asset.h"
#include "platform/content/sprite_atlas.h"
#include "platform/content/video_clip.h"
#include "platform/core/scene_manager.h"
#include "platform/core/scene_object.h"
#include "platform/core/world.h"
#include "platform/graphics/material.h"
#include "platform/graphics/texture_2d.h"
#include "platform/http/http_client.h"
#include "platform/lua/lua_env.h"
#include "platform/ui/image.h"
#include "support/listen_thread.h"
#include "support/log_capture.h"
#include "ui/engine_extention.h"

using namespace content_shell_test;
using platform::LogType;
using platform::ResourceType;

namespace {

// The page is a 4 by 4 picture cut into 2 by 2 sprites. The name "coin" appears twice on purpose,
// at y 0 and again at y 2, so a test can tell which of the two a lookup by name returns. Tests
// count three sprites here, so adding one changes their expected values.
const char* kAtlasSheet = R"({"page":"main.png","pixelsPerUnit":100,"sprites":[
    {"name":"coin","x":0,"y":0,"width":2,"height":2},
    {"name":"gem","x":2,"y":0,"width":2,"height":2},
    {"name":"coin","x":0,"y":2,"width":2,"height":2}]})";

// Each entry gives the file inside the bundle, its bytes, the address it is catalogued under, its
// type and, for some, extra keys. File and address may differ: atlas/main.json answers to
// main.atlas. The page picture main.png has an empty address, since it is there only for the
// atlas. "WrongBag" is a decoy that shows up if "ui/Bag.PREFAB" is resolved to Bag.prefab, and
// Typo.prefab carries the misspelt key "actve" for the refusal test.
std::vector<Bundle> TestBundles() {
    return {
        {"ui.zip",
         {{"ui/Shop.prefab", Template("Shop", R"({"localPosition":[5,6,7],"localScale":[2,2,2],
                                                "localRotation":{"euler":[0,90,0]}})"),
           "Assets/Contents/ui/Shop.prefab", ResourceType::Template},
          {"ui/Bag.PREFAB.prefab", Template("Bag"), "Assets/Contents/ui/Bag.PREFAB.prefab",
           ResourceType::Template},
          {"ui/Bag.prefab", Template("WrongBag"), "Assets/Contents/ui/Bag.prefab", ResourceType::Template},
          {"ui/Typo.prefab",
           R"({"format":"gs-template","version":1,"root":{"name":"Typo","children":[{"name":"Panel","actve":false}]}})",
           "Assets/Contents/ui/Typo.prefab", ResourceType::Template},
          {"icons/a.png",
           Png(),
           "Assets/Contents/icons/a.png",
           ResourceType::Sprite,
           {"Assets/Contents/iconset"}},
          {"icons/b.png",
           Png(4, 4),
           "Assets/Contents/icons/b.png",
           ResourceType::Sprite,
           {"Assets/Contents/iconset"}},
          {"tex/t.png", Png(8, 4), "Assets/Contents/tex/t.png", ResourceType::Texture},
          {"atlas/main.json", kAtlasSheet, "Assets/Contents/atlas/main.atlas", ResourceType::SpriteAtlas},
          {"atlas/main.png", Png(4, 4), ""},
          {"mat/m.mat", R"({"shader":"UI/Default","properties":{"_Color":[1,0,0,1]}})",
           "Assets/Contents/mat/m.mat", ResourceType::Material},
          {"audio/click.wav", Wav(), "Assets/Contents/audio/click.wav", ResourceType::AudioClip},
          {"video/intro.json", R"({"file":"intro.mp4","width":640,"height":360,"length":2.5,"frameRate":30})",
           "Assets/Contents/video/intro.video", ResourceType::VideoClip},
          {"spine/hero.json", R"({"bones":[{"name":"root"}],"animations":{"idle":{}}})",
           "Assets/Contents/spine/hero.json", ResourceType::SkeletonData},
          {"scenes/Battle.json", R"({"format":"gs-scene","version":1,"objects":[{"name":"Arena"}]})",
           "Battle", ResourceType::Scene}}},
    };
}

// Gives each test its own content system over bundles freshly written to a temporary folder.
// World, HTTP client and content system are all stepped by the test itself, so nothing advances
// between two statements unless a test runs frames. That is what lets tests tell an answer inside
// the call from a later one.
class ResourceSystemTest : public ::testing::Test {
protected:
    // The comma expression runs the registration and then yields true. As the first member it is
    // initialised before the world and the content system, so the module is registered before any
    // of them exists.
    bool registered = (RegisterContentModule(), true);
    TempDir tmp;
    platform::World world;
    platform::HttpClient http;
    std::unique_ptr<platform::ContentSystem> content;
    ResourceSystem* rs = nullptr;

    // The order matters: the catalogue and bundles must be on disk before the content system
    // initialises from them, and that system must be the current one and initialised before the
    // resource system instance is created and used.
    void SetUp() override {
        world.SetClock(platform::ClockMode::Virtual);
        // WriteBundles is an argument, so it finishes first: the bundle files are in place and its
        // result describes them by the time the catalogue is written.
        WriteCatalog(tmp / "app/Content/catalog.json",
                     WriteBundles(tmp / "app/Content", "1.0.0", TestBundles()));
        content = std::make_unique<platform::ContentSystem>(
            http, platform::ContentSystemOptions{tmp / "app", tmp / "data"});
        platform::ContentSystem::SetCurrent(content.get());
        http.AttachTo(world);
        content->AttachTo(world);
        content->Initialize();
        rs = ResourceSystem::CreateInstance();
    }
    // Derived fixtures stop their own server first and call this last. The content system goes
    // before the requests still held by the shared HTTP client are cancelled.
    void TearDown() override {
        content.reset();
        platform::HttpClient::Shared().CancelAll();
    }
    // Steps frames until the condition holds and hands back the world's verdict. Frames follow the
    // virtual clock, so no real time is waited for; tests that talk to a loopback server need
    // their own loops that also sleep.
    bool RunUntil(const std::function<bool()>& done, int frames = 300) {
        return world.RunUntil(done, frames);
    }
};

// Two rules are pinned. A relative name gets "Assets/Contents/" in front, while one already under
// that root or starting with a slash stays as it is. The template form then appends ".prefab"
// unless the name already ends in exactly that, so "ui/Shop.PREFAB" becomes
// "Assets/Contents/ui/Shop.PREFAB.prefab" and "a.png" becomes "a.png.prefab".
TEST(ResourceAddressTest, NamesBecomeAddresses) {
    struct Case {
        const char* row;
        const char* name;
        const char* asset;
        const char* prefab;
    } cases[] = {
        {"relative name", "ui/Shop", "Assets/Contents/ui/Shop", "Assets/Contents/ui/Shop.prefab"},
        {"already under the root", "Assets/Contents/icons/a.png", "Assets/Contents/icons/a.png",
         "Assets/Contents/icons/a.png.prefab"},
        {"already a template", "ui/Shop.prefab", "Assets/Contents/ui/Shop.prefab",
         "Assets/Contents/ui/Shop.prefab"},
        {"upper-case extension", "ui/Shop.PREFAB", "Assets/Contents/ui/Shop.PREFAB",
         "Assets/Contents/ui/Shop.PREFAB.prefab"},
        {"dot in a folder only", "ui.v2/Shop", "Assets/Contents/ui.v2/Shop",
         "Assets/Contents/ui.v2/Shop.prefab"},
        {"absolute path", "/data/x.png", "/data/x.png", "/data/x.png.prefab"},
        {"empty name", "", "Assets/Contents/", "Assets/Contents/.prefab"},
    };
    for (const Case& c : cases) {
        // Both results come from static calls, so this test needs no fixture, world or catalogue.
        EXPECT_EQ(ResourceSystem::GetAssetPath(c.name), c.asset) << c.row;
        EXPECT_EQ(ResourceSystem::GetPrefabPath(c.name), c.prefab) << c.row;
    }
}

// One table drives every single-asset loader through the same checks: no answer inside the call,
// the name returned exactly as the caller wrote it, and either the expected asset or null.
TEST_F(ResourceSystemTest, LoadsAnswerLaterWithTheCallersName) {
    // The asset is held by its base type so that templates, sprites, textures, clips and the rest
    // fit one table and can be compared by name().
    struct Answer {
        bool called = false;
        std::string name;
        platform::Object* asset = nullptr;
    };
    struct Case {
        const char* row;
        const char* name;
        // Each row wraps its own loader because the callback types differ; the wrapper reduces
        // them all to one Answer.
        std::function<void(ResourceSystem&, const std::string&, Answer&)> load;
        std::string wantAssetName;  // empty: none
    } cases[] = {
        {"template by short name", "ui/Shop",
         [](ResourceSystem& r, const std::string& n, Answer& a) {
             // The answer is captured by reference and lives for one turn of the loop below, which
             // waits for the callback before moving on to the next row.
             r.LoadPrefab(
                 n, Callback<LuaHandleLoadPrefab>([&a](const std::string& got, platform::SceneObject* o) {
                     a = {true, got, o};
                 }));
         },
         "Shop"},
        {"upper-case extension gets .prefab", "ui/Bag.PREFAB",
         [](ResourceSystem& r, const std::string& n, Answer& a) {
             // "ui/Bag.PREFAB" does not count as having the extension, so the address asked for is
             // "Assets/Contents/ui/Bag.PREFAB.prefab". Getting "Bag" and not "WrongBag" proves
             // that the address was not folded to Bag.prefab.
             r.LoadPrefab(
                 n, Callback<LuaHandleLoadPrefab>([&a](const std::string& got, platform::SceneObject* o) {
                     a = {true, got, o};
                 }));
         },
         "Bag"},
        {"missing template", "ui/Missing",
         [](ResourceSystem& r, const std::string& n, Answer& a) {
             // A missing asset still calls back, with the name and a null object. Callers can
             // therefore count on an answer and must test the pointer.
             r.LoadPrefab(
                 n, Callback<LuaHandleLoadPrefab>([&a](const std::string& got, platform::SceneObject* o) {
                     a = {true, got, o};
                 }));
         },
         ""},
        {"sprite by full address", "Assets/Contents/icons/a.png",
         [](ResourceSystem& r, const std::string& n, Answer& a) {
             // The name is already under the root, so it is used as the address unchanged instead
             // of gaining a second prefix.
             r.LoadSprite(n, Callback<LuaHandleLoadSprite>([&a](const std::string& got, platform::Sprite* s) {
                              a = {true, got, s};
                          }));
         },
         "a"},
        {"texture", "tex/t.png",
         [](ResourceSystem& r, const std::string& n, Answer& a) {
             r.LoadTexture(
                 n, Callback<LuaHandleLoadTexture>([&a](const std::string& got, platform::Texture2D* t) {
                     a = {true, got, t};
                 }));
         },
         "t"},
        {"texture of the wrong type", "icons/a.png",
         [](ResourceSystem& r, const std::string& n, Answer& a) {
             // The address exists but is catalogued as a sprite. Asking for it as a texture gives
             // null, the same answer as for a missing file.
             r.LoadTexture(
                 n, Callback<LuaHandleLoadTexture>([&a](const std::string& got, platform::Texture2D* t) {
                     a = {true, got, t};
                 }));
         },
         ""},
        {"material", "mat/m.mat",
         [](ResourceSystem& r, const std::string& n, Answer& a) {
             r.LoadMaterial(
                 n, Callback<LuaHandleLoadMaterial>([&a](const std::string& got, platform::Material* m) {
                     a = {true, got, m};
                 }));
         },
         "m"},
        {"audio clip", "audio/click.wav",
         [](ResourceSystem& r, const std::string& n, Answer& a) {
             r.LoadAudio(
                 n, Callback<LuaHandleLoadAudioClip>([&a](const std::string& got, platform::AudioClip* c) {
                     a = {true, got, c};
                 }));
         },
         "click"},
        {"video clip", "video/intro.video",
         [](ResourceSystem& r, const std::string& n, Answer& a) {
             // The clip is requested by its catalogued address ending in .video; the file in the
             // bundle is intro.json. The asset is still named "intro".
             r.LoadVideo(
                 n, Callback<LuaHandleLoadVideoClip>([&a](const std::string& got, platform::VideoClip* c) {
                     a = {true, got, c};
                 }));
         },
         "intro"},
        {"skeleton data", "spine/hero.json",
         [](ResourceSystem& r, const std::string& n, Answer& a) {
             r.LoadSpineSkeletonData(n, Callback<LuaDelagateLoadSpineSkeletonData>(
                                            [&a](const std::string& got, platform::SkeletonDataAsset* d) {
                                                a = {true, got, d};
                                            }));
         },
         "hero"},
    };
    for (const Case& c : cases) {
        Answer answer;
        c.load(*rs, c.name, answer);
        // This holds for the missing and wrong-type rows as well: a failure is also reported in a
        // later frame, so calling code can finish its own setup before the callback runs.
        EXPECT_FALSE(answer.called) << c.row << ": answered inside the call";
        ASSERT_TRUE(RunUntil([&] { return answer.called; })) << c.row;
        // The caller gets back "ui/Shop", not the resolved "Assets/Contents/ui/Shop.prefab".
        // Scripts match answers to requests by this string.
        EXPECT_EQ(answer.name, c.name) << c.row;
        if (c.wantAssetName.empty()) {
            EXPECT_EQ(answer.asset, nullptr) << c.row;
        } else {
            ASSERT_NE(answer.asset, nullptr) << c.row;
            EXPECT_EQ(answer.asset->name(), c.wantAssetName) << c.row;
        }
    }
}

// The key is shared by both icons and is catalogued as "Assets/Contents/iconset", so passing plain
// "iconset" also shows that the loader applies the address rule to keys. The sprites come back in
// catalogue order, a before b.
TEST_F(ResourceSystemTest, AllSpritesUnderOneKey) {
    std::vector<platform::Sprite*> got;
    std::string name;
    bool called = false;
    rs->LoadAllSprites(
        "iconset",
        Callback<LuaHandleLoadSpriteArray>(
            [&](const std::string& n, const std::optional<std::vector<platform::Sprite*>>& sprites) {
                // A failed load arrives as an empty optional. It is turned into an empty vector
                // here, so the size check below reports it instead of the test reading a missing
                // value.
                called = true, name = n, got = sprites.value_or(std::vector<platform::Sprite*>{});
            }));
    ASSERT_TRUE(RunUntil([&] { return called; }));
    EXPECT_EQ(name, "iconset");
    ASSERT_EQ(got.size(), 2u);
    EXPECT_EQ(got[0]->name(), "a");
    EXPECT_EQ(got[1]->name(), "b");
}

// The first request for an atlas loads it and answers later; once it is cached, every request for
// it answers before the call returns, including requests for a sprite it lacks. Code using this
// loader must cope with both timings.
TEST_F(ResourceSystemTest, AtlasCacheAnswersInsideTheCall) {
    struct Answer {
        int calls = 0;
        std::string atlas, sprite;
        platform::Sprite* result = nullptr;
    } a;
    // One callback serves the whole test and overwrites the same record, so the call counter is
    // what tells a new answer from the previous one.
    auto cb = Callback<LuaHandleLoadAtlasSprite>(
        [&a](const std::string& atlas, const std::string& sprite, platform::Sprite* s) {
            ++a.calls, a.atlas = atlas, a.sprite = sprite, a.result = s;
        });
    // Nothing is cached yet, so this call has to load the atlas and the counter is still 0 when it
    // returns.
    rs->LoadAtlasSprite("atlas/main.atlas", "coin", cb);
    EXPECT_EQ(a.calls, 0);
    ASSERT_TRUE(RunUntil([&] { return a.calls == 1; }));
    ASSERT_NE(a.result, nullptr);
    EXPECT_EQ(a.result->name(), "coin(Clone)");  // handed out as a copy, found under its plain name
    EXPECT_EQ(a.result->rect().y, 0.0f);         // the first of two sprites with one name stays
    // Kept to show further down that a repeated request returns this very object and not a fresh
    // copy.
    platform::Sprite* first = a.result;

    struct Case {
        const char* row;
        const char* sprite;
        bool found;
    } cases[] = {{"cached sprite", "coin", true},
                 {"other sprite", "gem", true},
                 {"absent sprite", "ruby", false},
                 {"name with the suffix", "coin(Clone)", false}};
    for (const Case& c : cases) {
        // The count is taken just before the call and compared just after it with no frame run in
        // between, so a rise of one can only come from an answer inside the call.
        const int before = a.calls;
        rs->LoadAtlasSprite("atlas/main.atlas", c.sprite, cb);
        EXPECT_EQ(a.calls, before + 1) << c.row << ": not answered inside the call";
        EXPECT_EQ(a.sprite, c.sprite) << c.row;
        // "coin(Clone)" is the name the sprite object carries, yet it is not found: the cache is
        // keyed by the plain names of the sheet. Feeding a returned sprite's name back in as a
        // request would therefore give null.
        EXPECT_EQ(a.result != nullptr, c.found) << c.row;
    }
    rs->LoadAtlasSprite("atlas/main.atlas", "coin", cb);
    EXPECT_EQ(a.result, first);

    // The cache is emptied by Initialize and CleanAll; the next request loads again.
    rs->Initialize();
    EXPECT_FALSE(rs->HasCachedAtlas("atlas/main.atlas"));
    // The count stands at 6 here: one first load, four table rows and one repeat. The reload of
    // "gem" below brings it to 7 and the missing atlas to 8.
    const int before = a.calls;
    rs->LoadAtlasSprite("atlas/main.atlas", "gem", cb);
    // No answer inside the call is the visible proof that Initialize dropped the cached atlas and
    // that it is being loaded again.
    EXPECT_EQ(a.calls, before);
    ASSERT_TRUE(RunUntil([&] { return a.calls == before + 1; }));
    EXPECT_NE(a.result, nullptr);

    // A missing atlas answers none later and caches nothing.
    rs->LoadAtlasSprite("atlas/none.atlas", "coin", cb);
    ASSERT_TRUE(RunUntil([&] { return a.calls == before + 2; }));
    EXPECT_EQ(a.result, nullptr);
    // Since the failure leaves no entry behind, a later request for the same atlas tries the load
    // again.
    EXPECT_FALSE(rs->HasCachedAtlas("atlas/none.atlas"));
}

// Unlike the lookup by name, this returns every sprite in sheet order, so both "coin" entries
// appear. It also leaves the atlas cache empty, so a following LoadAtlasSprite still answers in a
// later frame.
TEST_F(ResourceSystemTest, AtlasAllSpritesKeepTheirSuffixAndAreNotCached) {
    std::vector<std::string> names;
    bool called = false;
    rs->LoadAtlasAllSprites(
        "atlas/main.atlas",
        Callback<LuaHandleLoadSpriteArray>(
            [&](const std::string& atlas, const std::optional<std::vector<platform::Sprite*>>& sprites) {
                // Set before the assertions below, because a failed ASSERT inside a lambda leaves
                // only the lambda; the wait outside would otherwise run through all its frames.
                called = true;
                EXPECT_EQ(atlas, "atlas/main.atlas");
                ASSERT_TRUE(sprites.has_value());
                for (auto* s : *sprites) names.push_back(s->name());
            }));
    ASSERT_TRUE(RunUntil([&] { return called; }));
    EXPECT_EQ(names, (std::vector<std::string>{"coin(Clone)", "gem(Clone)", "coin(Clone)"}));
    EXPECT_FALSE(rs->HasCachedAtlas("atlas/main.atlas"));
}

// A name made only of spaces asks for no asset, but the callback still runs, with the name
// untouched and a null instance. The answer is held back until a frame runs, so this path keeps
// the same timing promise as a real load.
TEST_F(ResourceSystemTest, BlankInstantiateAnswersAtTheEndOfTheFrame) {
    bool called = false;
    std::string name;
    // A non-null marker that is never dereferenced. It makes the final null check mean that the
    // callback wrote null, not that the variable kept its starting value.
    platform::SceneObject* instance = reinterpret_cast<platform::SceneObject*>(1);
    rs->InstantiatePrefab("  ",
                          Callback<LuaHandleLoadPrefab>([&](const std::string& n, platform::SceneObject* o) {
                              called = true, name = n, instance = o;
                          }),
                          nullptr);
    EXPECT_FALSE(called);
    world.Step();
    EXPECT_TRUE(called);
    EXPECT_EQ(name, "  ");
    EXPECT_EQ(instance, nullptr);
}

// The Shop template has position (5,6,7), scale 2 and a 90 degree turn, and the parent sits at x
// 10 with scale 3. Every value would show if it leaked through, so the checks prove that the
// instance is reset after being parented.
TEST_F(ResourceSystemTest, InstancesEndAtTheOriginUnscaledAndUnrotated) {
    platform::SceneObject* parent = platform::SceneObject::CreateObject("Parent");
    parent->transform().SetPosition(platform::Vector3(10.0f, 0.0f, 0.0f));
    parent->transform().SetLocalScale(platform::Vector3(3.0f, 3.0f, 3.0f));

    // The position and scale checked are local ones, while the rotation is the world one. The
    // parent is not rotated, so here both views of the rotation agree.
    auto check = [&](platform::SceneObject* o, const char* row) {
        ASSERT_NE(o, nullptr) << row;
        EXPECT_EQ(o->transform().parent(), &parent->transform()) << row;
        EXPECT_EQ(o->transform().localPosition(), platform::Vector3(0.0f, 0.0f, 0.0f)) << row;
        EXPECT_EQ(o->transform().localScale(), platform::Vector3(1.0f, 1.0f, 1.0f)) << row;
        EXPECT_EQ(o->transform().rotation(), platform::Quaternion::identity()) << row;
    };
    platform::SceneObject* made = nullptr;
    std::string name;
    rs->InstantiatePrefab("ui/Shop",
                          Callback<LuaHandleLoadPrefab>(
                              [&](const std::string& n, platform::SceneObject* o) { name = n, made = o; }),
                          &parent->transform());
    ASSERT_TRUE(RunUntil([&] { return made != nullptr; }));
    EXPECT_EQ(name, "ui/Shop");
    check(made, "InstantiatePrefab");

    platform::SceneObject* routineMade = nullptr;
    bool routineDone = false;
    // The async form only builds a routine, which does nothing until it is started. It must leave
    // the instance in the same state as the callback form above, so both go through the same
    // check.
    rs->StartRoutine(rs->InstantiatePrefabAsync(
        "ui/Shop.prefab", Callback<LuaHandleLoadPrefab>([&](const std::string&, platform::SceneObject* o) {
            routineDone = true, routineMade = o;
        }),
        &parent->transform()));
    // Waits on a flag and not on the pointer, so a null instance ends the wait at once and is then
    // reported by the check.
    ASSERT_TRUE(RunUntil([&] { return routineDone; }));
    check(routineMade, "InstantiatePrefabAsync");

    // The reference turns false once its object is destroyed, which the raw pointer cannot show.
    // One frame is run after the unload before the reference is tested.
    const platform::Ref<platform::SceneObject> ref(made);
    rs->UnloadPrefabInstance(made);
    world.Step();
    EXPECT_FALSE(ref);
}

// With one file missing, the callback is not called at all, not even for "ui/Shop", which does
// exist. So the callbacks run only after the whole batch has loaded, in the order of the list, and
// the closing log line gives the outcome.
TEST_F(ResourceSystemTest, LoadPrefabsAsyncReportsEachAndLogsTheEnd) {
    struct Case {
        const char* row;
        std::vector<std::string> files;
        std::vector<std::string> perCallback;
        const char* line;
        LogType type;
    } cases[] = {
        {"all found",
         {"ui/Shop", "ui/Bag.PREFAB"},
         {"Shop", "Bag"},
         "ResourceSystem:LoadPrefabsAsync load success",
         LogType::Log},
        {"one missing",
         {"ui/Shop", "ui/Missing"},
         {},
         "ResourceSystem:LoadPrefabsAsync load failed",
         LogType::Error},
    };
    for (const Case& c : cases) {
        // A new capture for each row keeps the success line of the first row from being counted
        // for the second.
        LogCapture log;
        std::vector<std::string> seen;
        auto handle = rs->StartRoutine(rs->LoadPrefabsAsync(
            c.files,
            Callback<LuaDelegateObject>([&](platform::SceneObject* o) { seen.push_back(o->name()); })));
        // The end of the routine is the only signal for the failing row, as its callback never
        // runs.
        ASSERT_TRUE(RunUntil([&] { return !handle.IsRunning(); })) << c.row;
        EXPECT_EQ(seen, c.perCallback) << c.row;
        EXPECT_TRUE(log.Has(c.type, c.line)) << c.row;
    }
}

// A scene is requested by its bare name "Battle", which is also its catalogued address, without
// the "Assets/Contents/" prefix. An unknown scene ends the routine without an error line and
// leaves the current scene active, so a caller has to check the active scene to notice.
TEST_F(ResourceSystemTest, ScenesLoadActivatedAndUnknownOnesEndQuietly) {
    auto handle = rs->StartRoutine(rs->LoadScene("Battle"));
    ASSERT_TRUE(RunUntil([&] { return !handle.IsRunning(); }));
    EXPECT_EQ(platform::SceneManager::GetActiveScene().name(), "Battle");
    EXPECT_NE(platform::SceneObject::Find("Arena"), nullptr);

    // Created after the first load, so only the log lines of the unknown scene are examined.
    LogCapture log;
    handle = rs->StartRoutine(rs->LoadScene("Nowhere"));
    ASSERT_TRUE(RunUntil([&] { return !handle.IsRunning(); }));
    EXPECT_EQ(platform::SceneManager::GetActiveScene().name(), "Battle");
    EXPECT_TRUE(log.Of(LogType::Error).empty());
}

// Get looks on the object that owns the given component, returns the reference found there or adds
// one, and passes null through as null. The second call on "Other" returns the component added by
// the first, so repeated calls do not pile up components.
TEST_F(ResourceSystemTest, ReferencesAreFoundOrAdded) {
    platform::SceneObject* o = platform::SceneObject::CreateObject("Icon");
    auto* image = o->AddComponent<ResourceReference>();  // any component of the object
    ResourceReference* ref = ResourceReference::Get(image);
    EXPECT_EQ(ref, image);
    platform::SceneObject* other = platform::SceneObject::CreateObject("Other");
    ResourceReference* added = ResourceReference::Get(&other->transform());
    ASSERT_NE(added, nullptr);
    EXPECT_EQ(ResourceReference::Get(&other->transform()), added);
    EXPECT_EQ(ResourceReference::Get(nullptr), nullptr);
}

// What scripts see: the service under CS, its callbacks taking Lua functions, the address rules and the
// version type with its comparisons.
TEST_F(ResourceSystemTest, ScriptsReachTheServiceAndTheVersionType) {
    platform::LuaEnv env;
    // Runs a chunk and returns its first value, or a default one if there is none. A script error
    // fails the test with the message but does not stop it.
    auto run = [&env](const std::string& code) {
        auto r = env.DoString(code);
        EXPECT_TRUE(r) << r.error.message;
        return r.values.empty() ? platform::Value() : r.values[0];
    };
    // The Lua callbacks write globals, which later chunks in the same environment read back. The
    // two loads are started in one chunk, and neither may answer before the next chunk looks.
    run(R"(got = nil
        CS.ResourceSystem.instance:LoadPrefab("ui/Shop", function(name, obj) got = name .. "=" .. obj.name end)
        CS.ResourceSystem.instance:LoadAtlasSprite("atlas/main.atlas", "coin", function(a, s, sprite)
            atlas = a .. "/" .. s .. "=" .. sprite.name end))");
    EXPECT_TRUE(run("return got == nil and atlas == nil").AsBool()) << "answered inside the call";
    // Polls the globals through a small script on each check, since the answers exist only on the
    // Lua side.
    ASSERT_TRUE(RunUntil([&] { return run("return got ~= nil and atlas ~= nil").AsBool(); }));
    EXPECT_EQ(run("return got").AsString(), "ui/Shop=Shop");
    EXPECT_EQ(run("return atlas").AsString(), "atlas/main.atlas/coin=coin(Clone)");
    // The atlas is cached by the load above, so "cached" is already set when the next chunk reads
    // it, with no frame between them.
    run(R"(CS.ResourceSystem.instance:LoadAtlasSprite("atlas/main.atlas", "gem", function(a, s, sprite)
            cached = sprite.name end))");
    EXPECT_EQ(run("return cached").AsString(), "gem(Clone)");
    EXPECT_EQ(run("return CS.ResourceSystem.GetPrefabPath('ui/Shop.PREFAB')").AsString(),
              "Assets/Contents/ui/Shop.PREFAB.prefab");

    // Parts are bytes. In text a part too large carries upward: 300 is 256 + 44, so '1.2.300'
    // equals '1.3.44'. Numeric arguments are masked instead: 257 becomes 1 with no carry. The
    // fourth part, the build code, is not masked, so 900 survives. ToValue shifts the parts to
    // 1<<24, 2<<16 and 3<<8, that is 16777216 + 131072 + 768 = 16909056, leaving the low byte at
    // zero.
    struct Case {
        const char* row;
        const char* expr;
        const char* want;
    } cases[] = {
        {"carry", "tostring(CS.MRVVersion('1.2.300') == CS.MRVVersion('1.3.44'))", "true"},
        {"less", "tostring(CS.MRVVersion('1.2.7') < CS.MRVVersion('1.2.8'))", "true"},
        {"three masked parts", "CS.MRVVersion(257, 2, 3):ToString()", "1.2.3"},
        {"four parts keep the build", "tostring(CS.MRVVersion(1, 2, 3, 900).BuildCode)", "900"},
        {"copy", "CS.MRVVersion(CS.MRVVersion('4.5.6')):ToString()", "4.5.6"},
        {"value", "tostring(CS.MRVVersion('1.2.3'):ToValue())", "16909056"},
        {"default", "tostring(CS.MRVVersion.DefaultValue)", "0.0.0"},
        {"companion component", "tostring(CS.ResourceReference ~= nil and CS.VersionSystem ~= nil)", "true"},
    };
    for (const Case& c : cases) EXPECT_EQ(run(std::string("return ") + c.expr).AsString(), c.want) << c.row;
}

// A failed sprite-array load answers nil to scripts, a found one a table; never an empty table for a miss.
TEST_F(ResourceSystemTest, SpriteArrayLoadsAnswerNilOnFailure) {
    platform::LuaEnv env;
    auto run = [&env](const std::string& code) {
        auto r = env.DoString(code);
        EXPECT_TRUE(r.ok) << r.error.message;
        return r.values.empty() ? platform::Value() : r.values[0];
    };
    // The expected counts come from the test bundles: two icons share the key, and the atlas sheet
    // lists three sprites, the repeated "coin" included.
    struct Case {
        const char* row;
        const char* call;
        const char* want;
    } cases[] = {
        {"all sprites of a missing key", "LoadAllSprites('nothing/here', ", "nil"},
        {"all sprites of a present key", "LoadAllSprites('iconset', ", "2"},
        {"a missing atlas", "LoadAtlasAllSprites('atlas/none.atlas', ", "nil"},
        {"a present atlas", "LoadAtlasAllSprites('atlas/main.atlas', ", "3"},
    };
    for (const Case& c : cases) {
        // The global starts as false, meaning no answer yet, and the callback stores a string in
        // either case. A failed load becomes the text 'nil', which the waiting loop can tell from
        // false.
        run(std::string("answer = false CS.ResourceSystem.instance:") + c.call +
            "function(name, sprites) answer = sprites == nil and 'nil' or tostring(#sprites) end)");
        ASSERT_TRUE(RunUntil([&] { return run("return answer ~= false").AsBool(); })) << c.row;
        EXPECT_EQ(run("return answer").AsString(), c.want) << c.row;
    }
}

// A template the loader refuses (here an unknown key) answers none, and the log says which file, which
// object and which key.
TEST_F(ResourceSystemTest, RefusedTemplateIsLoggedWithFileObjectAndKey) {
    // Must exist before the load starts, or the refusal could be logged without being captured.
    testsupport::LogCapture log;
    bool called = false;
    // A marker other than null that is never dereferenced, so the check below proves that the
    // callback really delivered null.
    platform::SceneObject* got = reinterpret_cast<platform::SceneObject*>(1);
    rs->LoadPrefab("ui/Typo",
                   Callback<LuaHandleLoadPrefab>(
                       [&](const std::string&, platform::SceneObject* o) { called = true, got = o; }));
    ASSERT_TRUE(RunUntil([&] { return called; }));
    EXPECT_EQ(got, nullptr);
    bool said = false;
    // All three parts must stand in the same line. The object is given by its path from the root,
    // "(Typo/Panel)", so a nested object can be found in a large template.
    for (const std::string& line : log.Of(platform::LogType::Error))
        said = said || (line.find("Assets/Contents/ui/Typo.prefab") != std::string::npos &&
                        line.find("(Typo/Panel)") != std::string::npos &&
                        line.find("\"actve\"") != std::string::npos);
    EXPECT_TRUE(said) << "no error line names the file, the object and the key";
}

// LoadPrefabAsync, a routine scripts start on CSCoroutine, answers with the template; a missing one with
// none; and two loads of one atlas racing each other both answer, leaving it cached once.
TEST_F(ResourceSystemTest, LoadPrefabAsyncAndRacingAtlasLoads) {
    platform::LuaEnv env;
    // The two calls only return routines. Nothing is loaded until the host starts them below, and
    // both globals stay false until their callbacks have run.
    auto r = env.DoString(R"(found, missing = false, false
        return CS.ResourceSystem.instance:LoadPrefabAsync("ui/Shop", function(name, obj)
                   found = name .. "=" .. tostring(obj and obj.name) end),
               CS.ResourceSystem.instance:LoadPrefabAsync("ui/None", function(name, obj)
                   missing = name .. "=" .. tostring(obj) end))");
    ASSERT_TRUE(r.ok) << r.error.message;
    ASSERT_EQ(r.values.size(), 2u);
    for (const auto& v : r.values) {
        // Scripts receive a boxed HostRoutine, a recipe and not a running routine. Calling make()
        // yields the routine that StartRoutine can run.
        const HostRoutine* routine = v.AsBoxed().As<HostRoutine>();
        ASSERT_NE(routine, nullptr);
        rs->StartRoutine(routine->make());
    }
    ASSERT_TRUE(RunUntil(
        [&] { return env.DoString("return found ~= false and missing ~= false").values[0].AsBool(); }));
    EXPECT_EQ(env.DoString("return found").values[0].AsString(), "ui/Shop=Shop");
    EXPECT_EQ(env.DoString("return missing").values[0].AsString(), "ui/None=nil");

    std::vector<std::string> answers;
    // Each answer is recorded with the sprite asked for, so an answer delivered to the wrong
    // request would show as a mismatched pair.
    auto cb = Callback<LuaHandleLoadAtlasSprite>(
        [&](const std::string&, const std::string& sprite, platform::Sprite* s) {
            answers.push_back(sprite + "=" + (s ? s->name() : "nil"));
        });
    rs->LoadAtlasSprite("atlas/main.atlas", "coin", cb);
    rs->LoadAtlasSprite("atlas/main.atlas", "gem", cb);  // before the first has answered
    ASSERT_TRUE(RunUntil([&] { return answers.size() == 2; }));
    // The order in which two racing loads finish is not part of the promise, so the answers are
    // sorted before they are compared.
    std::sort(answers.begin(), answers.end());
    EXPECT_EQ(answers, (std::vector<std::string>{"coin=coin(Clone)", "gem=gem(Clone)"}));
    EXPECT_TRUE(rs->HasCachedAtlas("atlas/main.atlas"));
    rs->LoadAtlasSprite("atlas/main.atlas", "coin", cb);
    EXPECT_EQ(answers.size(), 3u) << "the cached atlas answers inside the call";
}

// The routine of InstantiatePrefabAsync answers (name, nil) when its parent is destroyed before it starts.
TEST_F(ResourceSystemTest, InstantiateAsyncWithADeadParentAnswersNone) {
    platform::LuaEnv env;
    platform::SceneObject* parent = platform::SceneObject::CreateObject("Parent");
    env.SetGlobal("parent", &parent->transform());
    auto r = env.DoString(R"(answer = false
        return CS.ResourceSystem.instance:InstantiatePrefabAsync("ui/Shop", function(name, obj)
            answer = name .. "=" .. tostring(obj) end, parent))");
    ASSERT_TRUE(r.ok) << r.error.message;
    ASSERT_EQ(r.values.size(), 1u);
    const HostRoutine* routine = r.values[0].AsBoxed().As<HostRoutine>();
    ASSERT_NE(routine, nullptr);
    // Destroys the parent at once, before make() and StartRoutine, so no frame runs while it still
    // exists.
    platform::Object::DestroyImmediate(parent);
    rs->StartRoutine(routine->make());
    ASSERT_TRUE(RunUntil([&] { return env.DoString("return answer ~= false").values[0].AsBool(); }));
    EXPECT_EQ(env.DoString("return answer").values[0].AsString(), "ui/Shop=nil");
}

// ---- web pictures -----------------------------------------------------------------------------------

class WebPictureTest : public ResourceSystemTest {
protected:
    httplib::Server server;
    // Optional so that it can be started once the routes and port are set, and ended explicitly
    // before the rest of the fixture is torn down.
    std::optional<testsupport::ListenThread<httplib::Server>> listening;
    int port = 0;
    // Atomic because the handlers increment it on the server's side while the test thread reads
    // it.
    std::atomic<int> requests{0};
    std::string png = Png(3, 3);

    // Routes are registered and the port is bound before the listening thread starts, so the first
    // request finds everything in place. Binding to any free port lets test runs share a machine;
    // Url() uses the number returned.
    void SetUp() override {
        ResourceSystemTest::SetUp();
        server.Get("/pic.png", [this](const httplib::Request&, httplib::Response& res) {
            ++requests;
            res.set_content(png, "image/png");
        });
        server.Get("/missing.png", [this](const httplib::Request&, httplib::Response& res) {
            ++requests;
            res.status = 404;
        });
        server.set_keep_alive_max_count(1);  // so stopping does not wait for an idle connection
        port = server.bind_to_any_port("127.0.0.1");
        listening.emplace(server);
        ASSERT_TRUE(listening->listening());
    }
    void TearDown() override {
        // Ends the listening first, while the server, the counter and the picture used by the
        // handlers still exist.
        listening.reset();
        ResourceSystemTest::TearDown();
    }
    std::string Url(const char* path) const { return "http://127.0.0.1:" + std::to_string(port) + path; }
    // Real time passes for the loopback server while the virtual clock runs frames.
    bool RunUntilServed(const std::function<bool()>& done) {
        for (int i = 0; i < 2000 && !done(); ++i) {
            world.Step();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return done();
    }
};

// The cache is keyed by the URL. The first call answers later; the next three answer inside the
// call with the same texture, without another request.
TEST_F(WebPictureTest, DownloadedOncePerUrlThenAnsweredInsideTheCall) {
    std::vector<platform::Texture2D*> answers;
    auto cb = Callback<LuaHandleLoadWebSprite>([&](const std::string& url, platform::Texture2D* t) {
        EXPECT_EQ(url, Url("/pic.png"));
        answers.push_back(t);
    });
    rs->LoadWebSprite(Url("/pic.png"), cb);
    EXPECT_TRUE(answers.empty());
    ASSERT_TRUE(RunUntilServed([&] { return answers.size() == 1; }));
    ASSERT_NE(answers[0], nullptr);
    EXPECT_EQ(answers[0]->width(), 3);
    for (int i = 0; i < 3; ++i) {
        rs->LoadWebSprite(Url("/pic.png"), cb);
        // The first download gave one answer, so after repeat i there must be i + 2: 2, 3 and 4.
        // The call after CleanAll and Initialize makes 5, while the server has still seen a single
        // request.
        ASSERT_EQ(answers.size(), static_cast<std::size_t>(i + 2));
        EXPECT_EQ(answers.back(), answers[0]);
    }
    rs->CleanAll();
    rs->Initialize();
    rs->LoadWebSprite(Url("/pic.png"), cb);
    EXPECT_EQ(answers.size(), 5u);  // the web cache survives both
    EXPECT_EQ(requests.load(), 1);
}

// This loader differs from the asset loaders: on failure the callback is not called at all, and
// only the log tells. A caller that waits for an answer needs its own fallback.
TEST_F(WebPictureTest, FailureIsLoggedNotAnsweredAndNotCached) {
    LogCapture log;
    int calls = 0;
    auto cb = Callback<LuaHandleLoadWebSprite>([&](const std::string&, platform::Texture2D*) { ++calls; });
    rs->LoadWebSprite(Url("/missing.png"), cb);
    ASSERT_TRUE(RunUntilServed([&] { return log.HasPrefix(LogType::Error, "HTTP 404"); }));
    // A few extra frames give a late callback the chance to show up before the count is checked.
    for (int i = 0; i < 5; ++i) world.Step();
    EXPECT_EQ(calls, 0);
    EXPECT_EQ(rs->CachedWebPictureCount(), 0u);
    rs->LoadWebSprite(Url("/missing.png"), cb);
    // A second request reaching the server proves that the failure was not remembered and that the
    // URL is tried again.
    ASSERT_TRUE(RunUntilServed([&] { return requests.load() == 2; }));
}

// ---- update check and download against the development CDN ---------------------------------------

class CheckUpdateTest : public ResourceSystemTest {
protected:
    TempDir cdnRoot;
    std::unique_ptr<devserver::CdnServer> cdn;

    // Version 1.0.0 is published before the server starts, so the catalogue is there for the first
    // request. Port 0 asks the system for a free port, which BaseUrl() then reflects.
    void SetUp() override {
        ResourceSystemTest::SetUp();
        Publish("1.0.0", "one");
        cdn = std::make_unique<devserver::CdnServer>(devserver::CdnServerOptions{cdnRoot.path(), {}, {}});
        cdn->Start("127.0.0.1", 0);
    }
    void TearDown() override {
        cdn->Stop();
        ResourceSystemTest::TearDown();
    }
    // Replaces catalog.json with one listing a single bundle named after the text, such as
    // lua_two.zip. The asset keeps its address and its "lua" key across versions while its content
    // changes, which is what makes a later version an update of the same asset.
    void Publish(const std::string& version, const std::string& text) {
        WriteCatalog(cdnRoot / "catalog.json", WriteBundles(cdnRoot.path(), version,
                                                            {{"lua_" + text + ".zip",
                                                              {{"Lua/main.lua.bytes",
                                                                text + std::string(4096, 'x'),
                                                                "Assets/Contents/Lua/main.lua.bytes",
                                                                ResourceType::TextAsset,
                                                                {"lua"}}}}}));
    }
    // Steps frames and sleeps in real time until the operation ends, for at most 3000 turns. It
    // only tells that the operation finished; the caller has to look at its status for success.
    bool Await(const platform::AsyncOperationBase& op) {
        for (int i = 0; i < 3000 && !op.isDone(); ++i) {
            world.Step();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return op.isDone();
    }
    // The byte count starts at -1, a value no check reports, so an expected 0 can come only from
    // the callback.
    struct Report {
        bool called = false;
        int status = 0;
        std::int64_t bytes = -1;
        std::vector<std::string> keys;
    };
    // Runs a whole update check and returns what the callback delivered. It waits for the routine
    // to end and not for the callback, so log lines written after the callback are also captured
    // by the time it returns.
    Report Check() {
        Report r;
        auto handle = rs->StartRoutine(rs->CheckUpdate(Callback<LuaHandleCheckUpdate>(
            [&r](int status, std::int64_t bytes, const std::vector<std::string>& keys) {
                r = {true, status, bytes, keys};
            })));
        for (int i = 0; i < 3000 && handle.IsRunning(); ++i) {
            world.Step();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        EXPECT_FALSE(handle.IsRunning());
        return r;
    }
};

// The three blocks build on each other and must stay in order: nothing new, then a newer version
// that is found and downloaded, then a check that the server refuses.
TEST_F(CheckUpdateTest, UnchangedNewerAndFailedChecks) {
    // The remote catalogue has to be loaded first, because that is what the later checks compare
    // with the server.
    auto load = content->LoadContentCatalog(cdn->BaseUrl() + "/catalog.json");
    ASSERT_TRUE(Await(load));
    ASSERT_EQ(load.Status(), platform::AsyncOperationStatus::Succeeded);

    {
        LogCapture log;
        Report r = Check();
        EXPECT_TRUE(r.called);
        EXPECT_EQ(r.status, ResourceSystem::kSucceeded);
        EXPECT_EQ(r.bytes, 0);
        EXPECT_TRUE(r.keys.empty());
        // The line says that the latest version is already installed. In this case the routine
        // ends without asking for a download size.
        EXPECT_TRUE(log.Has(LogType::Log, "当前已是最新版本"));
        EXPECT_FALSE(log.HasPrefix(LogType::Log, "检查更新版本大小"));  // no size asked for
    }
    {
        // Publishing 1.0.1 changes the served catalogue while the content system still holds
        // 1.0.0, so the next check finds a difference.
        Publish("1.0.1", "two");
        LogCapture log;
        Report r = Check();
        EXPECT_EQ(r.status, ResourceSystem::kSucceeded);
        // The expected size is read from the published file, so the test does not depend on how
        // well the bundle compresses.
        const auto size = static_cast<std::int64_t>(fs::file_size(cdnRoot / "bundles/lua_two.zip"));
        EXPECT_EQ(r.bytes, size);
        // The reported keys contain both the address and the "lua" key; either may be used to ask
        // for the download.
        EXPECT_NE(std::find(r.keys.begin(), r.keys.end(), "Assets/Contents/Lua/main.lua.bytes"),
                  r.keys.end());
        EXPECT_NE(std::find(r.keys.begin(), r.keys.end(), "lua"), r.keys.end());
        EXPECT_TRUE(log.Has(LogType::Log, "发现新版本"));
        char want[64];
        // Bytes are divided by 1024 twice and shown with two decimals: 1572864 bytes would read
        // 1.50mb, while a bundle of about 4 KB reads 0.00mb. The log text is matched exactly, so
        // the format here must follow the one in the service.
        std::snprintf(want, sizeof want, "检查更新版本大小: %.2fmb", size / 1024.0 / 1024.0);
        EXPECT_TRUE(log.Has(LogType::Log, want));

        // The download of what the keys need, then nothing is left to download.
        LogCapture done;
        // The keys from the report are passed on unchanged, which is how the two steps are meant
        // to be joined: check first, then download what it named.
        auto handle = rs->StartRoutine(rs->DoUpdate(r.keys));
        for (int i = 0; i < 3000 && handle.IsRunning(); ++i) {
            world.Step();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        EXPECT_TRUE(done.Has(LogType::Log, "下载最新版本完成"));
        auto left = content->GetDownloadSize(r.keys);
        // Zero remaining bytes shows that the bundle was kept locally, so the same keys need no
        // second download.
        EXPECT_EQ(left.Result(), 0);
    }
    {
        // The fault hits catalog.hash, which the check asks for to learn whether anything changed.
        // The failure comes before any comparison, so the report has failed status, zero bytes and
        // no keys.
        cdn->Faults().Add(devserver::FaultRule{.path = "/catalog.hash", .fail = 100, .failStatus = 500});
        LogCapture log;
        Report r = Check();
        EXPECT_EQ(r.status, ResourceSystem::kFailed);
        EXPECT_EQ(r.bytes, 0);
        EXPECT_TRUE(r.keys.empty());
        EXPECT_TRUE(
            log.Has(LogType::Error, "ResourceManager:CheckUpdate Failed, CheckForCatalogUpdates Error"));
    }
}

// Here the check itself succeeds and finds 1.0.1, but fetching the new catalogue fails. The
// callback must still run with a failed status, and the log line says that updating the version
// information failed.
TEST_F(CheckUpdateTest, FailedCatalogUpdateReportsFailure) {
    auto load = content->LoadContentCatalog(cdn->BaseUrl() + "/catalog.json");
    ASSERT_TRUE(Await(load));
    Publish("1.0.1", "two");
    // Added only after the first load has finished, because that load reads the same catalog.json
    // and would hit the fault too.
    cdn->Faults().Add(devserver::FaultRule{.path = "/catalog.json", .fail = 100});
    LogCapture log;
    Report r = Check();
    EXPECT_EQ(r.status, ResourceSystem::kFailed);
    EXPECT_EQ(r.bytes, 0);
    EXPECT_TRUE(log.Has(LogType::Log, "更新版本信息失败"));
}

// No remote catalogue is loaded here, only the one shipped in the app folder. The check then has
// no server to ask, yet it still calls back with success, so the start-up flow can go on the same
// way.
TEST_F(ResourceSystemTest, BuiltInCatalogHasNothingToCheck) {
    LogCapture log;
    bool called = false;
    int status = 0;
    auto handle = rs->StartRoutine(rs->CheckUpdate(Callback<LuaHandleCheckUpdate>(
        [&](int s, std::int64_t, const std::vector<std::string>&) { called = true, status = s; })));
    ASSERT_TRUE(RunUntil([&] { return !handle.IsRunning(); }));
    EXPECT_TRUE(called);
    EXPECT_EQ(status, ResourceSystem::kSucceeded);
    EXPECT_TRUE(log.Has(LogType::Log, "开始检查更新"));
}

}  // namespace

namespace {

// Two paths are set on one image with no frame between them, so both loads are pending together.
// Whatever order they finish in, the image must end with the second one.
TEST_F(ResourceSystemTest, SetSpriteShowsTheLastRequestedSpriteWithItsTexture) {
    platform::SceneObject* o = platform::SceneObject::CreateObject("icon", nullptr, true);
    auto* image = o->AddComponent<platform::Image>();
    EngineExtention::SetSprite(image, "icons/a.png");
    EngineExtention::SetSprite(image, "icons/b.png");
    // Loads finish on the content system's own time: wait in real time, with a deadline.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (!image->sprite() || image->sprite()->name() != "b") {
        ASSERT_LT(std::chrono::steady_clock::now(), deadline) << "the sprite did not load";
        world.Step();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    // The condition is never true, so this runs all 30 frames.
    RunUntil([] { return false; }, 30);  // a late answer for the first path would arrive here
    ASSERT_NE(image->sprite(), nullptr);
    EXPECT_EQ(image->sprite()->name(), "b") << "the later request wins";
    EXPECT_NE(image->sprite()->texture(), nullptr) << "the sprite knows the picture it is cut from";
    EXPECT_TRUE(image->enabled());
    // The reference name is the path as passed in, not the resolved address.
    EXPECT_EQ(EngineExtention::GetReferenceName(image), "icons/b.png");
    // Takes effect inside the call: the sprite is gone and the image disabled before any frame
    // runs, since there is nothing to load.
    EngineExtention::SetSprite(image, "");
    EXPECT_EQ(image->sprite(), nullptr);
    EXPECT_FALSE(image->enabled()) << "an empty path clears and disables";
}

}  // namespace
