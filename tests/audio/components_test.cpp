// The two components on the audio service: button click sounds and the keyed sound list.
#include <gtest/gtest.h>

#include "audio/audio_system_fixture.h"
#include "audio/button_click_audio.h"
#include "audio/play_audio_component.h"
#include "platform/core/scene_object.h"
#include "platform/ui/button.h"

namespace {

using namespace audio_system_test;
using platform::LogType;

// The click and the refusal are told apart by pitch in the recorded output: 1200 Hz for the click,
// 400 Hz for the refusal.
TEST(ButtonClickAudioTest, AClickPlaysTheClickSoundOrTheRefusalOne) {
    AudioSystemWorld w;
    auto* obj = platform::SceneObject::CreateObject("Buy", nullptr, true);
    auto* button = obj->AddComponent<platform::Button>();
    auto* click = obj->AddComponent<ButtonClickAudio>();
    w.world.Step();  // Start
    button->onClick().Invoke();
    // The clip appears in the dictionary under its path only once it is loaded, so this wait comes
    // before any time is given to hearing it.
    ASSERT_TRUE(w.RunUntil([&] { return w.audio->saveClipDic().count("Sounds/200-UIClick.mp3") == 1; }));
    w.Run(0.5);
    // Taken before the second click, so the onset searched from here can only belong to the
    // refusal sound.
    const double refusal = w.Now();
    click->SetClickFlag(false);
    button->onClick().Invoke();
    ASSERT_TRUE(w.RunUntil([&] { return w.audio->saveClipDic().count("Sounds/201-UIClickFail.mp3") == 1; }));
    w.Run(0.5);
    auto wav = w.Finish();
    const double first = wav.OnsetAfter(0.0);
    ASSERT_GE(first, 0.0) << "no click heard";
    // Measuring from 0.05 s to 0.25 s after the onset leaves out the start of the sound, where a
    // pitch reading is least steady.
    EXPECT_NEAR(Hz(wav, first + 0.05, first + 0.25, 0), 1200.0, 30.0);
    const double second = wav.OnsetAfter(refusal);
    ASSERT_GE(second, 0.0) << "no refusal heard";
    EXPECT_NEAR(Hz(wav, second + 0.05, second + 0.25, 0), 400.0, 15.0);
    EXPECT_TRUE(w.log.Of(LogType::Error).empty());
}

TEST(ButtonClickAudioTest, WithoutAButtonItSaysSo) {
    AudioSystemWorld w;
    platform::SceneObject::CreateObject("Plain")->AddComponent<ButtonClickAudio>();
    w.world.Step();
    // The object's name ends the message, and comparing the whole list also proves that nothing
    // else was logged as an error.
    EXPECT_EQ(w.log.Of(LogType::Error), (std::vector<std::string>{"没有Button组件：Plain"}));
}

TEST(PlayAudioComponentTest, PlaysByPositionFromOneOrByKey) {
    AudioSystemWorld w;
    auto* list = platform::SceneObject::CreateObject("Facility")->AddComponent<PlayAudioComponent>();
    ASSERT_EQ(list->audioDataList.size(), 1u);
    EXPECT_EQ(list->audioDataList[0].Key, "click");
    EXPECT_EQ(list->audioDataList[0].AudioPath, "418-FacilityClick.MP3");
    // Positions count from 1. With one entry, 0 and 2 are both refused and 1 is the only valid
    // position; each warning shows the asked position and then the list size.
    list->PlayAudio(0);
    list->PlayAudio(2);
    list->PlayAudio(std::string("nope"));
    EXPECT_EQ(w.log.Of(LogType::Warning),
              (std::vector<std::string>{"超出List索引: 0 1", "超出List索引: 2 1", "没有找到Key: nope"}));
    list->PlayAudio(1);
    // The entry goes straight into the list after the component exists, and the lookup by key
    // finds it without any further call.
    list->audioDataList.emplace_back("fx", "fx.wav");
    list->PlayAudio(std::string("fx"));
    // Two clips are expected, one from position 1 and one from the key; the three refused calls
    // must not have loaded anything.
    ASSERT_TRUE(w.RunUntil([&] { return w.audio->saveClipDic().size() == 2; }));
    EXPECT_EQ(w.audio->saveClipDic().count("Sounds/fx.wav"), 1u);
    w.Run(0.6);
    auto wav = w.Finish();
    const double onset = wav.OnsetAfter(0.0);
    ASSERT_GE(onset, 0.0);
    // The upper-case MP3 is heard on the left (fx plays on the right only).
    EXPECT_NEAR(Hz(wav, onset + 0.05, onset + 0.25, 0), 700.0, 20.0);
    // Channel 1 carries only fx, so a level above -30 dB there proves that the second sound played
    // too.
    EXPECT_GT(wav.RmsDb(onset, onset + 0.6, 1), -30.0);
    EXPECT_TRUE(w.log.Of(LogType::Error).empty());
}

}  // namespace
