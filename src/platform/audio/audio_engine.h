#pragma once
// The audio output: a mixer fed by a lock-free command queue from the main thread, mixing on a thread of
// its own. Outputs: none (mixed and dropped, the default), a WAV file rendered in step with the game clock
// (the same run under the virtual clock writes the same file), or the audio device, which pulls the mix at
// its own pace. AudioEngine::Current() is the one the audio components use.
#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <thread>

#include "platform/audio/mix_command.h"
#include "platform/audio/mixer_core.h"
#include "platform/audio/spsc_queue.h"
#include "platform/audio/wav_file_sink.h"
#include "platform/core/status.h"
#include "platform/core/world.h"

namespace platform {

enum class AudioOutput { None, WavFile, Device };

struct AudioEngineOptions {
    AudioOutput output = AudioOutput::None;
    std::string wavPath;  // for WavFile
    int sampleRate = 48000;
    std::size_t queueCapacity = 8192;
};

class AudioEngine {
public:
    // An error when the WAV file cannot be created. A device that does not open falls back to no output
    // with one warning.
    static Result<std::unique_ptr<AudioEngine>> Create(const AudioEngineOptions& options);
    // Finishes the output (a WAV file gets everything up to the last Advance).
    ~AudioEngine();
    AudioEngine(const AudioEngine&) = delete;
    AudioEngine& operator=(const AudioEngine&) = delete;

    static AudioEngine* Current();
    static void SetCurrent(AudioEngine* engine);

    AudioOutput output() const { return m_Output; }
    int sampleRate() const { return m_Rate; }

    // ---- main thread ----------------------------------------------------------------------------------
    std::uint32_t NewSourceId() { return ++m_LastSource; }
    std::uint32_t NewGroupId() { return m_LastGroup++; }
    void Push(MixCommand command);
    // Renders up to this much game time (seconds since the engine's start); earlier times are ignored.
    void AdvanceTo(double seconds);
    // The output position (frames) at which commands pushed now take effect.
    std::int64_t now() const { return m_Now; }
    // Advances to the world's unscaled time at the end of every frame.
    void AttachTo(World& world);
    void Detach();
    // Waits until the mixer has applied and rendered everything pushed so far (false after the timeout).
    bool WaitIdle(double timeoutSeconds);
    // Stops mixing and closes the output; later pushes are dropped.
    void Close();
    // The first write failure of the WAV output, empty while there is none.
    std::string outputError() const;

    // Mixer side: frames rendered so far.
    std::int64_t renderedFrames() const { return m_Rendered.load(std::memory_order_acquire); }

private:
    explicit AudioEngine(const AudioEngineOptions& options);
    Status OpenDevice();
    void Wake();
    void ThreadMain();
    void RenderTo(std::int64_t target);
    // Device thread: the queued commands, then `frames` of the mix.
    void Pull(float* out, int frames);

    AudioOutput m_Output;
    int m_Rate;
    MixerCore m_Core;
    SpscQueue<MixCommand> m_Queue;
    WavFileSink m_Wav;
    std::thread m_Thread;
    std::uint32_t m_Device = 0;
    std::atomic<std::uint32_t> m_WakeCount{0};
    std::atomic<std::uint64_t> m_Applied{0};
    std::atomic<std::int64_t> m_Rendered{0};
    std::uint64_t m_Pushed = 0;
    std::int64_t m_Now = 0;
    std::uint32_t m_LastSource = 0;
    std::uint32_t m_LastGroup = 0;
    bool m_Closed = false;
    bool m_WarnedFull = false;
    World* m_World = nullptr;
    World::HookId m_Hook = 0;
    std::vector<float> m_Buffer;
    mutable std::atomic<bool> m_WriteFailed{false};
};

}  // namespace platform
