/*
 * Turns JSON scene and template texts into live objects and checks the result, from plain values
 * and references to assets, callbacks and error messages. The test types are registered once per
 * process, and the fixture then installs an asset resolver that records each request. Tests go
 * through Parse followed by Instantiate or BuildRoots, through ReadTemplate, or through a source
 * registered with SceneManager. The type registry, the resolver and the scene sources outlive a
 * single test, so whatever refers to a fixture or its files is removed again.
 */
#include "platform/scene_io/scene_file.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "platform/core/behaviour.h"
#include "platform/core/rect_transform.h"
#include "platform/core/scene_manager.h"
#include "platform/core/scene_object.h"
#include "platform/core/world.h"
#include "platform/reflect/reflect_module.h"
#include "platform/reflect/type_builder.h"
#include "support/temp_dir.h"

using namespace platform;

namespace {

// The values have a gap on purpose: Angry is the second member but has the value 5, so a number in
// a file must be matched by value and not by position.
enum class Mood { Calm = 0, Angry = 5 };

class TestAsset : public Object {};

// Carries one field for each kind of value the loader converts. A field can be set from a file
// once it is listed in RegisterTestTypes under the name the JSON uses.
class Holder : public Behaviour {
public:
    Transform* target = nullptr;
    SceneObject* other = nullptr;
    Holder* peer = nullptr;
    std::vector<SceneObject*> list;
    Color tint;
    Vector3 offset;
    Quaternion turn;
    Mood mood = Mood::Calm;
    std::string label;
    int count = 0;
    TestAsset* asset = nullptr;
    // Stays -1 until Awake runs, which tells an object that was not woken from one woken with a
    // count of 0. It is not registered, so a file cannot set it.
    int countAtAwake = -1;
    // Being const, it is registered as read-only, which the error test relies on.
    const int fixed = 1;

    // Copies the count as it is at this moment, so a later check can prove that the fields were
    // filled before the callback.
    void Awake() override { countAtAwake = count; }
};

void RegisterTestTypes() {
    Register<TestAsset>("TestAsset").Base<Object>();
    // The enum is registered inside Holder, so messages call it Holder.Mood and list its members
    // in this order.
    Register<Holder>("Holder")
        .Base<Behaviour>()
        .Field("target", &Holder::target)
        .Field("other", &Holder::other)
        .Field("peer", &Holder::peer)
        .Field("list", &Holder::list)
        .Field("tint", &Holder::tint)
        .Field("offset", &Holder::offset)
        .Field("turn", &Holder::turn)
        .Field("mood", &Holder::mood)
        .Field("label", &Holder::label)
        .Field("count", &Holder::count)
        .Field("asset", &Holder::asset)
        .Field("fixed", &Holder::fixed)
        .Enum<Mood>("Mood", {{"Calm", 0}, {"Angry", 5}});
}

// Root refers to B by id before B appears in the text, so references can be resolved only after
// all objects exist. Paths start with the root's own name. In the tint the last two digits are
// alpha: hex 80 is 128, or 128/255. The mood appears once by name and once by number, and both
// must give Angry.
const char* kTemplate = R"({
  "format": "gs-template", "version": 1,
  "root": {
    "name": "Root", "layer": 5, "tag": "Player",
    "transform": {"localPosition": [1, 2, 3], "localEulerAngles": [0, 90, 0], "localScale": [2, 2, 2]},
    "components": [{"type": "Holder", "fields": {"peer": {"$ref": "#b"}}}],
    "children": [
      {"name": "A", "id": "a",
       "components": [{"type": "Holder", "fields": {
          "target": {"$ref": "Root/B"},
          "other": {"$ref": "Root"},
          "peer": {"$ref": "Root/B", "component": "Holder"},
          "list": [{"$ref": "Root/A"}, {"$ref": "#b"}, null],
          "tint": "#FF000080", "offset": {"x": 1, "y": 2, "z": 3}, "turn": {"euler": [90, 0, 0]},
          "mood": "Angry", "label": "hello", "count": 7, "asset": {"$asset": "sprites/hero.png"},
          "enabled": false}}]},
      {"name": "B", "id": "b", "active": false,
       "components": [{"type": "Holder", "fields": {"count": 3, "mood": 5}}]},
      {"name": "Panel", "rectTransform": {"anchorMin": [0, 0], "anchorMax": [1, 1], "sizeDelta": [-20, -10],
                                          "pivot": [0, 1], "anchoredPosition": [5, 6]}}
    ]
  }
})";

void RegisterOnce() {
    // A static local runs the lambda on the first call and skips it afterwards, since the
    // registrations last longer than any one fixture. The platform types go first because the test
    // types name them as bases.
    static const bool registered = [] {
        RegisterPlatformReflectModule();
        RunRegistration(&RegisterTestTypes);
        return true;
    }();
    (void)registered;
}

class SceneFileTest : public ::testing::Test {
protected:
    // Declared first, so the world exists before the asset object is created and is still there
    // when that object is destroyed.
    World world;
    std::unique_ptr<TestAsset> heroAsset = std::make_unique<TestAsset>();
    TestAsset* hero = heroAsset.get();
    // One entry per resolver call, in the form address:type, so a test can check what was asked
    // for and how often.
    std::vector<std::string> asked;
    testsupport::TempDir tmp{"scene_io_test"};
    // Initialised from tmp, so it must stay declared after it.
    std::filesystem::path dir = tmp.path();

    void SetUp() override {
        RegisterOnce();
        // The lambda captures this fixture, so it must be removed before the fixture goes away;
        // TearDown does that. Addresses other than the hero sprite get an empty value.
        SceneFile::SetAssetResolver([this](const std::string& address, const TypeRef& expected) -> Value {
            asked.push_back(address + ":" + expected.Name());
            return address == "sprites/hero.png" ? Value(hero) : Value();
        });
    }
    void TearDown() override { SceneFile::SetAssetResolver({}); }
};

}  // namespace

TEST_F(SceneFileTest, TemplateInstantiatedWithReferencesResolved) {
    std::vector<SceneObject*> roots = SceneFile::Parse(kTemplate, "hero.json").Instantiate();
    // Stops the test here if the count is wrong, because the next line reads the first root.
    ASSERT_EQ(roots.size(), 1u);
    SceneObject* root = roots[0];
    EXPECT_EQ(root->name(), "Root");
    EXPECT_EQ(root->layer(), 5);
    EXPECT_EQ(root->tag(), "Player");
    EXPECT_EQ(root->transform().localPosition(), Vector3(1, 2, 3));
    EXPECT_EQ(root->transform().localRotation(), Quaternion::Euler(0, 90, 0));
    EXPECT_EQ(root->transform().localScale(), Vector3(2, 2, 2));

    SceneObject* a = &root->transform().Find("A")->sceneObject();
    SceneObject* b = &root->transform().Find("B")->sceneObject();
    Holder* ha = a->GetComponent<Holder>();
    Holder* hb = b->GetComponent<Holder>();
    ASSERT_TRUE(ha && hb);
    // References point into the live copy.
    EXPECT_EQ(ha->target, &b->transform()) << "component-typed field takes that component";
    EXPECT_EQ(ha->other, root);
    EXPECT_EQ(ha->peer, hb) << "explicit component";
    EXPECT_EQ(root->GetComponent<Holder>()->peer, hb) << "by id";
    // The null in the list keeps its place as an empty entry, so the positions in the file and in
    // the vector agree.
    EXPECT_EQ(ha->list, (std::vector<SceneObject*>{a, b, nullptr}));
    // Plain values.
    EXPECT_EQ(ha->tint, Color(1, 0, 0, 128 / 255.0f));
    // Given as an object with x, y and z, while the transforms in the same template use arrays.
    // Both forms are accepted.
    EXPECT_EQ(ha->offset, Vector3(1, 2, 3));
    EXPECT_EQ(ha->turn, Quaternion::Euler(90, 0, 0));
    EXPECT_EQ(ha->mood, Mood::Angry);
    EXPECT_EQ(hb->mood, Mood::Angry) << "enum by number";
    EXPECT_EQ(ha->label, "hello");
    EXPECT_EQ(ha->count, 7);
    EXPECT_EQ(ha->asset, hero);
    // Exactly one request, carrying the type of the field and not just the address.
    EXPECT_EQ(asked, (std::vector<std::string>{"sprites/hero.png:TestAsset"}));
    EXPECT_FALSE(ha->enabled());
    // Flags and lifecycle: Awake saw the file's values; the inactive object was never woken.
    EXPECT_FALSE(b->activeSelf());
    EXPECT_TRUE(a->activeSelf());
    // The component is disabled but its object is active, and Awake depends on the object, so it
    // still ran.
    EXPECT_EQ(ha->countAtAwake, 7);
    EXPECT_EQ(hb->countAtAwake, -1);
    // Rect transform.
    RectTransform* panel = root->transform().Find("Panel")->sceneObject().rectTransform();
    ASSERT_NE(panel, nullptr);
    EXPECT_EQ(panel->anchorMax(), Vector2(1, 1));
    EXPECT_EQ(panel->sizeDelta(), Vector2(-20, -10));
    EXPECT_EQ(panel->pivot(), Vector2(0, 1));
    EXPECT_EQ(panel->anchoredPosition(), Vector2(5, 6));
}

TEST_F(SceneFileTest, TemplateForContentSystem) {
    auto read = SceneFile::ReadTemplate(kTemplate, "hero.json");
    ASSERT_TRUE(read) << read.message();
    // ReadTemplate hands back a result that has to be checked before it is dereferenced.
    SceneObject* t = *read;
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->transform().Find("A")->sceneObject().GetComponent<Holder>()->countAtAwake, -1)
        << "templates get no callbacks";
    // Instantiating the template is what makes live objects, so Awake runs now and sees the count
    // of 7 that was copied along.
    SceneObject* live = Object::Instantiate(*t);
    Holder* h = live->transform().Find("A")->sceneObject().GetComponent<Holder>();
    EXPECT_EQ(h->other, live) << "copy references its own root";
    EXPECT_EQ(h->countAtAwake, 7);
    // An empty object has no format. ReadTemplate reports this through its result, whereas Parse
    // throws a SceneFileError.
    auto bad = SceneFile::ReadTemplate("{}", "bad.json");
    EXPECT_FALSE(bad);
    EXPECT_NE(bad.message().find("bad.json"), std::string::npos) << bad.message();
}

TEST_F(SceneFileTest, SceneSourceLoadsFromFile) {
    std::filesystem::path file = dir / "level.json";
    // The stream is a temporary that closes at the end of the statement, so the text is on disk
    // before the scene is loaded.
    std::ofstream(file) << R"({"format": "gs-scene", "version": 1, "objects": [
        {"name": "Camera"},
        {"name": "World", "children": [
            {"name": "Hero", "components": [{"type": "Holder", "fields": {
                "target": {"$ref": "Camera"}, "count": 2}}]}]}]})";
    SceneFile::RegisterSceneSource("Level", file);
    ASSERT_TRUE(SceneManager::LoadScene("Level"));
    EXPECT_EQ(SceneManager::GetActiveScene().name(), "Level");
    // This local hides the fixture's hero asset for the rest of the test.
    SceneObject* hero = SceneObject::Find("World/Hero");
    ASSERT_NE(hero, nullptr);
    Holder* h = hero->GetComponent<Holder>();
    // The reference crosses from one root object to another, so paths are looked up in the whole
    // file and not just under the object's own root.
    EXPECT_EQ(h->target, &SceneObject::Find("Camera")->transform());
    EXPECT_EQ(h->countAtAwake, 2);
    // The source table is static and the file disappears with the temporary directory, so the
    // entry must not stay behind.
    SceneManager::UnregisterSceneSource("Level");
}

TEST_F(SceneFileTest, BadFilesGiveClearErrors) {
    auto scene = [](const std::string& objects) {
        return R"({"format": "gs-scene", "version": 1, "objects": [)" + objects + "]}";
    };
    // Builds X with a Holder and a child Y without one. That makes X/Y a valid path lacking the
    // component and X/Z a path that does not exist. The fields argument brings its own braces.
    auto holder = [&](const std::string& fields) {
        return scene(
            R"({"name": "X", "children": [{"name": "Y"}], "components": [{"type": "Holder", "fields": )" +
            fields + "}]}");
    };
    struct Case {
        const char* name;
        std::string json;
        const char* expected;
    };
    // Columns depend on the text that scene writes. It puts 49 characters before the object, the
    // object has 23 before the number, and the number has 25, which gives column 97. Rewording the
    // helper moves that figure.
    const Case cases[] = {
        {"not json",
         "{\"format\": ", "f.json: not valid JSON at line 1, column 12, key format: syntax error"},
        {"number too large for a double", scene(R"({"name": "A", "layer": 99999009e9000000000000000})"),
         "f.json: not valid JSON at line 1, column 97, key objects[0].layer: number overflow parsing"},
        {"no format", R"({"version": 1})", "f.json: \"format\" must be \"gs-scene\" or \"gs-template\""},
        {"wrong version", R"({"format": "gs-scene", "version": 2, "objects": []})", "\"version\" must be 1"},
        {"unknown top key", R"({"format": "gs-scene", "version": 1, "objects": [], "extra": 1})",
         "f.json: unknown key \"extra\""},
        {"nameless object", scene(R"({"layer": 1})"),
         "f.json: objects[0]: \"name\" must be a non-empty string"},
        {"typo in key", scene(R"({"name": "A", "chidlren": []})"),
         "f.json: objects[0] (A): unknown key \"chidlren\""},
        {"bad layer", scene(R"({"name": "A", "layer": 40})"),
         "\"layer\" must be a whole number from 0 to 31"},
        {"duplicate id", scene(R"({"name": "A", "id": "x"}, {"name": "B", "id": "x"})"),
         "objects[1] (B): id \"x\" is used twice"},
        {"unknown component", scene(R"({"name": "A", "components": [{"type": "Nope"}]})"),
         "f.json: A: component 0 (Nope): unknown component type \"Nope\""},
        {"transform as component", scene(R"({"name": "A", "components": [{"type": "Transform"}]})"),
         "transforms are given with \"transform\" or \"rectTransform\""},
        {"unknown field", holder(R"({"colour": [1, 0, 0]})"),
         "X: component 0 (Holder): field \"colour\": Holder has no field or property \"colour\""},
        {"read-only field", holder(R"({"fixed": 2})"), "field \"fixed\": Holder.fixed is read-only"},
        {"wrong value type", holder(R"({"count": "many"})"),
         "field \"count\": expected a whole number, got a string"},
        {"fraction for int", holder(R"({"count": 1.5})"), "field \"count\": expected int, got float 1.5"},
        {"short vector", holder(R"({"offset": [1, 2]})"),
         "field \"offset\": expected Vector3 as an array of 3 numbers, got 2"},
        {"bad colour", holder(R"({"tint": "red"})"), "expected a colour as \"#RRGGBB\" or \"#RRGGBBAA\""},
        {"unknown enum member", holder(R"({"mood": "Happy"})"),
         "Holder.Mood has no member \"Happy\" (members: Calm, Angry)"},
        {"missing path", holder(R"({"target": {"$ref": "X/Z"}})"), "no object at path \"X/Z\" in this file"},
        {"missing id", holder(R"({"other": {"$ref": "#nope"}})"), "no object with id \"nope\" in this file"},
        {"missing component", holder(R"({"peer": {"$ref": "X/Y"}})"), "object \"X/Y\" has no Holder"},
        {"plain value for reference", holder(R"({"other": "X"})"),
         "expected a reference {\"$ref\": path} or {\"$asset\": address}, got a string"},
        {"reference for a number", holder(R"({"count": {"$ref": "X"}})"), "expected int, got a reference"},
    };
    // Counted after SetUp, so objects the fixture already owns are part of the baseline.
    std::size_t before = world.objectCount();
    for (const Case& c : cases) {
        // The placeholder matches none of the expected texts, so a case that is wrongly accepted
        // fails the search below.
        std::string error = "(no error)";
        try {
            // Both steps are inside the try, because some mistakes show up in the text itself and
            // others only when objects and references are built.
            SceneFile::Parse(c.json, "f.json").BuildRoots();
        } catch (const SceneFileError& e) {
            error = e.what();
        }
        EXPECT_NE(error.find(c.expected), std::string::npos) << c.name << ": " << error;
        EXPECT_EQ(world.objectCount(), before) << c.name << ": a failed build leaves nothing behind";
    }
    // A template file with a scene's shape, and a missing resolver.
    EXPECT_THROW(SceneFile::Parse(R"({"format": "gs-template", "version": 1})", "t.json"), SceneFileError);
    // Removed in the middle of the test to reach the missing-resolver error. SetUp installs a new
    // one for the next test.
    SceneFile::SetAssetResolver({});
    try {
        SceneFile::Parse(holder(R"({"asset": {"$asset": "a.png"}})"), "f.json").BuildRoots();
        // Without this line a build that throws nothing would let the test pass unnoticed.
        ADD_FAILURE() << "no error";
    } catch (const SceneFileError& e) {
        EXPECT_NE(std::string(e.what()).find("no asset resolver is installed"), std::string::npos)
            << e.what();
    }
}
