/*
 * Builds a complete audio stack around one virtual-clock world per test, so that a test can act on
 * the service and afterwards measure what was heard. Construction writes the clips and the mixer
 * to a temporary app folder, brings up content and engine, and creates the resource and audio
 * services last. A test then usually preloads clips, notes the time, plays something, lets the
 * world run, and finally closes the mix and reads it back. Closing ends the recording, so
 * everything to be heard must happen before it. The current content system and engine are
 * process-wide, so worlds must live one after another.
 */
#pragma once
// The audio service on real content: clips in a bundle of a built-in catalog, the mixer among the built-in
// resources, the resource system loading them, and the mix written to a WAV file under the virtual clock.
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>

#include "audio/audio_module.h"
#include "audio/audio_system.h"
#include "content/content_fixture.h"
#include "content/resource_system.h"
#include "platform/audio/audio_engine.h"
#include "platform/audio/wav_probe.h"
#include "platform/content/content_system.h"
#include "platform/core/world.h"
#include "platform/core/world_state.h"
#include "platform/http/http_client.h"
#include "platform/tween/tween_manager.h"
#include "support/log_capture.h"

namespace audio_system_test {

using audio_test::Sine;
using audio_test::SineDb;
using testsupport::LogCapture;
namespace fs = std::filesystem;

// The engine's time is divided by this to get seconds, so it has to equal the rate at which the
// engine mixes.
inline constexpr int kRate = 48000;
// BGM sounds on the left channel only, Voice on the right, so each can be measured while both play.
inline constexpr int kLeft = 0;
inline constexpr int kRight = 1;

// The exposed names are the parameters that Level reads. Master counts as a track too, which makes
// four in all.
inline constexpr const char* kStandardMixer =
    R"({"groups": [{"name": "Master", "exposed": "Master", "groups": [
    {"name": "BGM", "exposed": "BGM"}, {"name": "Effect", "exposed": "Effect"}, {"name": "Voice", "exposed": "Voice"}]}]})";

// Test clips by name (under "Sounds/"), made once per test program.
inline const std::map<std::string, std::string>& StandardClips() {
    // mask chooses the channels by bit: 1 is left, 2 is right, 3 is both. The samples are stored
    // as 16-bit PCM.
    auto wav = [](double seconds, double hz, double amp, int mask) {
        return audio_test::Encode(Sine(kRate, 2, seconds, hz, amp, mask), kRate, 2,
                                  SF_FORMAT_WAV | SF_FORMAT_PCM_16);
    };
    // Two entries are broken on purpose: empty.wav is a proper file of zero length, and bad.mp3
    // has the start of a tag but no audio behind it. The real MP3 clips are mono at 44100 Hz,
    // unlike the stereo WAV clips at kRate.
    static const std::map<std::string, std::string> clips{
        {"bgm1.wav", wav(8.0, 300.0, 0.5, 1)},
        {"bgm2.wav", wav(8.0, 600.0, 0.5, 1)},
        {"voice1.wav", wav(1.0, 1000.0, 0.3, 2)},
        {"voice2.wav", wav(0.5, 1000.0, 0.3, 2)},
        {"fx.wav", wav(0.5, 880.0, 0.3, 2)},
        {"fx2.wav", wav(0.5, 880.0, 0.3, 2)},
        {"empty.wav", wav(0.0, 440.0, 0.3, 3)},
        {"bad.mp3", "ID3\x03garbage that is not an mpeg stream at all"},
        {"200-UIClick.mp3", audio_test::Encode(Sine(44100, 1, 0.3, 1200.0, 0.4), 44100, 1,
                                               SF_FORMAT_MPEG | SF_FORMAT_MPEG_LAYER_III)},
        {"201-UIClickFail.mp3", audio_test::Encode(Sine(44100, 1, 0.3, 400.0, 0.4), 44100, 1,
                                                   SF_FORMAT_MPEG | SF_FORMAT_MPEG_LAYER_III)},
        {"418-FacilityClick.MP3", audio_test::Encode(Sine(44100, 1, 0.3, 700.0, 0.4), 44100, 1,
                                                     SF_FORMAT_MPEG | SF_FORMAT_MPEG_LAYER_III)},
    };
    return clips;
}

class AudioSystemWorld {
public:
    // A null mixerJson writes no mixer file at all, which is how a test gets a service that cannot
    // initialise.
    explicit AudioSystemWorld(const char* mixerJson = kStandardMixer) {
        RegisterAudioModule();
        using namespace content_shell_test;
        world.SetClock(platform::ClockMode::Virtual);
        // One frame is 10 ms, or 480 samples at kRate, so whatever the service does per frame is
        // exact only to about that much.
        world.SetVirtualStep(0.01);
        if (mixerJson) WriteFile(tmp / "app/Resources/AudioMixer.json", mixerJson);
        Bundle sounds{"sounds.zip", {}};
        for (auto& [name, bytes] : StandardClips())
            sounds.assets.push_back({"Sounds/" + name, bytes, "Assets/Contents/Sounds/" + name,
                                     platform::ResourceType::AudioClip});
        // WriteBundles runs first, as an argument, and its result is what the catalog is written
        // from.
        WriteCatalog(tmp / "app/Content/catalog.json", WriteBundles(tmp / "app/Content", "1.0.0", {sounds}));
        content = std::make_unique<platform::ContentSystem>(
            http, platform::ContentSystemOptions{tmp / "app", tmp / "data"});
        platform::ContentSystem::SetCurrent(content.get());
        http.AttachTo(world);
        content->AttachTo(world);
        content->Initialize();

        platform::AudioEngineOptions o;
        o.output = platform::AudioOutput::WavFile;
        o.wavPath = (tmp / "mix.wav").string();
        auto created = platform::AudioEngine::Create(o);
        // A constructor cannot use ASSERT, which returns from the function, so a failure is thrown
        // and ends the test.
        if (!created) throw std::runtime_error(created.message());
        engine = std::move(*created);
        platform::AudioEngine::SetCurrent(engine.get());
        engine->AttachTo(world);
        ResourceSystem::CreateInstance();
        audio = AudioSystem::CreateInstance();
    }
    // The world shuts down while engine and content still exist. Each current pointer is cleared
    // before its object is destroyed, and only if it still points to ours.
    ~AudioSystemWorld() {
        world.Shutdown();
        if (platform::AudioEngine::Current() == engine.get()) platform::AudioEngine::SetCurrent(nullptr);
        engine.reset();
        if (platform::ContentSystem::Current() == content.get()) platform::ContentSystem::SetCurrent(nullptr);
        content.reset();
        platform::HttpClient::Shared().CancelAll();
    }

    // Seconds at which what is asked now is heard.
    double Now() const { return static_cast<double>(engine->now()) / kRate; }
    void Run(double seconds) { world.RunSeconds(seconds); }
    // The default limit of 500 frames is 5 s of virtual time.
    bool RunUntil(const std::function<bool()>& done, int frames = 500) {
        return world.RunUntil(done, frames);
    }
    // Initialises the service (which empties the cache) and loads the clips into the cache.
    void Preload(std::initializer_list<const char*> names) {
        audio->Initialize();
        for (const char* n : names) audio->PreloadAudio(n);
        ASSERT_TRUE(RunUntil([&] {
            for (const char* n : names)
                if (!audio->saveClipDic().count(std::string("Sounds/") + n)) return false;
            return true;
        })) << "clips not loaded within 500 frames";
    }
    // 999 stands for a parameter the mixer does not expose; it lies far outside the levels used
    // here, so comparisons fail visibly.
    float Level(const std::string& track) const {
        return audio->audioMixer()->GetFloat(track).value_or(999.0f);
    }
    // The engine is first brought up to the world's time, so that the file covers the last frames
    // as well. It is then closed, which completes the file before it is read.
    audio_test::Wav Finish() {
        engine->AdvanceTo(world.state().time.unscaledTime);
        engine->Close();
        return audio_test::ReadWav(tmp / "mix.wav");
    }
    fs::path wavPath() const { return tmp / "mix.wav"; }

    // Members are destroyed in reverse order, so the log and the temporary folder outlive
    // everything that may still write to them.
    LogCapture log;
    content_shell_test::TempDir tmp;
    platform::World world;
    platform::HttpClient http;
    std::unique_ptr<platform::ContentSystem> content;
    std::unique_ptr<platform::AudioEngine> engine;
    // Not owned: it points to the service's single instance.
    AudioSystem* audio = nullptr;
};

// Frequency of a channel over a window, from its zero crossings.
inline double Hz(const audio_test::Wav& w, double t0, double t1, int channel) {
    const auto a = static_cast<std::int64_t>(t0 * w.rate), b = static_cast<std::int64_t>(t1 * w.rate);
    int crossings = 0;
    for (std::int64_t i = a + 1; i < b && i < w.frames(); ++i) {
        const float p = w.samples[(i - 1) * w.channels + channel], q = w.samples[i * w.channels + channel];
        if ((p < 0.0f) != (q < 0.0f)) ++crossings;
    }
    return crossings / 2.0 / (t1 - t0);
}

}  // namespace audio_system_test
