// The mix as heard: rendered under the virtual clock into a WAV file and measured.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <thread>

#include "platform/audio/audio_fixture.h"
#include "platform/core/log.h"

namespace {

using audio_test::AudioWorld;
using audio_test::Sine;
using audio_test::SineDb;
constexpr int kRate = AudioWorld::kRate;

TEST(MixerRenderTest, GroupLevelsInDecibelsScaleWhatTheirSourcesPlay) {
    struct Case {
        const char* row;
        float master;
        float effect;
        double expectDb;  // relative to the clip
    } cases[] = {
        {"full level", 0.0f, 0.0f, 0.0},
        {"group -6", 0.0f, -6.0f, -6.0},
        {"master and group add", -10.0f, -6.0f, -16.0},
        {"-80 is silence", 0.0f, -80.0f, -200.0},
    };
    // Each row gets a fresh AudioWorld, so no level or voice carries over from the row before.
    for (const Case& c : cases) {
        AudioWorld w;
        w.Mixer().SetFloat("Master", c.master);
        w.Mixer().SetFloat("Effect", c.effect);
        auto* s = w.NewSource();
        s->SetClip(w.Clip(Sine(kRate, 1, 1.0, 440, 0.5)));
        s->Play();
        // The start is noted so that the measurement can run from 0.1 to 0.9 s into the 1 s tone,
        // clear of both edges. Those 0.8 s hold 352 whole periods of 440 Hz, so the RMS matches
        // SineDb.
        const double at = w.Now();
        w.Run(1.2);
        auto wav = w.Finish();
        const double level = wav.RmsDb(at + 0.1, at + 0.9);
        // RmsDb returns -200 for pure zeros, which the silent row checks with a plain upper bound.
        // The other rows add decibels to the tone's own level: 0.5 gives about -9 dB, so -10 on
        // the master and -6 on the group should measure about -25 dB.
        if (c.expectDb < -100)
            EXPECT_LT(level, -150.0) << c.row;
        else
            EXPECT_NEAR(level, SineDb(0.5) + c.expectDb, 0.2) << c.row;
    }
}

TEST(MixerRenderTest, LevelChangesGlideWithoutClicks) {
    AudioWorld w;
    auto* s = w.NewSource();
    s->SetClip(w.Clip(Sine(kRate, 1, 2.0, 440, 0.8)));
    s->Play();
    w.Run(0.5);
    const double cut = w.Now();
    w.Mixer().SetFloat("Effect", -80.0f);
    w.Run(0.5);
    const double back = w.Now();
    w.Mixer().SetFloat("Effect", 0.0f);
    w.Run(1.2);
    auto wav = w.Finish();
    // A sine of 0.8 at 440 Hz moves at most 0.046 per sample; a hard cut would jump by up to 0.8.
    const double natural = 0.8 * 2 * 3.14159265 * 440 / kRate;
    // The window opens 10 ms before the change and closes 50 ms after it, so it covers the whole
    // glide. The 1.2 leaves room for the gain's own movement on top of the sine's slope: about
    // 0.055 per sample is allowed.
    EXPECT_LT(wav.MaxStep(cut - 0.01, cut + 0.05), natural * 1.2);
    EXPECT_LT(wav.MaxStep(back - 0.01, back + 0.05), natural * 1.2);
    EXPECT_LT(wav.RmsDb(cut + 0.05, back - 0.01), -150.0) << "silent once the glide is over";
    // The clip keeps running while its group is silent: back + 0.5 is about 1.5 s into the 2 s
    // tone, so the full level must return by itself.
    EXPECT_NEAR(wav.RmsDb(back + 0.05, back + 0.5), SineDb(0.8), 0.2);
}

TEST(MixerRenderTest, ChannelsStaySeparateAndMonoGoesToBoth) {
    AudioWorld w;
    auto* left = w.NewSource();
    // Mask 1 fills only the left channel, so whatever is heard on the right has leaked.
    left->SetClip(w.Clip(Sine(kRate, 2, 0.5, 440, 0.5, 1), kRate, 2));
    left->Play();
    // Running 0.6 s lets the 0.5 s stereo clip end before the mono clip starts, so the two
    // measurements do not mix.
    w.Run(0.6);
    const double monoAt = w.Now();
    auto* mono = w.NewSource();
    mono->SetClip(w.Clip(Sine(kRate, 1, 0.5, 440, 0.25)));
    mono->Play();
    w.Run(0.6);
    auto wav = w.Finish();
    EXPECT_NEAR(wav.RmsDb(0.1, 0.4, 0), SineDb(0.5), 0.2);
    EXPECT_LT(wav.RmsDb(0.1, 0.4, 1), -150.0);
    // Mono reaches both sides at its full level, about -15 dB for 0.25. It is not split between
    // them, which would read lower on each side.
    EXPECT_NEAR(wav.RmsDb(monoAt + 0.1, monoAt + 0.4, 0), SineDb(0.25), 0.2);
    EXPECT_NEAR(wav.RmsDb(monoAt + 0.1, monoAt + 0.4, 1), SineDb(0.25), 0.2);
}

TEST(MixerRenderTest, ClipsOfOtherRatesAndStreamedClipsLastTheirLength) {
    struct Case {
        const char* row;
        int rate;
        bool streamed;
    } cases[] = {
        {"48 kHz in memory", 48000, false},
        {"44.1 kHz in memory", 44100, false},
        {"22.05 kHz streamed", 22050, true},
        {"44.1 kHz streamed", 44100, true},
    };
    for (const Case& c : cases) {
        AudioWorld w;
        const std::string bytes = audio_test::SineWav(c.rate, 1, 1.0, 440, 0.5);
        // The last argument is the length in seconds that decides between memory and streaming: a
        // 1 s clip is streamed at 0.5 and held in memory at 10. The assertion on streamed() makes
        // sure each row tests the path it names.
        auto decoded =
            platform::ClipData::Decode({reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()},
                                       "tone", c.streamed ? 0.5 : 10.0);
        ASSERT_TRUE(decoded) << decoded.message();
        const auto& data = *decoded;
        ASSERT_EQ(data->streamed(), c.streamed) << c.row;
        platform::AudioClip clip("tone", data);
        auto* s = w.NewSource();
        s->SetClip(&clip);
        s->Play();
        const double at = w.Now();
        w.Run(0.5);
        EXPECT_TRUE(s->isPlaying()) << c.row;
        // time() counts seconds of the clip, not samples of the output, so half a second must read
        // 0.5 at every source rate.
        EXPECT_NEAR(s->time(), w.Now() - at, 1e-4) << c.row;
        w.Run(0.7);
        EXPECT_FALSE(s->isPlaying()) << c.row;
        auto wav = w.Finish();
        // The probe slides a 10 ms window in 5 ms steps, so the first loud window can begin 5 ms
        // before the tone. That step, plus a little for rounding, is the 6 ms tolerance. A clip
        // played at the wrong speed would miss the end time by far more: 44.1 kHz data taken as 48
        // kHz would end about 81 ms early.
        EXPECT_NEAR(wav.OnsetAfter(at - 0.05), at, 0.006) << c.row;
        EXPECT_NEAR(wav.OffsetAfter(at + 0.1), at + 1.0, 0.006) << c.row;
        EXPECT_NEAR(wav.RmsDb(at + 0.1, at + 0.9), SineDb(0.5), 0.2) << c.row;
    }
}

TEST(MixerRenderTest, OneShotsOverlapAndStopEndsThemAll) {
    AudioWorld w;
    auto* s = w.NewSource();
    auto* tone = w.Clip(Sine(kRate, 1, 1.0, 440, 0.25));
    // Both copies are queued before the clock moves, so they start on the same frame and stay in
    // phase.
    s->PlayOneShot(tone, 1.0f);
    s->PlayOneShot(tone, 1.0f);
    const double at = w.Now();
    w.Run(0.5);
    EXPECT_TRUE(s->isPlaying());
    const double stop = w.Now();
    s->Stop();
    // The source reports the stop at once, before the clock has advanced and the mixer has
    // rendered any further.
    EXPECT_FALSE(s->isPlaying());
    w.Run(0.5);
    auto wav = w.Finish();
    // Two copies in phase: twice the amplitude, +6 dB.
    EXPECT_NEAR(wav.RmsDb(at + 0.1, stop - 0.05), SineDb(0.5), 0.2);
    // Half of the tone was still to come, so sound past this point would mean that one of the two
    // copies survived Stop.
    EXPECT_NEAR(wav.OffsetAfter(at + 0.1), stop, 0.006);
}

TEST(MixerRenderTest, PauseHoldsThePlaceAndLoopStartsOver) {
    AudioWorld w;
    auto* s = w.NewSource();
    s->SetLoop(true);
    s->SetClip(w.Clip(Sine(kRate, 1, 0.3, 440, 0.5)));
    s->Play();
    const double at = w.Now();
    w.Run(0.7);
    EXPECT_TRUE(s->isPlaying()) << "a looping clip plays past its length";
    // After 0.7 s a 0.3 s loop has finished two cycles and stands at 0.1 s, which is what the
    // remainder gives.
    EXPECT_NEAR(s->time(), std::fmod(w.Now() - at, 0.3), 1e-4);
    const double pausedAt = w.Now();
    const float timeAtPause = s->time();
    s->Pause();
    w.Run(0.4);
    EXPECT_FALSE(s->isPlaying());
    EXPECT_FLOAT_EQ(s->time(), timeAtPause);
    const double resumed = w.Now();
    s->UnPause();
    EXPECT_TRUE(s->isPlaying());
    // Turning the loop off in mid-cycle does not cut the sound. The current cycle plays out and no
    // new one begins.
    s->SetLoop(false);
    w.Run(0.6);
    EXPECT_FALSE(s->isPlaying()) << "ends with the cycle it was in";
    auto wav = w.Finish();
    // 0.3 s of 440 Hz is 132 whole periods, so the end of the clip joins its start in phase.
    EXPECT_NEAR(wav.RmsDb(at + 0.05, pausedAt - 0.01), SineDb(0.5), 0.2) << "no gap where it starts over";
    EXPECT_LT(wav.RmsDb(pausedAt + 0.01, resumed - 0.01), -150.0);
    // With the pause at 0.1 s into the cycle, 0.2 s remain, so the sound ends 0.2 s after the
    // resume. Had the pause lost its place, the end would move.
    const double end = resumed + (0.3 - timeAtPause);
    EXPECT_NEAR(wav.OffsetAfter(resumed + 0.01), end, 0.006);
}

TEST(MixerRenderTest, AClipOfNoSamplesPlaysAsSilenceAndEnds) {
    AudioWorld w;
    auto* s = w.NewSource();
    s->SetClip(w.Clip({}));
    s->Play();
    // A clip without samples is over as soon as it is played; isPlaying() does not wait for the
    // clock to move.
    EXPECT_FALSE(s->isPlaying());
    w.Run(0.2);
    EXPECT_FALSE(s->isPlaying());
    EXPECT_EQ(s->time(), 0.0f);
    auto wav = w.Finish();
    EXPECT_LT(wav.RmsDb(0, wav.seconds()), -150.0);
    // Silence is still written: the file covers the time that was run, even though no voice made a
    // sound.
    EXPECT_NEAR(wav.seconds(), 0.2, 0.03);
}

TEST(MixerRenderTest, TheSameRunWritesTheSameFile) {
    std::vector<std::string> files;
    for (int i = 0; i < 2; ++i) {
        AudioWorld w(1.0 / 60.0);
        auto* a = w.NewSource("Master/BGM");
        a->SetClip(w.Clip(Sine(44100, 2, 0.8, 330, 0.4), 44100, 2));
        a->Play();
        w.Run(0.3);
        w.Mixer().SetFloat("BGM", -9.0f);
        auto* b = w.NewSource();
        b->PlayOneShot(w.Clip(Sine(kRate, 1, 0.2, 880, 0.3)), 0.7f);
        w.Run(0.8);
        // Finish comes before the file is opened, so that the bytes compared are those of a
        // completed file.
        w.Finish();
        std::ifstream in(w.wavPath, std::ios::binary);
        files.emplace_back(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    // The size is checked first because two empty or nearly empty files would also compare equal.
    ASSERT_GT(files[0].size(), 44u + 48000u);
    // Comparing inside EXPECT_TRUE keeps a failure from printing both files byte by byte.
    EXPECT_TRUE(files[0] == files[1]);
}

TEST(AudioEngineTest, AWavPathThatCannotBeWrittenIsAnError) {
    platform::AudioEngineOptions o;
    o.output = platform::AudioOutput::WavFile;
    // The parent folder does not exist, so the file cannot be created and Create has to report it,
    // path included.
    o.wavPath = "/nonexistent-folder/sub/out.wav";
    auto engine = platform::AudioEngine::Create(o);
    EXPECT_FALSE(engine);
    EXPECT_NE(engine.message().find("cannot write the audio file /nonexistent-folder/sub/out.wav"),
              std::string::npos)
        << engine.message();
}

TEST(AudioEngineTest, ADeviceThatDoesNotOpenFallsBackToNoOutputWithOneWarning) {
    std::vector<std::string> warnings;
    auto hook = platform::Log::AddHook([&](std::string_view m, std::string_view, platform::LogType t) {
        if (t == platform::LogType::Warning) warnings.emplace_back(m);
    });
    ::setenv("SDL_AUDIODRIVER", "no-such-driver", 1);
    platform::AudioEngineOptions o;
    o.output = platform::AudioOutput::Device;
    auto created = platform::AudioEngine::Create(o);
    ::unsetenv("SDL_AUDIODRIVER");
    // The hook captures warnings by reference, so it is removed before any ASSERT can leave the
    // test and destroy the vector.
    platform::Log::RemoveHook(hook);
    ASSERT_TRUE(created) << created.message();
    auto& engine = *created;
    EXPECT_EQ(engine->output(), platform::AudioOutput::None);
    ASSERT_EQ(warnings.size(), 1u);
    // rfind with position 0 matches only at the start, so this is a prefix check; the reason in
    // the brackets may vary.
    EXPECT_EQ(warnings[0].rfind("audio: no audio device opened (", 0), 0u) << warnings[0];
    // With no device to pull the mix, AdvanceTo sets how far it goes: 0.1 s at 48 kHz is 4800
    // frames.
    engine->AdvanceTo(0.1);
    EXPECT_TRUE(engine->WaitIdle(10.0)) << "the fallback still mixes";
    EXPECT_EQ(engine->renderedFrames(), 4800);
}

TEST(AudioEngineTest, TheDevicePullsTheMixAtItsOwnPace) {
    ::setenv("SDL_AUDIODRIVER", "dummy", 1);
    platform::AudioEngineOptions o;
    o.output = platform::AudioOutput::Device;
    auto created = platform::AudioEngine::Create(o);
    ::unsetenv("SDL_AUDIODRIVER");
    ASSERT_TRUE(created) << created.message();
    auto& engine = *created;
    ASSERT_EQ(engine->output(), platform::AudioOutput::Device);
    platform::MixCommand add;
    add.op = platform::MixOp::AddSource;
    add.id = engine->NewSourceId();
    engine->Push(add);
    // AdvanceTo is not called in this test, so only the device's own pulling can take the command
    // from the queue.
    EXPECT_TRUE(engine->WaitIdle(10.0)) << "the device thread took the command";
    // The dummy device runs in real time, so the test polls up to a deadline and goes on as soon
    // as the first frames are counted.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (engine->renderedFrames() == 0 && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    EXPECT_GT(engine->renderedFrames(), 0) << "no callback within 10 s";
}

}  // namespace
