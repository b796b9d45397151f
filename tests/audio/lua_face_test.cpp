// What scripts see of the audio service and its components.
#include <gtest/gtest.h>

#include "audio/audio_module.h"
#include "audio/audio_system_fixture.h"
#include "audio/play_audio_component.h"
#include "platform/core/scene_object.h"
#include "platform/lua/lua_env.h"
#include "support/registration.h"

// The script face of what this program tests, registered before its first test.
const auto* const kTypes =
    ::testing::AddGlobalTestEnvironment(new testsupport::Registration(&RegisterAudioModule));

namespace {

using namespace audio_system_test;
using platform::LogType;

TEST(AudioLuaFaceTest, ScriptsDriveTheServiceAndTheComponents) {
    AudioSystemWorld w;
    platform::LuaEnv env;
    // Runs one script and returns its first value, or an empty Value when it returns none. A
    // script error fails the test with the code that caused it, but the test goes on.
    auto run = [&env](const std::string& code) {
        auto r = env.DoString(code);
        EXPECT_TRUE(r) << r.error.message << "\nin: " << code;
        return r.values.empty() ? platform::Value() : r.values[0];
    };
    // The lower rule is added and removed again, so the Effect level read afterwards comes from
    // SetTrackVolume alone. The same sound is then asked for twice, the second time with the extra
    // flag, and the pair leaves a single repeat warning.
    run(R"(audio = CS.AudioSystem.instance
        audio.fadeTime = 1.0
        audio:SetTrackVolume("Effect", -6)
        audio:AddTrackLower("Effect", "BGM", 3)
        audio:RemoveTrackLower("Effect", "BGM")
        audio:PlayEffectCustom("fx.wav")
        audio:PlayEffectCustom("fx.wav", true))");
    EXPECT_EQ(w.audio->fadeTime(), 1.0f);
    EXPECT_EQ(w.Level("Effect"), -6.0f);
    EXPECT_EQ(w.log.Of(LogType::Warning), (std::vector<std::string>{"重复播放：Sounds/fx.wav"}));
    EXPECT_EQ(run("return audio.minVolume").AsFloat(), -40.0);
    // The two strings are joined in Lua because run() hands back only the first returned value.
    EXPECT_EQ(run("return audio.DefaultTrack .. ' ' .. audio.DefaultPath").AsString(), "Master Sounds/");
    EXPECT_EQ(run("return audio:GetTrackAudioSouce('BGM').outputAudioMixerGroup.name").AsString(), "BGM");
    // The comparison is made inside Lua, so an unknown track must look like nil to a script and
    // not like an object wrapping a null pointer.
    EXPECT_TRUE(run("return audio:GetTrackAudioSouce('Nope') == nil").AsBool());
    EXPECT_EQ(run("return audio.audioMixer:GetFloat('Effect')").AsFloat(), -6.0);
    EXPECT_EQ(run("return audio.audioParentTrn.name").AsString(), "AudioSystem");

    auto* list = platform::SceneObject::CreateObject("Facility")->AddComponent<PlayAudioComponent>();
    env.SetGlobal("list", list);
    // The argument's type picks the overload: a number is a position, a string is a key. The call
    // without an argument adds no warning, unlike position 0. run() also fails the test if
    // building AudioData or reading its fields raises an error.
    run(R"(list:PlayAudio(0)
        list:PlayAudio()
        list:PlayAudio("nope")
        local d = CS.AudioData("k", "fx.wav")
        return d.Key .. "=" .. d.AudioPath)");
    // The log collects from the start of the test, so the repeat warning of the first script still
    // stands in front of the two new ones.
    EXPECT_EQ(
        w.log.Of(LogType::Warning),
        (std::vector<std::string>{"重复播放：Sounds/fx.wav", "超出List索引: 0 1", "没有找到Key: nope"}));
    run(R"(audio:StopEffectCustom("fx.wav")
        audio:Clear())");
    // Clear lets go of the mixer, so scripts must not count on audioMixer after it.
    EXPECT_FALSE(w.audio->audioMixer());
}

}  // namespace
