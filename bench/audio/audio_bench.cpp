// The mixer's costs: mixing 64 voices against the duration of the audio they make (one core), a cached
// PlayEffect on the main thread against pushing one command, and decoding a clip against libsndfile
// reading the same bytes alone.
#include <benchmark/benchmark.h>
#include <sndfile.h>

#include <chrono>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <numbers>
#include <random>

#include "audio/audio_system.h"
#include "content/resource_system.h"
#include "platform/audio/audio_clip.h"
#include "platform/audio/audio_engine.h"
#include "platform/audio/mixer_core.h"
#include "platform/audio/sndfile_memory.h"
#include "platform/content/bundle_writer.h"
#include "platform/content/content_catalog.h"
#include "platform/content/content_hash.h"
#include "platform/content/content_system.h"
#include "platform/core/log.h"
#include "platform/core/world.h"
#include "platform/http/http_client.h"

namespace {

namespace fs = std::filesystem;

// Output rate of the mixer. Clips made at this rate need no conversion, while those at 44,100 Hz
// do, which is why SetUpMix plays both.
constexpr int kRate = 48000;
constexpr int kVoices = 64;
// 4,800 frames, or 9,600 floats in stereo. AudioDuration reports the length of the same number of
// frames, so the mixing time and its baseline stay comparable if this changes.
constexpr int kMixFrames = kRate / 10;  // 0.1 s of audio per iteration

// Interleaved sine with the same value in each channel of a frame. The frame count is truncated
// before it is multiplied by the channels, so the vector holds whole frames: 0.001 s at 48,000 Hz
// mono gives 48 floats, 2 s at 44,100 Hz stereo gives 176,400.
std::vector<float> Tone(int rate, int channels, double seconds, double hz) {
    std::vector<float> out(static_cast<std::size_t>(seconds * rate) * channels);
    for (std::size_t i = 0; i < out.size() / channels; ++i)
        for (int c = 0; c < channels; ++c)
            out[i * channels + c] = static_cast<float>(0.1 * std::sin(2 * std::numbers::pi * hz * i / rate));
    return out;
}

// Encodes through a temporary file and returns the file's bytes. The file name varies with the
// format alone, so two calls with the same format must not overlap.
std::string Encode(const std::vector<float>& samples, int rate, int channels, int format) {
    const fs::path tmp = fs::temp_directory_path() / ("gs_audio_bench_" + std::to_string(format));
    SF_INFO info{};
    info.samplerate = rate;
    info.channels = channels;
    info.format = format;
    SNDFILE* f = sf_open(tmp.c_str(), SFM_WRITE, &info);
    // sf_writef_float counts frames, not single samples, hence the division by the channels.
    sf_writef_float(f, samples.data(), static_cast<sf_count_t>(samples.size() / channels));
    // Closing completes the header and flushes the data, so it has to come before the file is read
    // back.
    sf_close(f);
    std::ifstream in(tmp, std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), {});
    fs::remove(tmp);
    return bytes;
}

// 64 looping stereo voices, half of them clips at 44.1 kHz; streamed: those half decode and convert live.
void SetUpMix(platform::MixerCore& core, bool streamed, std::vector<std::string>& keep) {
    // Group 0 goes in before the sources, because each of them is routed to it by its id.
    platform::MixCommand group;
    group.op = platform::MixOp::AddGroup;
    group.id = 0;
    group.arg = -1;
    core.Apply(group);
    auto at48 = platform::ClipData::FromSamples(2, 48000, Tone(48000, 2, 2.0, 440));
    auto at44 = platform::ClipData::FromSamples(2, 44100, Tone(44100, 2, 2.0, 550));
    // The encoded bytes are stored in the caller's vector, because the span given to Decode does
    // not own them and the clip is still played after this function returns.
    if (streamed) {
        keep.push_back(Encode(Tone(44100, 2, 2.0, 550), 44100, 2, SF_FORMAT_WAV | SF_FORMAT_PCM_16));
        auto decoded = platform::ClipData::Decode(
            {reinterpret_cast<const std::uint8_t*>(keep.back().data()), keep.back().size()}, "s", 0.5);
        if (decoded) at44 = std::move(*decoded);
    }
    // Each source is added before its group, loop and volume are set, and Play comes last, so a
    // voice starts with its settings in place. The id is set once and holds for all five commands.
    for (std::uint32_t id = 1; id <= kVoices; ++id) {
        platform::MixCommand c;
        c.id = id;
        c.op = platform::MixOp::AddSource;
        core.Apply(c);
        c.op = platform::MixOp::SetSourceGroup;
        c.arg = 0;
        core.Apply(c);
        c.op = platform::MixOp::SetSourceLoop;
        c.arg = 1;
        core.Apply(c);
        c.op = platform::MixOp::SetSourceVolume;
        c.value = 0.5f;
        core.Apply(c);
        c.op = platform::MixOp::Play;
        // Odd ids play the 44.1 kHz clip and even ids the 48 kHz one, 32 voices each.
        c.clip = id % 2 ? at44 : at48;
        core.Apply(c);
    }
}

// Times each iteration itself and hands the result to the library, so setup and the first render
// stay out of the figures. The measured span covers clearing the buffer and one Render of 0.1 s.
void Mix(benchmark::State& state, bool streamed) {
    platform::MixerCore core(kRate);
    std::vector<std::string> keep;
    SetUpMix(core, streamed, keep);
    std::vector<float> out(static_cast<std::size_t>(kMixFrames) * 2);
    core.Render(out.data(), kMixFrames);  // conversions made on first use
    // Checked after the first render: with fewer than 64 voices sounding, the loop would time a
    // cheaper mix than the benchmark's name promises.
    if (core.voiceCount() != kVoices) state.SkipWithError("voices missing");
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        std::memset(out.data(), 0, out.size() * sizeof(float));
        core.Render(out.data(), kMixFrames);
        benchmark::DoNotOptimize(out.data());
        state.SetIterationTime(
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    }
    // Items are frames, so the rate divided by 48,000 tells how many times faster than playback
    // the mixer runs: 1 ms per iteration is 4.8 million frames per second, or 100 times.
    state.SetItemsProcessed(state.iterations() * kMixFrames);
}

// The duration of the audio one mixing iteration makes.
void AudioDuration(benchmark::State& state) {
    // Nothing is measured here. Each iteration reports 4,800 / 48,000 = 0.1 s, so a mixing time of
    // 5 ms against it means 5% of one core.
    for (auto _ : state) state.SetIterationTime(static_cast<double>(kMixFrames) / kRate);
}

void BM_Mix64Voices(benchmark::State& state) {
    Mix(state, false);
}
void BM_Mix64Voices_Baseline(benchmark::State& state) {
    AudioDuration(state);
}
void BM_Mix64StreamedVoices(benchmark::State& state) {
    Mix(state, true);
}
void BM_Mix64StreamedVoices_Baseline(benchmark::State& state) {
    AudioDuration(state);
}
// UseManualTime makes the library use the values passed to SetIterationTime. Without it the
// baselines would show the cost of an empty loop instead of the audio's duration.
BENCHMARK(BM_Mix64Voices)->UseManualTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Mix64Voices_Baseline)->UseManualTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Mix64StreamedVoices)->UseManualTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Mix64StreamedVoices_Baseline)->UseManualTime()->Unit(benchmark::kMicrosecond);

// ---- PlayEffect -------------------------------------------------------------------------------------------

// A world with content holding one clip, the mixer among the built-in resources and an engine mixing to
// no output.
class EffectWorld {
public:
    EffectWorld() {
        // A random suffix gives each instance its own folder, so worlds built one after another or
        // by parallel runs do not share files.
        std::random_device rd;
        dir = fs::temp_directory_path() / ("gs_audio_bench_" + std::to_string(rd()));
        fs::create_directories(dir / "app/Resources");
        std::ofstream(dir / "app/Resources/AudioMixer.json")
            << R"({"groups": [{"name": "Master", "exposed": "Master", "groups": [{"name": "BGM", "exposed": "BGM"},
                {"name": "Effect", "exposed": "Effect"}, {"name": "Voice", "exposed": "Voice"}]}]})";
        // 1 ms, so the voices each frame starts are over by the next and the mixer keeps up.
        const std::string wav =
            Encode(Tone(48000, 1, 0.001, 880), 48000, 1, SF_FORMAT_WAV | SF_FORMAT_PCM_16);
        // A failed write shows below as the clip missing from the cache.
        (void)platform::BundleWriter::Write(
            dir / "app/Content/bundles/s.zip",
            {{"Sounds/fx.wav", std::vector<std::uint8_t>(wav.begin(), wav.end()), true}});
        // The bundle is read back from disk so that the size and hash in the catalog are those of
        // the bytes actually written.
        std::ifstream bin(dir / "app/Content/bundles/s.zip", std::ios::binary);
        const std::string bundle((std::istreambuf_iterator<char>(bin)), {});
        platform::ContentCatalog catalog;
        catalog.version = "1.0.0";
        catalog.bundles.push_back({"s.zip", bundle.size(), platform::Sha256Hex(bundle), "bundles/s.zip"});
        // The entry name has to match the one given to BundleWriter above, and the bundle name the
        // one in catalog.bundles.
        catalog.locations.push_back({"Assets/Contents/Sounds/fx.wav",
                                     platform::ResourceType::AudioClip,
                                     "s.zip",
                                     "Sounds/fx.wav",
                                     {},
                                     {}});
        // The same string is written and hashed. Serializing twice would make the hash depend on
        // both results being identical.
        const std::string json = catalog.ToJson();
        std::ofstream(dir / "app/Content/catalog.json") << json;
        std::ofstream(dir / "app/Content/catalog.hash") << platform::Sha256Hex(json);

        world.SetClock(platform::ClockMode::Virtual);
        content = std::make_unique<platform::ContentSystem>(
            http, platform::ContentSystemOptions{dir / "app", dir / "data"});
        platform::ContentSystem::SetCurrent(content.get());
        content->AttachTo(world);
        content->Initialize();
        if (auto created = platform::AudioEngine::Create({})) engine = std::move(*created);
        platform::AudioEngine::SetCurrent(engine.get());
        engine->AttachTo(world);
        ResourceSystem::CreateInstance();
        audio = AudioSystem::CreateInstance();
        audio->Initialize();
        audio->PreloadAudio("fx.wav");
        // Runs the world until the preload has put the clip in the cache, so the timed calls find
        // it there and no loading is measured.
        world.RunUntil([&] { return audio->saveClipDic().size() == 1; }, 500);
    }
    // The world shuts down while the engine and content system still exist. Each current pointer
    // is then cleared before its object is destroyed, so it never points to a dead one. The folder
    // goes last, with an error code so that the destructor does not throw.
    ~EffectWorld() {
        world.Shutdown();
        platform::AudioEngine::SetCurrent(nullptr);
        engine.reset();
        platform::ContentSystem::SetCurrent(nullptr);
        content.reset();
        std::error_code ec;
        fs::remove_all(dir, ec);
    }
    fs::path dir;
    platform::World world;
    // Declared before the content system, which is constructed with it.
    platform::HttpClient http;
    std::unique_ptr<platform::ContentSystem> content;
    std::unique_ptr<platform::AudioEngine> engine;
    // Not owned: it is the instance CreateInstance returned, and the destructor here does not
    // delete it.
    AudioSystem* audio = nullptr;
};

// Main-thread cost only: every 1024 calls the clock stops while the mixer renders a frame and drains the
// queue, so neither side ever waits for a full queue.
void CatchUp(benchmark::State& state, EffectWorld& w, std::int64_t& n, double& t) {
    // The counter belongs to the caller and is raised first, so calls 1 to 1023 return at once and
    // call 1024 is the first to stop the clock.
    if ((++n & 1023) != 0) return;
    state.PauseTiming();
    // Each catch-up moves the engine's time on by 0.01, so t has to persist between calls just as
    // n does.
    w.engine->AdvanceTo(t += 0.01);
    w.engine->WaitIdle(10.0);
    state.ResumeTiming();
}

void BM_PlayEffect(benchmark::State& state) {
    // One above Exception, which keeps log output to the console out of the timing.
    platform::Log::SetConsoleLevel(static_cast<int>(platform::LogType::Exception) + 1);
    EffectWorld w;
    if (w.audio->saveClipDic().size() != 1) state.SkipWithError("clip not cached");
    std::int64_t n = 0;
    double t = 0;
    for (auto _ : state) {
        w.audio->PlayEffect("fx.wav");
        CatchUp(state, w, n, t);
    }
}
void BM_PlayEffect_Baseline(benchmark::State& state) {
    platform::Log::SetConsoleLevel(static_cast<int>(platform::LogType::Exception) + 1);
    EffectWorld w;
    // Takes the clip data from the same cache, so both benchmarks play identical audio.
    auto clip = w.audio->saveClipDic().begin()->second.Get()->clipData();
    const std::uint32_t id = w.engine->NewSourceId();
    std::int64_t n = 0;
    double t = 0;
    for (auto _ : state) {
        // Built anew in each iteration because Push takes it by move. Filling it, with the copy of
        // the clip handle, is part of the baseline's cost.
        platform::MixCommand c;
        c.op = platform::MixOp::PlayOneShot;
        c.id = id;
        c.value = 1.0f;
        c.clip = clip;
        w.engine->Push(std::move(c));
        CatchUp(state, w, n, t);
    }
}
BENCHMARK(BM_PlayEffect);
BENCHMARK(BM_PlayEffect_Baseline);

// ---- decoding
// -----------------------------------------------------------------------------------------------

void Decode(benchmark::State& state, int format) {
    // Encoded once, outside the loop: 5 s of stereo at 44.1 kHz, or 441,000 samples. The view
    // below points into this string, so it must live as long as the loop runs.
    const std::string bytes = Encode(Tone(44100, 2, 5.0, 440), 44100, 2, format);
    std::span<const std::uint8_t> view(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
    for (auto _ : state) {
        auto clip = platform::AudioClip::Decode(view, "clip");
        // The clip is destroyed at the end of the iteration, so freeing it counts in the time, as
        // freeing the vector does in ReadAlone.
        benchmark::DoNotOptimize(clip ? clip->get() : nullptr);
    }
}
void ReadAlone(benchmark::State& state, int format) {
    const std::string bytes = Encode(Tone(44100, 2, 5.0, 440), 44100, 2, format);
    std::span<const std::uint8_t> view(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
    for (auto _ : state) {
        platform::SndfileMemory in(view);
        // Room for the whole file, 220,500 frames times 2 channels. Allocating it inside the loop
        // is deliberate parity with Decode, which also has to produce its result afresh.
        std::vector<float> samples(static_cast<std::size_t>(in.info().frames) * in.info().channels);
        sf_readf_float(in.file(), samples.data(), in.info().frames);
        benchmark::DoNotOptimize(samples.data());
    }
}
void BM_DecodeWav(benchmark::State& s) {
    Decode(s, SF_FORMAT_WAV | SF_FORMAT_PCM_16);
}
void BM_DecodeWav_Baseline(benchmark::State& s) {
    ReadAlone(s, SF_FORMAT_WAV | SF_FORMAT_PCM_16);
}
void BM_DecodeOgg(benchmark::State& s) {
    Decode(s, SF_FORMAT_OGG | SF_FORMAT_VORBIS);
}
void BM_DecodeOgg_Baseline(benchmark::State& s) {
    ReadAlone(s, SF_FORMAT_OGG | SF_FORMAT_VORBIS);
}
BENCHMARK(BM_DecodeWav)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_DecodeWav_Baseline)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_DecodeOgg)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_DecodeOgg_Baseline)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
