// The mixer asset: its group tree, the group paths it matches and the parameters it exposes.
#include <gtest/gtest.h>

#include "platform/audio/audio_fixture.h"
#include "platform/audio/audio_mixer.h"

namespace {

// A path matches the group it names and everything below it, parents before children. Whole names
// are compared from the root down, so neither the partial "Mast" nor "BGM" without its parent
// finds anything.
TEST(AudioMixerTest, GroupsMatchByPathInListingOrder) {
    auto parsed = platform::AudioMixer::Parse(audio_test::kMixerJson, "AudioMixer");
    ASSERT_TRUE(parsed) << parsed.message();
    auto& mixer = *parsed;
    auto names = [](const std::vector<platform::AudioMixerGroup*>& gs) {
        std::vector<std::string> out;
        for (auto* g : gs) out.push_back(g->name());
        return out;
    };
    EXPECT_EQ(names(mixer->FindMatchingGroups("Master")),
              (std::vector<std::string>{"Master", "BGM", "Effect", "Voice"}));
    EXPECT_EQ(names(mixer->FindMatchingGroups("Master/BGM")), (std::vector<std::string>{"BGM"}));
    EXPECT_TRUE(mixer->FindMatchingGroups("Mast").empty());
    EXPECT_TRUE(mixer->FindMatchingGroups("BGM").empty());
    EXPECT_EQ(mixer->FindMatchingGroups("Master/Voice").front()->parent()->name(), "Master");
}

// The parameter starts at the "volume" of its group, here -3. Both -3 and -12.5 are exact in
// binary floating point, so they can be compared for equality. Setting reports failure through its
// result, and reading an unknown name gives an empty value instead of a number.
TEST(AudioMixerTest, ExposedParametersAreSetAndRead) {
    auto parsed = platform::AudioMixer::Parse(
        R"({"groups": [{"name": "Master", "exposed": "Master", "volume": -3, "groups": [{"name": "Quiet"}]}]})",
        "m");
    ASSERT_TRUE(parsed) << parsed.message();
    auto& mixer = *parsed;
    EXPECT_EQ(mixer->GetFloat("Master"), -3.0f);
    EXPECT_TRUE(mixer->SetFloat("Master", -12.5f));
    EXPECT_EQ(mixer->GetFloat("Master"), -12.5f);
    EXPECT_FALSE(mixer->SetFloat("Quiet", 0.0f)) << "a group without an exposed parameter";
    EXPECT_FALSE(mixer->GetFloat("Nope"));
    EXPECT_FALSE(mixer->SetFloat("Master", std::nanf(""))) << "NaN never reaches the mix";
}

// Each text breaks one rule, and the reason names the group or parameter concerned where there is
// one. A name with a slash is refused like a missing name, since the slash separates the parts of
// a group path.
TEST(AudioMixerTest, TextThatIsNoMixerIsRefusedWithTheReason) {
    struct Case {
        const char* row;
        const char* json;
        const char* reason;
    } cases[] = {
        {"not json", "{", "not a JSON object"},
        {"no groups", R"({"name": "x"})", "\"groups\" must be an array"},
        {"group not an object", R"({"groups": [3]})", "a group must be an object"},
        {"nameless group", R"({"groups": [{"exposed": "A"}]})", "a group needs a \"name\""},
        {"slash in a name", R"({"groups": [{"name": "A/B"}]})", "a group needs a \"name\""},
        {"volume not a number", R"({"groups": [{"name": "A", "volume": "loud"}]})",
         "\"volume\" of A must be a number"},
        {"parameter twice", R"({"groups": [{"name": "A", "exposed": "P"}, {"name": "B", "exposed": "P"}]})",
         "parameter P is exposed twice"},
        {"children not a list", R"({"groups": [{"name": "A", "groups": {}}]})",
         "\"groups\" of A must be an array"},
    };
    for (const Case& c : cases) {
        auto parsed = platform::AudioMixer::Parse(c.json, "AudioMixer");
        EXPECT_FALSE(parsed) << c.row;
        const std::string& error = parsed.message();
        EXPECT_NE(error.find(c.reason), std::string::npos) << c.row << ": " << error;
        // Finding the text at position 0 means that the message starts with it, so each error
        // names the asset it came from.
        EXPECT_EQ(error.rfind("audio mixer AudioMixer: ", 0), 0u) << c.row << ": " << error;
    }
}

}  // namespace
