/*
 * Runs a world on virtual time whose audio engine mixes into a WAV file, so that a test can play
 * sounds and then measure the samples. The constructor makes the engine the current one and
 * attaches it to the world; sources and clips are made after that. Run moves the virtual clock on,
 * and Finish brings the engine up to that clock, closes it and reads the file, so it comes last.
 * The mixer is parsed on first use and shared by all sources.
 */
#pragma once
// A world under the virtual clock with an audio engine writing a WAV file in a temporary folder, the
// standard mixer and helpers to make sources and clips.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

#include "platform/audio/audio_clip.h"
#include "platform/audio/audio_engine.h"
#include "platform/audio/audio_mixer.h"
#include "platform/audio/audio_source.h"
#include "platform/audio/wav_probe.h"
#include "platform/core/scene_object.h"
#include "platform/core/world.h"
#include "platform/core/world_state.h"
#include "support/temp_dir.h"

namespace audio_test {

inline constexpr const char* kMixerJson = R"({"groups": [{"name": "Master", "exposed": "Master", "groups": [
    {"name": "BGM", "exposed": "BGM"}, {"name": "Effect", "exposed": "Effect"}, {"name": "Voice", "exposed": "Voice"}]}]})";

using TempFolder = testsupport::TempDir;

class AudioWorld {
public:
    static constexpr int kRate = 48000;

    // The default step of 0.02 s is 960 frames at kRate. Failures throw, because the fatal gtest
    // assertions cannot be used in a constructor.
    explicit AudioWorld(double step = 0.02, const std::string& file = "mix.wav")
        : wavPath(tmp.path() / file) {
        world.SetClock(platform::ClockMode::Virtual);
        world.SetVirtualStep(step);
        platform::AudioEngineOptions o;
        o.output = platform::AudioOutput::WavFile;
        o.wavPath = wavPath.string();
        o.sampleRate = kRate;
        auto created = platform::AudioEngine::Create(o);
        if (!created) throw std::runtime_error(created.message());
        engine = std::move(*created);
        platform::AudioEngine::SetCurrent(engine.get());
        engine->AttachTo(world);
    }
    ~AudioWorld() {
        // The world shuts down while the engine and the mixer still exist, as its sources may
        // refer to both. The current engine is cleared only if it is still this one, so an engine
        // set by someone else in the meantime stays.
        world.Shutdown();
        mixer.reset();
        if (platform::AudioEngine::Current() == engine.get()) platform::AudioEngine::SetCurrent(nullptr);
    }

    platform::AudioMixer& Mixer() {
        if (!mixer) {
            auto parsed = platform::AudioMixer::Parse(kMixerJson, "AudioMixer");
            if (!parsed) throw std::runtime_error(parsed.message());
            mixer = std::move(*parsed);
        }
        return *mixer;
    }
    platform::AudioMixerGroup* Group(const std::string& path) {
        // Paths start at the root group, as in "Master/Effect". A path may match several groups,
        // with the named one first; no match gives null.
        auto g = Mixer().FindMatchingGroups(path);
        return g.empty() ? nullptr : g.front();
    }
    platform::AudioSource* NewSource(const std::string& groupPath = "Master/Effect") {
        auto* obj = platform::SceneObject::CreateObject("source");
        auto* s = obj->AddComponent<platform::AudioSource>();
        // Switched off before the first frame, so a source sounds only when the test plays it.
        s->SetPlayOnAwake(false);
        s->SetOutputAudioMixerGroup(Group(groupPath));
        return s;
    }
    platform::AudioClip* Clip(std::vector<float> samples, int rate = kRate, int channels = 1) {
        // Each clip is held by its own pointer, so addresses handed out earlier stay valid when
        // the vector grows.
        clips.push_back(std::make_unique<platform::AudioClip>("clip", channels, rate, std::move(samples)));
        return clips.back().get();
    }
    // Seconds at which a command pushed now is heard.
    double Now() const { return static_cast<double>(engine->now()) / kRate; }
    void Run(double seconds) { world.RunSeconds(seconds); }
    // Ends the output and reads it back.
    Wav Finish() {
        // The engine is brought up to the world's clock first, so the file covers all the time
        // that was run, and it must be closed before the file is read.
        engine->AdvanceTo(world.state().time.unscaledTime);
        engine->Close();
        return ReadWav(wavPath);
    }

    // Declared first because wavPath is built from it, and therefore destroyed last, after the
    // engine that writes into the folder.
    TempFolder tmp;
    std::filesystem::path wavPath;
    platform::World world;
    std::unique_ptr<platform::AudioEngine> engine;
    std::unique_ptr<platform::AudioMixer> mixer;
    std::vector<std::unique_ptr<platform::AudioClip>> clips;
};

}  // namespace audio_test
