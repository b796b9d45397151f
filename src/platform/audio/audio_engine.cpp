/*
 * Mixes queued audio commands and carries the result to a WAV file, an audio device or nowhere.
 * The main thread pushes into one queue. Without a device a worker thread empties it and renders
 * up to the target of each Advance; with one, the SDL callback empties it and renders the number
 * of frames asked for. Counts of pushed and applied commands let the main thread wait for the
 * mixer, and closing stops the consuming thread before the WAV file is closed.
 */
#include "platform/audio/audio_engine.h"

#include <chrono>
#include <cmath>
#include <cstring>

#include "platform/audio/sndfile_api.h"
#include "platform/core/log.h"
#include "platform/core/world_state.h"
#include "platform/sdl/sdl_api.h"

namespace platform {

namespace {

AudioEngine* g_Current = nullptr;
constexpr int kRenderChunk = 1024;

}  // namespace

AudioEngine* AudioEngine::Current() {
    return g_Current;
}

void AudioEngine::SetCurrent(AudioEngine* engine) {
    g_Current = engine;
}

// m_Core is built from m_Rate, so m_Rate must stay declared before it in the class. A sample rate
// of zero or less becomes 48000.
AudioEngine::AudioEngine(const AudioEngineOptions& options)
    : m_Output(options.output),
      m_Rate(options.sampleRate > 0 ? options.sampleRate : 48000),
      m_Core(m_Rate),
      m_Queue(options.queueCapacity) {
    m_Buffer.resize(static_cast<std::size_t>(kRenderChunk) * MixerCore::kChannels);
}

Result<std::unique_ptr<AudioEngine>> AudioEngine::Create(const AudioEngineOptions& options) {
    std::unique_ptr<AudioEngine> engine(new AudioEngine(options));
    if (engine->m_Output == AudioOutput::WavFile)
        if (Status opened = engine->m_Wav.Open(options.wavPath, engine->m_Rate, MixerCore::kChannels);
            !opened)
            return opened;
    if (engine->m_Output == AudioOutput::Device) {
        if (Status opened = engine->OpenDevice(); !opened) {
            Log::Warning("audio: no audio device opened (" + opened.message() + "); sound goes to no output");
            engine->m_Output = AudioOutput::None;
        }
    }
    // Tested after the fallback above, so an engine whose device failed still gets a worker to
    // empty its queue. The thread holds the plain pointer, which stays valid when the unique_ptr
    // is moved to the caller.
    if (engine->m_Output != AudioOutput::Device)
        engine->m_Thread = std::thread([e = engine.get()] { e->ThreadMain(); });
    return engine;
}

AudioEngine::~AudioEngine() {
    Detach();
    Close();
    if (g_Current == this) g_Current = nullptr;
}

Status AudioEngine::OpenDevice() {
    // SDL2 is opened here, the first time a device is asked for (platform/sdl).
    Result<const sdl::Api*> loaded = sdl::Load();
    if (!loaded) return Status::Error("cannot load SDL2: " + loaded.message());
    const sdl::Api& sdl = **loaded;
    if (sdl.InitSubSystem(SDL_INIT_AUDIO) != 0) return Status::Error(sdl.GetError());
    SDL_AudioSpec want{};
    want.freq = m_Rate;
    want.format = AUDIO_F32SYS;
    want.channels = MixerCore::kChannels;
    want.samples = 1024;
    want.userdata = this;
    want.callback = [](void* user, Uint8* stream, int len) {
        // SDL gives the length in bytes and Pull wants frames: with two channels of 4-byte floats,
        // 8192 bytes are 1024 frames.
        static_cast<AudioEngine*>(user)->Pull(reinterpret_cast<float*>(stream),
                                              len / static_cast<int>(sizeof(float) * MixerCore::kChannels));
    };
    SDL_AudioSpec have{};
    // The last argument allows no format changes, so SDL converts for the hardware and the
    // callback keeps getting floats at m_Rate.
    m_Device = sdl.OpenAudioDevice(nullptr, 0, &want, &have, 0);
    if (m_Device == 0) {
        Status failed = Status::Error(sdl.GetError());
        sdl.QuitSubSystem(SDL_INIT_AUDIO);
        return failed;
    }
    // SDL opens a device paused; the callback starts running from here.
    sdl.PauseAudioDevice(m_Device, 0);
    return Status::Ok();
}

void AudioEngine::Wake() {
    m_WakeCount.fetch_add(1, std::memory_order_release);
    m_WakeCount.notify_one();
}

// A full queue makes the caller retry for up to two seconds, after which the command is dropped
// and the error logged once. Dropped commands are not added to m_Pushed, so WaitIdle does not wait
// for them.
void AudioEngine::Push(MixCommand command) {
    if (m_Closed) return;
    if (!m_Queue.TryPush(command)) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(2);
        // The mixer drains continuously; a full queue means a burst, so let it catch up.
        while (!m_Queue.TryPush(command)) {
            Wake();
            if (std::chrono::steady_clock::now() > deadline) {
                if (!m_WarnedFull) Log::Error("audio: the mixer stopped taking commands; dropping them");
                m_WarnedFull = true;
                return;
            }
            std::this_thread::yield();
        }
    }
    ++m_Pushed;
    // Other commands stay queued without waking the worker; the next Advance wakes it and they are
    // applied in order ahead of the rendering.
    if (command.op == MixOp::Advance || command.op == MixOp::Quit) Wake();
}

void AudioEngine::AdvanceTo(double seconds) {
    // The target is an absolute frame, not a step: 0.5 seconds at 48000 is frame 24000, whatever
    // was asked before.
    const auto target = static_cast<std::int64_t>(std::llround(seconds * m_Rate));
    if (target <= m_Now) return;
    m_Now = target;
    MixCommand c;
    c.op = MixOp::Advance;
    c.frames = target;
    Push(std::move(c));
}

void AudioEngine::AttachTo(World& world) {
    Detach();
    m_World = &world;
    // libsndfile loads on a worker from the second frame on, so the first frame keeps the machine to
    // itself and a clip loaded later finds it ready.
    m_Hook = world.AddFrameHook(FramePhase::EndOfFrame, [this, framesBeforePreload = 2]() mutable {
        // The count goes from 2 to 1 at the end of the first frame and to 0 at the end of the
        // second, which starts the preload; at 0 the first test keeps it from running again.
        if (framesBeforePreload > 0 && --framesBeforePreload == 0) sndfile::Preload();
        AdvanceTo(World::Current().state().time.unscaledTime);
    });
}

void AudioEngine::Detach() {
    // The hook is removed only while that world is still the current one; otherwise the stored
    // pointer is compared but not followed.
    if (m_World && World::CurrentOrNull() == m_World) m_World->RemoveFrameHook(m_Hook);
    m_World = nullptr;
    m_Hook = 0;
}

bool AudioEngine::WaitIdle(double timeoutSeconds) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(timeoutSeconds);
    // Commands pushed since the last Advance have not woken the worker, so without this the wait
    // could run to its timeout.
    Wake();
    while (m_Applied.load(std::memory_order_acquire) < m_Pushed) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    return true;
}

void AudioEngine::Close() {
    if (m_Closed) return;
    if (m_Thread.joinable()) {
        MixCommand quit;
        quit.op = MixOp::Quit;
        // Must come before m_Closed is set, since Push ignores commands after that. Quit queues
        // behind the earlier commands, so the worker finishes them, and the join keeps it from
        // writing to the WAV file while that closes.
        Push(std::move(quit));
        m_Thread.join();
    }
    m_Closed = true;
    if (m_Device) {
        // A device was opened, so the table is there.
        if (const sdl::Api* sdl = sdl::Loaded()) {
            sdl->CloseAudioDevice(m_Device);
            sdl->QuitSubSystem(SDL_INIT_AUDIO);
        }
        m_Device = 0;
    }
    m_Wav.Close();
}

std::string AudioEngine::outputError() const {
    return m_WriteFailed.load(std::memory_order_acquire) ? m_Wav.lastError() : std::string();
}

// Works in chunks that fit m_Buffer: from 0 to 2500 it renders 1024, 1024 and 452 frames. A target
// already reached renders nothing. A failed WAV write sets a flag and rendering goes on, so the
// frame count still reaches the target.
void AudioEngine::RenderTo(std::int64_t target) {
    std::int64_t done = m_Rendered.load(std::memory_order_relaxed);
    while (done < target) {
        const int n = static_cast<int>(std::min<std::int64_t>(kRenderChunk, target - done));
        std::memset(m_Buffer.data(), 0, sizeof(float) * static_cast<std::size_t>(n) * MixerCore::kChannels);
        m_Core.Render(m_Buffer.data(), n);
        if (m_Output == AudioOutput::WavFile && !m_Wav.Write(m_Buffer.data(), n))
            m_WriteFailed.store(true, std::memory_order_release);
        done += n;
        m_Rendered.store(done, std::memory_order_release);
    }
}

void AudioEngine::ThreadMain() {
    MixCommand c;
    for (;;) {
        // Read before trying the queue: if a push and its wake fall between the failed pop and the
        // wait, the count no longer equals seen and the wait returns at once. Reading it later
        // could miss that wake and sleep on a filled queue.
        const std::uint32_t seen = m_WakeCount.load(std::memory_order_acquire);
        if (!m_Queue.TryPop(c)) {
            m_WakeCount.wait(seen, std::memory_order_acquire);
            continue;
        }
        const MixOp op = c.op;
        if (op == MixOp::Advance)
            RenderTo(c.frames);
        else if (op != MixOp::Quit)
            m_Core.Apply(c);
        // Lets go of whatever the command held before it counts as applied, instead of keeping it
        // until the next pop.
        c = MixCommand();
        m_Applied.fetch_add(1, std::memory_order_release);
        if (op == MixOp::Quit) return;
    }
}

void AudioEngine::Pull(float* out, int frames) {
    MixCommand c;
    while (m_Queue.TryPop(c)) {
        // The device sets the pace here, so Advance renders nothing, but it is still counted as
        // applied to keep WaitIdle's sums equal.
        if (c.op != MixOp::Advance && c.op != MixOp::Quit) m_Core.Apply(c);
        c = MixCommand();
        m_Applied.fetch_add(1, std::memory_order_release);
    }
    std::memset(out, 0, sizeof(float) * static_cast<std::size_t>(frames) * MixerCore::kChannels);
    m_Core.Render(out, frames);
    m_Rendered.fetch_add(frames, std::memory_order_release);
}

}  // namespace platform
