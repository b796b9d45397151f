/*
 * Feeds JSON text and hand-filled ContentCatalog values to the content classes and checks the
 * outcome in memory, with no file or network involved. Catalog and Bundle paste JSON together for
 * the parsing tests, where a rejected text must leave a message that says what is wrong. The
 * locator tests skip the JSON: they fill a ContentCatalog, pass it to ResourceLocator::Create with
 * the catalog's own address and a Placeholders, and query the index that comes back. The last two
 * tests cover the path check and the placeholder expansion by themselves.
 */
#include "platform/content/content_catalog.h"

#include <gtest/gtest.h>

#include "platform/content/content_paths.h"
#include "platform/content/resource_locator.h"

using namespace platform;

namespace {

// Sixty-four hex digits, the length of a SHA-256 in hex. No bundle exists in these tests, so the
// value only has to have the right form.
const std::string kHash(64, 'a');

// Both lists are pasted in as raw JSON, so a test can pass a wrong type. The extra text lands
// straight after the version string and must start with its own comma, as in ,"n":-3.
std::string Catalog(const std::string& bundles, const std::string& locations, const std::string& extra = "") {
    return R"({"format":1,"version":"1.2.3")" + extra + R"(,"bundles":)" + bundles + R"(,"locations":)" +
           locations + "}";
}

// Nothing is escaped here: the name goes between the quotes as it is, so a backslash must reach
// this function already doubled for JSON. Like extra above, more must start with a comma, because
// it follows the closing quote of the hash.
std::string Bundle(const std::string& name, const std::string& more = "") {
    return R"({"name":")" + name + R"(","size":10,"sha256":")" + kHash + "\"" + more + "}";
}

}  // namespace

TEST(ContentCatalog, ParseAndValidateTable) {
    const std::string goodBundles = "[" + Bundle("lua.zip") + "]";
    const std::string goodLoc = R"([{"key":"k","type":"TextAsset","bundle":"lua.zip","entry":"a/b.txt"}])";
    struct Case {
        const char* name;
        std::string json;
        const char* errorPart;  // nullptr: must parse
    };
    // The two positions can be counted in the text. The cut-off JSON has 12 characters, so the
    // reader misses something at column 13. In the 1e999 case the text up to the colon after size
    // takes 60 columns and the number fills 61 to 65, so the error points at its last character.
    const Case cases[] = {
        {"valid", Catalog(goodBundles, goodLoc), nullptr},
        {"uppercase hash accepted",
         Catalog(R"([{"name":"a","size":1,"sha256":")" + std::string(64, 'A') + R"("}])", "[]"), nullptr},
        {"not json", "{\"format\":1,", "not valid JSON at line 1, column 13"},
        {"size too large for a double",
         Catalog(R"([{"name":"a","size":1e999,"sha256":")" + kHash + R"("}])", "[]"),
         "not valid JSON at line 1, column 65, key bundles[0].size: number overflow"},
        {"array root", "[]", "expected a JSON object"},
        {"missing format", R"({"version":"1","bundles":[],"locations":[]})", "format"},
        {"future format", R"({"format":2,"version":"1","bundles":[],"locations":[]})", "not supported"},
        {"missing version", R"({"format":1,"bundles":[],"locations":[]})", "version: missing"},
        {"empty version", R"({"format":1,"version":"","bundles":[],"locations":[]})", "version: empty"},
        {"bundles not array", R"({"format":1,"version":"1","bundles":{},"locations":[]})", "bundles"},
        {"bundle name with slash", Catalog("[" + Bundle("a/b.zip") + "]", "[]"), "bundles[0].name"},
        {"bundle name dotdot", Catalog("[" + Bundle("..") + "]", "[]"), "bundles[0].name"},
        {"bundle name absolute", Catalog("[" + Bundle("/etc/passwd") + "]", "[]"), "bundles[0].name"},
        {"bundle name backslash", Catalog("[" + Bundle("..\\\\x") + "]", "[]"), "bundles[0].name"},
        {"duplicate bundle", Catalog("[" + Bundle("a") + "," + Bundle("a") + "]", "[]"), "listed twice"},
        {"negative size", Catalog(R"([{"name":"a","size":-1,"sha256":")" + kHash + R"("}])", "[]"), "size"},
        {"fractional size", Catalog(R"([{"name":"a","size":1.5,"sha256":")" + kHash + R"("}])", "[]"),
         "size"},
        {"short hash", Catalog(R"([{"name":"a","size":1,"sha256":"abc"}])", "[]"), "sha256"},
        {"load path climbing out", Catalog("[" + Bundle("a", R"(,"loadPath":"../../x.zip")") + "]", "[]"),
         "loadPath"},
        {"load path url", Catalog("[" + Bundle("a", R"(,"loadPath":"https://cdn/x.zip")") + "]", "[]"),
         nullptr},
        {"load path placeholder",
         Catalog("[" + Bundle("a", R"(,"loadPath":"{AppDataPath}/Content/a.zip")") + "]", "[]"), nullptr},
        {"unknown type",
         Catalog(goodBundles, R"([{"key":"k","type":"Mesh","bundle":"lua.zip","entry":"a"}])"),
         "unknown type"},
        {"location of bundle type",
         Catalog(goodBundles, R"([{"key":"k","type":"Bundle","bundle":"lua.zip","entry":"a"}])"), "type"},
        {"unknown bundle", Catalog(goodBundles, R"([{"key":"k","type":"Sprite","bundle":"x","entry":"a"}])"),
         "unknown bundle"},
        {"entry absolute",
         Catalog(goodBundles, R"([{"key":"k","type":"Sprite","bundle":"lua.zip","entry":"/a"}])"),
         "locations[0].entry"},
        {"entry dotdot",
         Catalog(goodBundles, R"([{"key":"k","type":"Sprite","bundle":"lua.zip","entry":"a/../../b"}])"),
         "locations[0].entry"},
        {"empty key", Catalog(goodBundles, R"([{"key":"","type":"Sprite","bundle":"lua.zip","entry":"a"}])"),
         "key: empty"},
        {"label not string",
         Catalog(goodBundles, R"([{"key":"k","type":"Sprite","bundle":"lua.zip","entry":"a","labels":[1]}])"),
         "labels"},
        {"unknown dependency",
         Catalog(goodBundles,
                 R"([{"key":"k","type":"Sprite","bundle":"lua.zip","entry":"a","dependencies":["zz"]}])"),
         "unknown bundle \"zz\""},
    };
    for (const auto& c : cases) {
        std::string error;
        auto cat = ContentCatalog::Parse(c.json, &error);
        if (c.errorPart == nullptr) {
            EXPECT_TRUE(cat.has_value()) << c.name << ": " << error;
        } else {
            EXPECT_FALSE(cat.has_value()) << c.name;
            EXPECT_NE(error.find(c.errorPart), std::string::npos) << c.name << ": " << error;
            // Searching backwards from position 0 can match only at the start, so this is a prefix
            // test: a JSON error and a bad field must both be reported with the same opening.
            EXPECT_EQ(error.rfind("catalog: ", 0), 0u) << c.name << ": " << error;
        }
    }
}

// The streaming reader takes valid catalogs of any layout exactly as the document reader does.
TEST(ContentCatalog, StreamingAndDocumentReadersAgree) {
    const std::string loc = R"({"key":"k","type":"Sprite","bundle":"a","entry":"e","labels":["x","y"],)"
                            R"("dependencies":["b"]})";
    const std::string two =
        "[" + Bundle("a") + "," + Bundle("b", R"(,"loadPath":"{AppDataPath}/b.zip")") + "]";
    struct Case {
        const char* name;
        std::string json;
    };
    // Each layout strains a reader that goes through the text once. With locations first, the
    // bundle names they use cannot be looked up until the bundles have been read. The unknown
    // fields hold nested lists and objects, and comment has a labels key of its own inside, which
    // must not end up among a location's labels.
    const Case cases[] = {
        {"plain", Catalog(two, "[" + loc + "]")},
        {"locations before bundles",
         R"({"locations":[)" + loc + R"(],"bundles":)" + two + R"(,"version":"2","format":1})"},
        {"unknown fields at every level, nested",
         Catalog("[" + Bundle("a", R"(,"extra":{"x":[1,{"y":null}],"z":true})") + "," + Bundle("b") + "]",
                 R"([{"note":[[],{}],"key":"k","type":"Texture","bundle":"a","entry":"e","w":1.5}])",
                 R"(,"comment":{"labels":["q"]},"n":-3)")},
        {"uppercase hash, no load path",
         Catalog(R"([{"name":"a","size":1,"sha256":")" + std::string(64, 'B') + R"("}])", "[]")},
        {"empty lists", Catalog(two, R"([{"key":"k","type":"Scene","bundle":"b","entry":"e","labels":[],)"
                                     R"("dependencies":[]}])")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::string error;
        auto streamed = ContentCatalog::Parse(c.json, &error);
        ASSERT_TRUE(streamed) << error;
        auto document = ContentCatalog::ParseDocument(c.json, &error);
        ASSERT_TRUE(document) << error;
        EXPECT_EQ(streamed->ToJson(), document->ToJson());
        EXPECT_EQ(streamed->version, document->version);
    }
    // A field given twice is left to the document reader, whichever of the two it keeps.
    const std::string twice =
        Catalog(two, R"([{"key":"k","key":"j","type":"Sprite","bundle":"a","entry":"e"}])");
    std::string error;
    auto streamed = ContentCatalog::Parse(twice, &error);
    auto document = ContentCatalog::ParseDocument(twice, &error);
    // The test does not say whether k or j wins, only that both readers accept the text and come
    // to the same answer.
    ASSERT_TRUE(streamed && document) << error;
    EXPECT_EQ(streamed->ToJson(), document->ToJson());
}

TEST(ContentCatalog, RoundTripsThroughJson) {
    ContentCatalog cat;
    cat.version = "1.2.37";
    cat.bundles.push_back({"lua.zip", 42, kHash, "bundles/lua.zip"});
    cat.locations.push_back({"Assets/Contents/Lua/main.lua.bytes",
                             ResourceType::TextAsset,
                             "lua.zip",
                             "Lua/main.lua.bytes",
                             {"lua"},
                             {}});
    ASSERT_EQ(cat.Validate(), "");
    std::string error;
    auto back = ContentCatalog::Parse(cat.ToJson(), &error);
    ASSERT_TRUE(back) << error;
    EXPECT_EQ(back->ToJson(), cat.ToJson());
    // Equal JSON on both sides would not reveal a field that ToJson leaves out, so a number and a
    // label are also read from the parsed structure.
    EXPECT_EQ(back->bundles[0].size, 42u);
    EXPECT_EQ(back->locations[0].labels, std::vector<std::string>{"lua"});
}

TEST(ResourceLocator, KeysLabelsAndLoadPaths) {
    ContentCatalog cat;
    cat.version = "2.0.0";
    cat.bundles.push_back({"ui.zip", 1, kHash, "bundles/ui.zip"});
    cat.bundles.push_back({"lua.zip", 2, kHash, "{AppDataPath}/Content/bundles/lua.zip"});
    cat.bundles.push_back({"far.zip", 3, kHash, "https://other/far.zip"});
    cat.locations.push_back(
        {"ui/Shop.prefab", ResourceType::Template, "ui.zip", "ui/Shop.prefab", {}, {"far.zip"}});
    // Two locations share one key and one label and differ only in type, so a lookup has to use
    // the type to tell them apart.
    cat.locations.push_back({"icons/a.png", ResourceType::Texture, "ui.zip", "icons/a.png", {"icons"}, {}});
    cat.locations.push_back({"icons/a.png", ResourceType::Sprite, "ui.zip", "icons/a.png", {"icons"}, {}});
    cat.locations.push_back({"main.lua", ResourceType::TextAsset, "lua.zip", "main.lua", {"lua"}, {}});
    Placeholders ph;
    ph.Set("AppDataPath", "/app");
    auto loc = ResourceLocator::Create(cat, "cdn", "https://cdn.example/c/catalog_2.0.0.json?x=1", ph);

    std::vector<std::string> keys(loc->Keys().begin(), loc->Keys().end());
    // Keys come in order of first appearance: each location's key followed by its labels, then the
    // bundle names. The second icons/a.png adds nothing, and far.zip is listed although no
    // location lives in it.
    EXPECT_EQ(keys, (std::vector<std::string>{"ui/Shop.prefab", "icons/a.png", "icons", "main.lua", "lua",
                                              "ui.zip", "lua.zip", "far.zip"}));
    // A relative path replaces the last part of the catalog address, and the query goes with it:
    // bundles/ui.zip ends up under /c/ without ?x=1.
    EXPECT_EQ(loc->FindBundle("ui.zip")->InternalId, "https://cdn.example/c/bundles/ui.zip");
    EXPECT_EQ(loc->FindBundle("lua.zip")->InternalId, "/app/Content/bundles/lua.zip");
    EXPECT_EQ(loc->FindBundle("far.zip")->InternalId, "https://other/far.zip");

    std::vector<LocationPtr> found;
    EXPECT_TRUE(loc->Locate("icons/a.png", ResourceType::Sprite, found));
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found[0]->Bundle()->PrimaryKey, "ui.zip");
    found.clear();
    EXPECT_TRUE(loc->Locate("icons", std::nullopt, found));
    EXPECT_EQ(found.size(), 2u);
    found.clear();
    EXPECT_FALSE(loc->Locate("icons/a.png", ResourceType::Material, found));
    EXPECT_TRUE(loc->Locate("ui/Shop.prefab", std::nullopt, found));
    // One declared dependency gives two entries, because the location's own bundle is counted as
    // well; the declared one comes after it.
    ASSERT_EQ(found[0]->Dependencies.size(), 2u);
    EXPECT_EQ(found[0]->Dependencies[1]->PrimaryKey, "far.zip");
}

// Thousands of keys share the index's probe chains; every key still finds exactly its own locations,
// in catalog order, and the locations handed out stay valid after the locator is gone.
TEST(ResourceLocator, ManyKeysAndLocationsThatOutliveIt) {
    ContentCatalog cat;
    cat.bundles.push_back({"a.zip", 1, kHash, "a.zip"});
    cat.bundles.push_back({"b.zip", 2, kHash, "b.zip"});
    constexpr int kCount = 3000;
    for (int i = 0; i < kCount; ++i) {
        std::vector<std::string> labels;
        // The multiples of 7 from 0 to 2996 get the label, which makes 429 locations.
        if (i % 7 == 0) labels.push_back("sevens");
        cat.locations.push_back({"k" + std::to_string(i),
                                 ResourceType::TextAsset,
                                 i % 2 ? "b.zip" : "a.zip",
                                 "e" + std::to_string(i),
                                 labels,
                                 {}});
    }
    auto loc = ResourceLocator::Create(cat, "cdn", "/c/catalog.json", Placeholders());
    ASSERT_EQ(loc->LocationCount(), static_cast<std::size_t>(kCount));
    // The three keys beyond the locations' own are the label sevens and the two bundle names.
    ASSERT_EQ(loc->Keys().size(), static_cast<std::size_t>(kCount + 3));

    std::vector<LocationPtr> found;
    for (int i = 0; i < kCount; ++i) {
        found.clear();
        ASSERT_TRUE(loc->Locate("k" + std::to_string(i), std::nullopt, found)) << i;
        ASSERT_EQ(found.size(), 1u) << i;
        EXPECT_EQ(found[0]->InternalId, "e" + std::to_string(i));
    }
    found.clear();
    EXPECT_FALSE(loc->Locate("k" + std::to_string(kCount), std::nullopt, found));
    // k1 is a known key, but it names a location, and FindBundle answers for bundles only.
    EXPECT_EQ(loc->FindBundle("k1"), nullptr);
    ASSERT_TRUE(loc->Locate("sevens", std::nullopt, found));
    ASSERT_EQ(found.size(), static_cast<std::size_t>((kCount + 6) / 7));
    for (std::size_t j = 0; j < found.size(); ++j)
        EXPECT_EQ(found[j]->PrimaryKey, "k" + std::to_string(j * 7));

    // This pointer must keep its location and that location's bundle alive by itself once the
    // locator is reset. The last match is k2996, an even number, so its bundle is a.zip and the
    // expected id is /c/a.zip.
    LocationPtr kept = found.back();
    loc.reset();
    EXPECT_EQ(kept->PrimaryKey, "k" + std::to_string((found.size() - 1) * 7));
    ASSERT_NE(kept->Bundle(), nullptr);
    EXPECT_EQ(kept->Bundle()->InternalId, "/c/" + std::string(kept->Bundle()->PrimaryKey));
}

// The table refuses paths with a segment that is empty, a single dot or a double dot. Segments are
// compared whole, which is why three dots are an ordinary name, while a//b and a/ fail for their
// empty segment. A backslash, a drive colon and a tab are refused too.
TEST(ContentPaths, Table) {
    struct Case {
        const char* path;
        bool safe;
    };
    const Case cases[] = {
        {"a", true},       {"a/b.txt", true}, {"", false},    {"/a", false},   {"..", false},
        {"a/../b", false}, {"a//b", false},   {"./a", false}, {"a\\b", false}, {"C:/x", false},
        {"a/", false},     {"a/..", false},   {"...", true},  {"a\tb", false},
    };
    for (const auto& c : cases) EXPECT_EQ(IsSafeRelativePath(c.path), c.safe) << '"' << c.path << '"';
}

TEST(Placeholders, ExpandsKnownNamesOnly) {
    Placeholders ph;
    ph.Set("AppDataPath", "/app");
    ph.Set("Cdn", "https://cdn");
    EXPECT_EQ(ph.Expand("{AppDataPath}/x/{Cdn}"), "/app/x/https://cdn");
    // An unknown name stays in the text with its braces, and so does a brace that is never closed,
    // so a missing setting remains visible in the result.
    EXPECT_EQ(ph.Expand("{Unknown}/x"), "{Unknown}/x");
    EXPECT_EQ(ph.Expand("no braces"), "no braces");
    EXPECT_EQ(ph.Expand("{AppDataPath"), "{AppDataPath");
}
