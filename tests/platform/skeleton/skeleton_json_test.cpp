/*
 * Feeds the parser one broken document after another and checks that each is refused with a
 * message naming the file and the item at fault, then checks that good documents are read. The
 * broken ones are the shared fixture with one change, made on the JSON tree where possible and on
 * the dumped text where JSON has no way to hold the value. Parse reports through its result, which
 * tests false and carries the message.
 */
#include <gtest/gtest.h>

#include <functional>

#include "platform/skeleton/skeleton_fixture.h"
#include "platform/skeleton/skeleton_json.h"

namespace platform {
namespace {

using nlohmann::json;

// Edits the dumped text, because NaN and the infinities are not JSON numbers and would not survive
// a dump. Only the first match is replaced.
std::string Replace(std::string s, const std::string& from, const std::string& to) {
    auto at = s.find(from);
    // Fails the case if the fixture no longer contains the text; otherwise an unchanged, valid
    // document would be parsed.
    EXPECT_NE(at, std::string::npos) << from;
    if (at != std::string::npos) s.replace(at, from.size(), to);
    return s;
}

TEST(SkeletonJson, RefusesBadDocumentsNamingFileAndItem) {
    struct Case {
        const char* name;
        std::function<std::string()> doc;
        const char* want;  // part of the error after "test.skel.json: "
    };
    // Returns a function rather than a document, so the work is done when the case runs and any
    // failure in it carries the case's trace. The edit is captured by value because the returned
    // function outlives this call.
    auto edit = [](std::function<void(json&)> f) {
        return [f] {
            json d = skeleton_test::BaseDocument();
            f(d);
            // An indent makes the dump write a space after each colon, which the patterns given to
            // Replace rely on: they look for "x": 10, not "x":10.
            return d.dump(1);
        };
    };
    // Some numbers behind the cases: the key moved to 0.1 follows one at 0.25, so time goes
    // backwards, while -0.5 is refused as negative. A weight of 0.9 beside the other 0.5 makes 1.4
    // instead of 1.
    const Case cases[] = {
        {"unknown parent bone", edit([](json& d) { d["bones"][1]["parent"] = "nobody"; }),
         "bone \"lower\": unknown parent bone \"nobody\""},
        {"parent cycle", edit([](json& d) { d["bones"][0]["parent"] = "lower"; }), "parent cycle"},
        {"bone defined twice", edit([](json& d) { d["bones"][2]["name"] = "lower"; }),
         "bone \"lower\": is defined twice"},
        {"missing region", edit([](json& d) { d["skins"]["default"]["a"]["a"]["region"] = "ghost"; }),
         "skin \"default\", slot \"a\", attachment \"a\": region \"ghost\" is missing from the atlas "
         "\"test.spriteatlas.json\""},
        {"NaN", [] { return Replace(skeleton_test::BaseDocument().dump(1), "\"x\": 10", "\"x\": NaN"); },
         "bone \"upper\" \"x\": is NaN, not a finite number"},
        {"infinity written as a huge number",
         [] { return Replace(skeleton_test::BaseDocument().dump(1), "\"x\": 10", "\"x\": 1e999"); },
         "number overflow parsing '1e999'"},
        {"NaN in a key",
         [] {
             return Replace(skeleton_test::BaseDocument().dump(1), "\"angle\": 90", "\"angle\": -Infinity");
         },
         "animation \"swing\", bone \"upper\" rotate key 1 \"angle\": is -Infinity"},
        {"timeline for a missing slot", edit([](json& d) {
             // The key list is empty, so only the slot's name can cause the refusal.
             d["animations"]["order"]["slots"]["cape"] = {{"color", json::array()}};
         }),
         "animation \"order\", slot \"cape\": timeline for a missing slot"},
        {"draw order naming a missing slot", edit([](json& d) {
             d["animations"]["order"]["drawOrder"][0]["order"] = {"b", "cape"};
         }),
         "timeline for a missing slot \"cape\""},
        {"timeline for a missing bone", edit([](json& d) {
             d["animations"]["swing"]["bones"]["tail"] = {{"rotate", json::array()}};
         }),
         "animation \"swing\", bone \"tail\": timeline for a missing bone"},
        {"slot on a missing bone", edit([](json& d) { d["slots"][0]["bone"] = "hand"; }),
         "slot \"a\": unknown bone \"hand\""},
        {"keys out of order", edit([](json& d) { d["animations"]["walk"]["events"][1]["time"] = -0.5; }),
         "animation \"walk\" events key 1: time is negative"},
        {"keys going backwards", edit([](json& d) { d["animations"]["walk"]["events"][2]["time"] = 0.1; }),
         "animation \"walk\" events key 2: time goes backwards"},
        {"curve control time outside 0..1", edit([](json& d) {
             d["animations"]["swing"]["bones"]["lower"]["scale"][0]["curve"] = {2, 0, 0.5, 1};
         }),
         "curve control times must lie in 0..1"},
        {"unknown event", edit([](json& d) { d["animations"]["walk"]["events"][0]["name"] = "jump"; }),
         "unknown event \"jump\""},
        {"attachment key for an attachment in no skin",
         edit([](json& d) { d["animations"]["order"]["slots"]["a"]["attachment"][0]["name"] = "hat"; }),
         "attachment \"hat\" is in no skin"},
        {"mesh weights not adding up",
         edit([](json& d) { d["skins"]["default"]["b"]["b"]["vertices"][1][0]["weight"] = 0.9; }),
         "attachment \"b\" vertex 1: weights add up to"},
        {"mesh triangle out of range", edit([](json& d) {
             // The mesh has three vertices, so indices run from 0 to 2.
             d["skins"]["default"]["b"]["b"]["triangles"] = {0, 1, 7};
         }),
         "triangle index 7 is not a vertex"},
        {"not JSON", [] { return std::string("{\"bones\": ["); }, "document: not JSON"},
        {"no bones", [] { return std::string("{}"); }, "skeleton: has no \"bones\" array"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto data = SkeletonJson::Parse(c.doc(), "test.skel.json", &skeleton_test::Regions());
        // Not an ASSERT, so the message is still checked and shown if this fails.
        EXPECT_FALSE(data);
        const std::string& error = data.message();
        // Searching backwards from position 0 can match only at the start, which makes this a
        // prefix test.
        EXPECT_EQ(error.rfind("test.skel.json: ", 0), 0u) << error;
        EXPECT_NE(error.find(c.want), std::string::npos) << error;
    }
}

TEST(SkeletonJson, ReadsTheFixtureAndTheSmallestDocument) {
    auto parsed = SkeletonJson::Parse(skeleton_test::BaseDocument().dump(), "test.skel.json",
                                      &skeleton_test::Regions());
    ASSERT_TRUE(parsed) << parsed.message();
    const auto& data = *parsed;
    EXPECT_EQ(data->atlas, "test.spriteatlas.json");
    EXPECT_EQ(data->animations.size(), 4u);
    // walk declares no duration, so it takes the time of its last key.
    EXPECT_FLOAT_EQ(data->FindAnimation("walk")->duration, 1.0f);
    EXPECT_FLOAT_EQ(data->FindAnimation("still")->duration, 2.0f);  // declared beyond its last key
    // Reads the atlas name straight from the text, without a region list or a full parse result.
    EXPECT_EQ(SkeletonJson::AtlasOf(skeleton_test::BaseDocument().dump()), "test.spriteatlas.json");
    // A null region list will do here, as the document has no attachments to look up. The
    // animation has no timelines at all and must still be found by name.
    auto small = SkeletonJson::Parse(R"({"bones":[{"name":"root"}],"animations":{"idle":{}}})", "s", nullptr);
    ASSERT_TRUE(small) << small.message();
    EXPECT_TRUE((*small)->FindAnimation("idle"));
}

}  // namespace
}  // namespace platform
