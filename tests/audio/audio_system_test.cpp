// The audio service heard: scenarios under the virtual clock, the mix written to a WAV file and measured.
#include <gtest/gtest.h>

#include <cstdio>

#include "audio/audio_system_fixture.h"
#include "platform/core/scene_object.h"

namespace {

using namespace audio_system_test;
using platform::LogType;

// Checks what the service sets up by itself from the mixer: a track per group, each with a source
// on an object of the same name that feeds the group of that name.
TEST(AudioSystemTest, InitialisationBuildsTheTracksOfTheMixer) {
    AudioSystemWorld w;
    w.audio->Initialize();
    ASSERT_TRUE(w.audio->audioMixer());
    const auto& tracks = w.audio->trackDatas();
    ASSERT_EQ(tracks.size(), 4u);
    EXPECT_TRUE(tracks.at("BGM")->isFade);
    EXPECT_TRUE(tracks.at("BGM")->isLoop);
    EXPECT_TRUE(tracks.at("BGM")->source->loop());
    EXPECT_FALSE(tracks.at("Effect")->isSolo);
    EXPECT_TRUE(tracks.at("Voice")->isSolo);
    // These amounts, in dB, are what a voice clip takes off the other tracks; the ducking tests
    // below rely on the 5.
    EXPECT_EQ(tracks.at("Voice")->lowerOtherTrack,
              (std::map<std::string, float>{{"BGM", 5.0f}, {"Effect", 5.0f}}));
    EXPECT_EQ(w.audio->audioParentTrn()->sceneObject().name(), "AudioSystem");
    EXPECT_EQ(tracks.at("Effect")->source->sceneObject().name(), "Effect");
    EXPECT_EQ(tracks.at("Effect")->source->outputAudioMixerGroup()->name(), "Effect");
    EXPECT_EQ(w.Level("BGM"), 0.0f);
    EXPECT_TRUE(w.log.Of(LogType::Error).empty());
    // A second call keeps what there is.
    auto* before = tracks.at("BGM").get();
    w.audio->Initialize();
    EXPECT_EQ(w.audio->trackDatas().at("BGM").get(), before);
}

// The level a caller sets and the level sent to the mixer are separate values. From -40 down the
// mixer gets -80, while the track remembers what was asked for.
TEST(AudioSystemTest, LevelsAtOrBelowTheFloorAreSentAsSilence) {
    struct Case {
        const char* row;
        float level;
        float sent;
    } cases[] = {
        {"-40 is the floor", -40.0f, -80.0f},
        {"below the floor", -55.0f, -80.0f},
        {"just above", -39.9f, -39.9f},
        {"full", 0.0f, 0.0f},
    };
    for (const Case& c : cases) {
        AudioSystemWorld w;
        w.Preload({"bgm1.wav"});
        w.audio->SetTrackVolume("BGM", c.level);
        EXPECT_EQ(w.Level("BGM"), c.sent) << c.row;
        EXPECT_EQ(w.audio->trackDatas().at("BGM")->volume, c.level) << c.row << ": stored as given";
        w.audio->PlayBGM("bgm1.wav");
        const double at = w.Now();
        w.Run(1.6);
        auto wav = w.Finish();
        // Subtracting the level of the clip itself (amplitude 0.5, about -9 dB RMS) leaves only
        // the gain of the track. The window starts 1.2 s after the request because the music fades
        // in over the first second.
        const double heard = wav.RmsDb(at + 1.2, at + 1.5, kLeft) - SineDb(0.5);
        if (c.sent <= -80.0f)
            EXPECT_LT(heard, -150.0) << c.row;
        else
            EXPECT_NEAR(heard, c.sent, 0.3) << c.row;
    }
}

// BGM is left, Voice right: the voice clip lowers BGM by 5 dB for its length plus 0.1 s.
TEST(AudioSystemTest, AVoiceClipDucksTheOtherTracksForItsLength) {
    struct Case {
        const char* row;
        float stored;
        double duckedDb;  // BGM while the voice sounds, relative to the clip; < -100: silent
    } cases[] = {
        {"stored at 0", 0.0f, -5.0},
        {"stored at -36: -41 is below the floor", -36.0f, -200.0},
    };
    // The reduction is applied to the stored level before the floor is. From 0 the result is -5,
    // which is sent as it is; from -36 it is -41, below the floor, so -80 is sent and the music
    // falls silent.
    for (const Case& c : cases) {
        AudioSystemWorld w;
        w.Preload({"bgm1.wav", "voice1.wav"});
        w.audio->SetTrackVolume("BGM", c.stored);
        w.audio->SetTrackVolume("Effect", -10.0f);
        w.audio->PlayBGM("bgm1.wav");
        w.Run(1.5);  // past the fade-in
        const double voiceAt = w.Now();
        w.audio->PlayVoice("voice1.wav");
        EXPECT_EQ(w.Level("BGM"), c.duckedDb < -100 ? -80.0f : c.stored - 5.0f) << c.row;
        EXPECT_EQ(w.Level("Effect"), -15.0f) << c.row;
        // The clip lasts 1.0 s and the restore is due at 1.1 s. The checks at 1.05 s and 1.15 s
        // stand on either side of it, so a restore at the clip's end or one that is late by more
        // than 0.05 s both fail.
        w.Run(1.05);
        EXPECT_EQ(w.Level("Effect"), -15.0f) << c.row << ": still lowered at the clip's end";
        w.Run(0.1);
        EXPECT_EQ(w.Level("Effect"), -10.0f) << c.row << ": restored 0.1 s after";
        EXPECT_EQ(w.Level("BGM"), c.stored) << c.row;
        w.Run(0.5);
        auto wav = w.Finish();
        // The windows keep at least 0.05 s away from each change, so a step that lands a frame
        // later does not leak into the average.
        const double before = wav.RmsDb(voiceAt - 0.4, voiceAt - 0.05, kLeft) - SineDb(0.5);
        const double during = wav.RmsDb(voiceAt + 0.05, voiceAt + 1.05, kLeft) - SineDb(0.5);
        const double after = wav.RmsDb(voiceAt + 1.15, voiceAt + 1.6, kLeft) - SineDb(0.5);
        EXPECT_NEAR(before, c.stored, 0.3) << c.row;
        if (c.duckedDb < -100)
            EXPECT_LT(during, -150.0) << c.row;
        else
            EXPECT_NEAR(during, c.duckedDb, 0.3) << c.row;
        EXPECT_NEAR(after, c.stored, 0.3) << c.row;
        // Measured on the other channel, the voice must keep its full level: it lowers the others
        // but not itself.
        EXPECT_NEAR(wav.RmsDb(voiceAt + 0.05, voiceAt + 0.95, kRight), SineDb(0.3), 0.3)
            << c.row << ": the voice";
        EXPECT_LT(wav.RmsDb(voiceAt + 1.01, voiceAt + 1.1, kRight), -150.0) << c.row;
    }
}

TEST(AudioSystemTest, ASecondVoiceClipCancelsTheFirstRestore) {
    AudioSystemWorld w;
    w.Preload({"voice1.wav", "voice2.wav"});
    w.audio->PlayVoice("voice1.wav");
    const double first = w.Now();
    // The second clip ends 0.05 s before the first restore would run: only its own restore may.
    w.Run(0.55);
    const double second = w.Now();
    w.audio->PlayVoice("voice2.wav");
    // Stays negative if the level never comes back, which fails the first check below.
    double restoredAt = -1.0;
    // Stepping frame by frame gives the time of the restore to within 10 ms, fine enough to tell
    // 1.1 s from 1.15 s. Only the first return to 0 is kept.
    while (w.Now() < first + 2.0) {
        w.world.Step();
        if (restoredAt < 0 && w.Level("BGM") == 0.0f) restoredAt = w.Now();
    }
    EXPECT_GT(restoredAt, first + 1.1 + 0.02) << "the first restore ran";
    EXPECT_NEAR(restoredAt, second + 0.5 + 0.1, 0.025);
}

// Nothing is preloaded, so both requests are waiting for their clips at the same time. The earlier
// clip is still loaded and cached, but on arrival it is found to be out of date and is dropped
// with a warning.
TEST(AudioSystemTest, TwoQuickMusicRequestsPlayOnlyTheLater) {
    AudioSystemWorld w;
    w.audio->PlayBGM("bgm1.wav");
    w.audio->PlayBGM("bgm2.wav");
    ASSERT_TRUE(w.RunUntil([&] { return w.audio->saveClipDic().size() == 2; }));
    w.Run(2.0);
    // The whole list is compared, so a warning about the second clip would fail as well. The text
    // must match the service's message exactly.
    EXPECT_EQ(w.log.Of(LogType::Warning), (std::vector<std::string>{"音频过时：Sounds/bgm1.wav"}));
    EXPECT_EQ(w.audio->trackDatas().at("BGM")->source->clip()->name(), "bgm2");
    auto wav = w.Finish();
    // The two clips differ in pitch, 300 against 600 Hz, so the frequency near the end tells which
    // one is really heard.
    EXPECT_NEAR(Hz(wav, wav.seconds() - 0.8, wav.seconds() - 0.1, kLeft), 600.0, 5.0);
}

TEST(AudioSystemTest, EffectsOverlap) {
    AudioSystemWorld w;
    w.Preload({"fx.wav"});
    w.audio->PlayEffect("fx.wav");
    const double first = w.Now();
    w.Run(0.2);
    const double second = w.Now();
    w.audio->PlayEffect("fx.wav");
    w.Run(1.0);
    auto wav = w.Finish();
    ASSERT_NEAR(second - first, 0.2, 1e-9);  // 176 whole periods of 880 Hz: the two add in phase
    // Three windows: the first sound alone, both together, the second alone. In phase, two
    // amplitudes of 0.3 add up to 0.6, which is 6 dB more. A second request that cut off the first
    // would show no rise.
    EXPECT_NEAR(wav.RmsDb(first + 0.02, second - 0.02, kRight), SineDb(0.3), 0.3);
    EXPECT_NEAR(wav.RmsDb(second + 0.02, first + 0.48, kRight), SineDb(0.6), 0.3);
    EXPECT_NEAR(wav.RmsDb(first + 0.52, second + 0.48, kRight), SineDb(0.3), 0.3);
    EXPECT_NEAR(wav.OffsetAfter(second + 0.1), second + 0.5, 0.011);
}

// The fade takes 2 s in all. The second half belongs to the new music even when there is nothing
// to fade out, but then it starts straight away.
TEST(AudioSystemTest, NewMusicFadesTheOldOutAndItselfInOverHalfTheFadeTimeEach) {
    AudioSystemWorld w;
    w.Preload({"bgm1.wav", "bgm2.wav"});
    w.audio->PlayBGM("bgm1.wav");
    const double start = w.Now();
    w.Run(2.0);
    const double change = w.Now();
    w.audio->PlayBGM("bgm2.wav");
    w.Run(3.0);
    auto wav = w.Finish();
    // First play: nothing to fade out, fades in over 1 s.
    EXPECT_NEAR(wav.OnsetAfter(start - 0.05, -80), start, 0.02);
    EXPECT_LT(wav.RmsDb(start, start + 0.1, kLeft), wav.RmsDb(start + 1.1, start + 1.5, kLeft) - 6);
    EXPECT_NEAR(wav.RmsDb(change - 0.5, change, kLeft), SineDb(0.5), 0.3);
    // The old music goes over 1 s, then the new one (another frequency) comes over 1 s.
    EXPECT_NEAR(Hz(wav, change + 0.1, change + 0.6, kLeft), 300.0, 5.0);
    EXPECT_LT(wav.RmsDb(change + 0.8, change + 0.95, kLeft), SineDb(0.5) - 20);
    EXPECT_NEAR(Hz(wav, change + 1.3, change + 1.9, kLeft), 600.0, 5.0);
    EXPECT_LT(wav.RmsDb(change + 1.02, change + 1.12, kLeft), SineDb(0.5) - 6);
    EXPECT_NEAR(wav.RmsDb(change + 2.1, change + 2.9, kLeft), SineDb(0.5), 0.3);
}

// In both modes the source must have stopped in the end, not merely be turned down. silentAfter is
// the number of seconds from the request until nothing may be heard.
TEST(AudioSystemTest, PausingTheMusicFadesOverASecondOrStopsAtOnce) {
    struct Case {
        const char* row;
        bool ignoreFade;
        double silentAfter;
    } cases[] = {{"with fade", false, 1.0}, {"at once", true, 0.0}};
    for (const Case& c : cases) {
        AudioSystemWorld w;
        w.Preload({"bgm1.wav"});
        w.audio->PlayBGM("bgm1.wav");
        w.Run(1.5);
        const double pause = w.Now();
        w.audio->PauseBGM(c.ignoreFade);
        w.Run(1.5);
        EXPECT_FALSE(w.audio->GetTrackAudioSouce("BGM")->isPlaying()) << c.row;
        auto wav = w.Finish();
        EXPECT_NEAR(wav.RmsDb(pause - 0.3, pause, kLeft), SineDb(0.5), 0.3) << c.row;
        EXPECT_LT(wav.RmsDb(pause + c.silentAfter + 0.01, pause + 1.5, kLeft), -150.0) << c.row;
        if (!c.ignoreFade) {
            // A fade that cut off early would still be silent after 1 s, so two more checks
            // follow: the level is less than 6 dB down shortly after the start, and something
            // above -60 dB is left at 0.8 s.
            EXPECT_GT(wav.RmsDb(pause + 0.1, pause + 0.3, kLeft), SineDb(0.5) - 6)
                << c.row << ": still fading";
            EXPECT_GT(wav.OffsetAfter(pause, -60), pause + 0.8) << c.row;
        } else {
            EXPECT_NEAR(wav.OffsetAfter(pause - 0.01, -60), pause, 0.006) << c.row;
        }
    }
}

TEST(AudioSystemTest, ContinuingTheMusicFadesItBackIn) {
    AudioSystemWorld w;
    w.Preload({"bgm1.wav"});
    w.audio->PlayBGM("bgm1.wav");
    w.Run(1.5);
    w.audio->PauseBGM(false);
    w.Run(1.5);
    const double again = w.Now();
    // The source is already silent, so the fade-in has to start at once. If the fade-out half ran
    // first, the onset would come a second late.
    w.audio->ContinueBGM();
    w.Run(1.5);
    EXPECT_TRUE(w.audio->GetTrackAudioSouce("BGM")->isPlaying());
    auto wav = w.Finish();
    EXPECT_NEAR(wav.OnsetAfter(again - 0.05, -80), again, 0.02) << "no fade-out of a silent source first";
    EXPECT_NEAR(wav.RmsDb(again + 1.1, again + 1.5, kLeft), SineDb(0.5), 0.3);
}

TEST(AudioSystemTest, CustomSoundsPlayOncePerPathAndReturnToThePool) {
    AudioSystemWorld w;
    w.Preload({"fx.wav"});
    // The second request for a path that is already playing is refused with a warning and changes
    // nothing. The dictionary uses the full path with its folder as key, not the name passed in.
    w.audio->PlayEffectCustom("fx.wav");
    w.audio->PlayEffectCustom("fx.wav");
    const double first = w.Now();
    EXPECT_EQ(w.log.Of(LogType::Warning), (std::vector<std::string>{"重复播放：Sounds/fx.wav"}));
    const auto& effect = *w.audio->trackDatas().at("Effect");
    ASSERT_EQ(effect.customSourceDic.size(), 1u);
    // The address is kept so that it can be recognised later, when the same source comes back out
    // of the pool.
    platform::AudioSource* source = effect.customSourceDic.begin()->second.Get();
    EXPECT_EQ(source->transform().parent(), &effect.source->transform());
    // 0.6 s is past the end of the 0.5 s clip, so the source must have gone from the dictionary to
    // the queue by itself.
    w.Run(0.6);
    EXPECT_TRUE(effect.customSourceDic.empty()) << "released at its end";
    ASSERT_EQ(effect.disableSourceQue.size(), 1u);
    const double second = w.Now();
    w.audio->PlayEffectCustom("fx.wav");
    EXPECT_EQ(effect.customSourceDic.at("Sounds/fx.wav").Get(), source) << "the pooled source again";
    EXPECT_TRUE(effect.disableSourceQue.empty());
    // Stopping after 0.3 s leaves 0.2 s of the clip unplayed, so the measured end shows that the
    // stop took effect and not the natural end.
    w.Run(0.3);
    w.audio->StopEffectCustom("fx.wav");
    const double stop = w.Now();
    w.audio->StopEffectCustom("never-played.wav");  // ignored silently
    w.Run(0.3);
    auto wav = w.Finish();
    EXPECT_NEAR(wav.RmsDb(first + 0.02, first + 0.48, kRight), SineDb(0.3), 0.3) << "one sound, not two";
    EXPECT_NEAR(wav.OnsetAfter(first + 0.52), second, 0.006);
    EXPECT_NEAR(wav.OffsetAfter(second + 0.1), stop, 0.006);
    // Still only the warning about the repeated request: stopping a path that is not playing added
    // none.
    EXPECT_EQ(w.log.Of(LogType::Warning).size(), 1u);
}

TEST(AudioSystemTest, ALoopingCustomSoundGoesOnUntilStopped) {
    AudioSystemWorld w;
    w.Preload({"fx.wav"});
    w.audio->PlayEffectCustom("fx.wav", true);
    // 1.3 s is more than two rounds of the 0.5 s clip, so a sound that did not loop would have
    // been released by now.
    w.Run(1.3);
    EXPECT_EQ(w.audio->trackDatas().at("Effect")->customSourceDic.size(), 1u);
    const double stop = w.Now();
    w.audio->StopEffectCustom("fx.wav");
    w.Run(0.2);
    auto wav = w.Finish();
    // The clip holds 440 whole periods, so its end joins its start without a jump and the level
    // stays even across rounds.
    EXPECT_NEAR(wav.RmsDb(0.05, stop - 0.02, kRight), SineDb(0.3), 0.3);
    EXPECT_NEAR(wav.OffsetAfter(0.1), stop, 0.006);
}

// Stopping cannot cancel the load: the clip still arrives and is cached. The source went back to
// the pool in the meantime, so the clip is reported as out of date and must not start on it.
TEST(AudioSystemTest, ACustomSoundStoppedBeforeItsClipLoadedNeverPlays) {
    AudioSystemWorld w;
    w.audio->PlayEffectCustom("fx2.wav");
    w.audio->StopEffectCustom("fx2.wav");
    ASSERT_TRUE(w.RunUntil([&] { return w.audio->saveClipDic().count("Sounds/fx2.wav") == 1; }));
    w.Run(0.6);
    EXPECT_EQ(w.log.Of(LogType::Warning), (std::vector<std::string>{"音频过时：Sounds/fx2.wav"}));
    EXPECT_EQ(w.audio->trackDatas().at("Effect")->disableSourceQue.size(), 1u);
    auto wav = w.Finish();
    EXPECT_LT(wav.RmsDb(0, wav.seconds()), -150.0);
}

TEST(AudioSystemTest, ACustomSoundLoadedLaterIsReleasedAfterItPlayedThrough) {
    AudioSystemWorld w;
    w.audio->PlayEffectCustom("fx.wav");
    // The clip is not preloaded, so its length has to be counted from when it starts to sound.
    // Counting from the request would release the source too early by the loading time.
    ASSERT_TRUE(w.RunUntil([&] { return w.audio->trackDatas().at("Effect")->customSourceDic.empty(); }))
        << "not released";
    auto wav = w.Finish();
    const double onset = wav.OnsetAfter(0.0);
    ASSERT_GE(onset, 0.0);
    EXPECT_NEAR(wav.OffsetAfter(onset + 0.1), onset + 0.5, 0.006);
    // The run stops as soon as the source is released, so the length of the file also tells when
    // that happened.
    EXPECT_GE(wav.seconds(), onset + 0.49) << "released only once the clip was over";
}

// Clearing drops the mixer, the tracks and their parent object, but not the cached clips. The next
// play request initialises the service again without being told to, and that is what empties the
// cache.
TEST(AudioSystemTest, ClearForgetsEverythingAndTheNextOperationStartsOver) {
    AudioSystemWorld w;
    w.Preload({"fx.wav"});
    w.audio->Clear();
    EXPECT_FALSE(w.audio->audioMixer());
    EXPECT_TRUE(w.audio->trackDatas().empty());
    EXPECT_FALSE(w.audio->audioParentTrn());
    EXPECT_EQ(w.audio->saveClipDic().size(), 1u) << "the cache stays until the next initialisation";
    w.Run(0.1);
    w.audio->PlayEffect("fx.wav");
    ASSERT_TRUE(w.audio->audioMixer());
    EXPECT_EQ(w.audio->trackDatas().size(), 4u);
    EXPECT_EQ(w.audio->audioParentTrn()->sceneObject().name(), "AudioSystem");
    EXPECT_TRUE(w.audio->saveClipDic().empty() || w.audio->saveClipDic().size() == 1u);
    // The clip has to be loaded a second time before it can be heard, so the wait comes before the
    // run that plays it.
    ASSERT_TRUE(w.RunUntil([&] { return w.audio->saveClipDic().size() == 1; }));
    w.Run(0.6);
    auto wav = w.Finish();
    EXPECT_GT(wav.OnsetAfter(0.1), 0.1) << "heard after the restart";
    EXPECT_TRUE(w.log.Of(LogType::Error).empty());
}

// Three kinds of bad input: data that cannot be decoded, a name that is not in the catalog, and a
// clip of no length. The first two are logged as errors, the last is played and ends at once.
TEST(AudioSystemTest, BadClipsAreLoggedAndNothingBreaks) {
    AudioSystemWorld w;
    w.audio->PlayEffect("bad.mp3");
    w.audio->PlayEffect("missing.wav");
    w.audio->PlayEffectCustom("bad.mp3");
    w.audio->PlayVoice("empty.wav");
    w.Run(0.5);
    const auto errors = w.log.Of(LogType::Error);
    auto count = [&](const std::string& line) { return std::count(errors.begin(), errors.end(), line); };
    // Two, because the plain and the custom request each report the same clip.
    EXPECT_EQ(count("音频加载失败：Sounds/bad.mp3"), 2);
    EXPECT_EQ(count("音频加载失败：Sounds/missing.wav"), 1);
    EXPECT_EQ(w.audio->trackDatas().at("Effect")->disableSourceQue.size(), 1u)
        << "the custom source went back";
    EXPECT_TRUE(w.audio->trackDatas().at("Effect")->customSourceDic.empty());
    EXPECT_FALSE(w.audio->GetTrackAudioSouce("Voice")->isPlaying()) << "an empty clip ends at once";
    // The empty voice clip still lowers the other tracks, for 0 s plus 0.1 s, and the restore has
    // to follow as for any other clip.
    w.Run(0.2);
    EXPECT_EQ(w.Level("BGM"), 0.0f) << "restored after the empty voice clip";
    auto wav = w.Finish();
    EXPECT_LT(wav.RmsDb(0, wav.seconds()), -150.0);
}

TEST(AudioSystemTest, AMixerWithoutAGroupOrNoMixerIsReported) {
    {
        // Without the Voice group the rest of the service still works, and each use of the missing
        // track is reported. Initialising alone is expected to log the error twice.
        AudioSystemWorld w(R"({"groups": [{"name": "Master", "exposed": "Master", "groups": [
            {"name": "BGM", "exposed": "BGM"}, {"name": "Effect", "exposed": "Effect"}]}]})");
        w.audio->Initialize();
        EXPECT_EQ(w.log.Of(LogType::Error), (std::vector<std::string>{"没有音轨：Voice", "没有音轨：Voice"}));
        w.audio->PlayVoice("voice1.wav");
        EXPECT_EQ(w.log.Of(LogType::Error).back(), "没有音轨：Voice");
        EXPECT_FALSE(w.audio->GetTrackAudioSouce("Voice"));
        // A reduction that cannot be removed gives a warning, not an error.
        w.audio->RemoveTrackLower("BGM", "Effect");
        EXPECT_EQ(w.log.Of(LogType::Warning), (std::vector<std::string>{"移除失败"}));
    }
    {
        // With no mixer file, initialisation fails as a whole: one error, and no track has a
        // source afterwards.
        AudioSystemWorld w(nullptr);
        w.audio->PlayBGM("bgm1.wav");
        EXPECT_EQ(w.log.Of(LogType::Error), (std::vector<std::string>{"AudioSystem初始化失败"}));
        EXPECT_FALSE(w.audio->GetTrackAudioSouce("BGM"));
    }
    {
        // The mixer is valid JSON of the wrong shape. The parser's message comes first and names
        // the faulty key; the service's general failure follows.
        AudioSystemWorld w(R"({"groups": "none"})");
        w.audio->PlayBGM("bgm1.wav");
        EXPECT_EQ(w.log.Of(LogType::Error),
                  (std::vector<std::string>{"audio mixer AudioMixer: \"groups\" must be an array",
                                            "AudioSystem初始化失败"}));
    }
}

// Repeats the ducking measurement with an outside tool, so that a mistake in the tests' own WAV
// reader cannot hide a wrong mix.
TEST(AudioSystemTest, TheDuckedWindowMeasuresTheSameWithSox) {
    AudioSystemWorld w;
    w.Preload({"bgm1.wav", "voice1.wav"});
    w.audio->PlayBGM("bgm1.wav");
    w.Run(1.5);
    const double voiceAt = w.Now();
    w.audio->PlayVoice("voice1.wav");
    w.Run(1.5);
    w.Finish();
    // sox's own RMS of the left channel before and while the voice sounds.
    auto soxRms = [&](double from, double length) {
        char cmd[512];
        std::snprintf(cmd, sizeof cmd, "sox '%s' -n remix 1 trim %.3f %.3f stat 2>&1", w.wavPath().c_str(),
                      from, length);
        FILE* p = popen(cmd, "r");
        if (!p) return -1.0;
        char line[256];
        double rms = -1.0;
        // A space in an sscanf format matches any run of blanks, so the exact column layout of sox
        // does not matter.
        while (std::fgets(line, sizeof line, p))
            if (std::sscanf(line, "RMS     amplitude: %lf", &rms) == 1) break;
        pclose(p);
        return rms;
    };
    // Voice starts at 1.5 s, so the first window covers 1.0 to 1.4 s, just after the fade-in. The
    // second lies wholly inside the 1 s voice clip.
    const double before = soxRms(voiceAt - 0.5, 0.4);
    const double during = soxRms(voiceAt + 0.1, 0.8);
    ASSERT_GT(before, 0.0) << "sox gave no RMS amplitude (is sox installed?)";
    ASSERT_GT(during, 0.0);
    EXPECT_NEAR(before, 0.5 / std::sqrt(2.0), 0.01);
    // A ratio of about 0.56 is -5 dB: the RMS falls from about 0.354 to about 0.199.
    EXPECT_NEAR(20.0 * std::log10(during / before), -5.0, 0.2);
}

}  // namespace
