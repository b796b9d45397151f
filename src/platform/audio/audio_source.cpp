/*
 * Keeps its own model of playback, counted in output frames, beside the mixer's: the controls
 * update m_State and the positions m_Start, m_PausedAt, m_Length and m_ShotsEnd, then push a
 * MixCommand to the engine. isPlaying and time are worked out from those positions and Now,
 * without asking the mixer. Connected attaches to the current engine on demand, and Play and
 * PlayOneShot call it before they read Now or Rate so that the positions are in that engine's
 * frames. With no engine the same model runs on the game clock.
 */
#include "platform/audio/audio_source.h"

#include <algorithm>
#include <cmath>

#include "platform/audio/audio_engine.h"
#include "platform/core/world.h"
#include "platform/core/world_state.h"
#include "platform/reflect/type_builder.h"

namespace platform {

namespace {
// Now and Rate both fall back to this value, so positions and clip lengths stay in the same unit
// without an engine.
constexpr int kFallbackRate = 48000;
}

AudioSource::~AudioSource() {
    OnDestroy();
}

// Copies settings only. The engine, mixer id and playback positions stay the target's own, so two
// sources do not end up sharing one mixer id.
AudioSource& AudioSource::operator=(const AudioSource& o) {
    Behaviour::operator=(o);
    m_Group = o.m_Group;
    m_Clip = o.m_Clip;
    m_Volume = o.m_Volume;
    m_Loop = o.m_Loop;
    m_PlayOnAwake = o.m_PlayOnAwake;
    return *this;
}

int AudioSource::Rate() const {
    return m_Engine ? m_Engine->sampleRate() : kFallbackRate;
}

std::int64_t AudioSource::Now() const {
    if (m_Engine) return m_Engine->now();
    // Without an engine nothing is heard, but state still follows the game clock.
    World* w = World::CurrentOrNull();
    // For example, 1.5 s of unscaled time is position 72000.
    return w ? static_cast<std::int64_t>(std::llround(w->state().time.unscaledTime * kFallbackRate)) : 0;
}

// Returns whether an engine is there to take commands. When the current engine is not the one last
// attached to, the source gets a new id there and resends its group, volume and loop flag, since a
// fresh mixer source starts from defaults.
bool AudioSource::Connected() {
    if (m_Engine && m_Engine == AudioEngine::Current()) return true;
    m_Engine = AudioEngine::Current();
    if (!m_Engine) return false;
    m_Id = m_Engine->NewSourceId();
    MixCommand c;
    c.op = MixOp::AddSource;
    c.id = m_Id;
    // AddSource has to go ahead of the settings: the mixer drops commands whose id it does not
    // know.
    m_Engine->Push(std::move(c));
    if (AudioMixerGroup* g = m_Group.Get())
        Send(static_cast<int>(MixOp::SetSourceGroup), 0, static_cast<std::int32_t>(g->engineId()));
    Send(static_cast<int>(MixOp::SetSourceVolume), m_Volume);
    Send(static_cast<int>(MixOp::SetSourceLoop), 0, m_Loop ? 1 : 0);
    return true;
}

void AudioSource::Send(int op, float value, std::int32_t arg) {
    if (!m_Engine) return;
    MixCommand c;
    c.op = static_cast<MixOp>(op);
    c.id = m_Id;
    c.value = value;
    c.arg = arg;
    m_Engine->Push(std::move(c));
}

void AudioSource::Awake() {
    Connected();
}

// Starts the clip from its beginning on each call, since OnDisable has stopped it.
void AudioSource::OnEnable() {
    if (m_PlayOnAwake && m_Clip) Play();
}

void AudioSource::OnDisable() {
    Stop();
}

// Also called by the destructor. Clearing m_Engine makes a second call send nothing.
void AudioSource::OnDestroy() {
    if (m_Engine && m_Engine == AudioEngine::Current()) Send(static_cast<int>(MixOp::RemoveSource));
    m_Engine = nullptr;
    m_State = State::Stopped;
}

void AudioSource::SetOutputAudioMixerGroup(AudioMixerGroup* group) {
    m_Group = group;
    if (Connected())
        Send(static_cast<int>(MixOp::SetSourceGroup), 0,
             group ? static_cast<std::int32_t>(group->engineId()) : -1);
}

void AudioSource::SetVolume(float volume) {
    // NaN and infinities become 0, because clamp would let NaN through.
    volume = std::isfinite(volume) ? std::clamp(volume, 0.0f, 1.0f) : 0.0f;
    if (volume == m_Volume) return;
    m_Volume = volume;
    if (Connected()) Send(static_cast<int>(MixOp::SetSourceVolume), volume);
}

// Frames since the clip started, not wrapped for loops. While paused it is frozen at m_PausedAt.
std::int64_t AudioSource::Elapsed() const {
    if (m_State == State::Stopped) return 0;
    return (m_State == State::Paused ? m_PausedAt : Now()) - m_Start;
}

void AudioSource::SetLoop(bool loop) {
    // With length 1000 and 2500 frames elapsed, m_Start moves on by 2000; 500 remain elapsed, so
    // the clip ends 500 frames later.
    if (loop == m_Loop) return;
    // Keep the model's phase: a clip that stops looping ends with its current cycle.
    if (!loop && m_State != State::Stopped && m_Length > 0) m_Start += (Elapsed() / m_Length) * m_Length;
    m_Loop = loop;
    if (Connected()) Send(static_cast<int>(MixOp::SetSourceLoop), 0, loop ? 1 : 0);
}

void AudioSource::Play() {
    AudioClip* c = m_Clip.Get();
    if (!c) return;
    const bool connected = Connected();
    const std::int64_t now = Now();
    // The mixer's Play also lifts the pause, so held one-shots resume now and their end moves on
    // by the time they were held.
    if (m_State == State::Paused) m_ShotsEnd += now - m_PausedAt;
    m_State = State::Playing;
    m_Start = now;
    m_Length = c->clipData()->FramesAt(Rate());
    if (connected) {
        MixCommand cmd;
        cmd.op = MixOp::Play;
        cmd.id = m_Id;
        cmd.clip = c->clipData();
        m_Engine->Push(std::move(cmd));
    }
}

void AudioSource::PlayOneShot(AudioClip* clip, float volumeScale) {
    if (!clip) return;
    const bool connected = Connected();
    // While paused, the end is counted from m_PausedAt, because UnPause adds the held time later.
    // Paused at 1000, a 500-frame shot ends at 1500; resuming at 4000 moves that to 4500, 500
    // frames after the resume.
    const std::int64_t now = m_State == State::Paused ? m_PausedAt : Now();
    m_ShotsEnd = std::max(m_ShotsEnd, now + clip->clipData()->FramesAt(Rate()));
    if (connected) {
        MixCommand cmd;
        cmd.op = MixOp::PlayOneShot;
        cmd.id = m_Id;
        cmd.value = std::isfinite(volumeScale) ? std::max(0.0f, volumeScale) : 0.0f;
        cmd.clip = clip->clipData();
        m_Engine->Push(std::move(cmd));
    }
}

void AudioSource::Pause() {
    if (m_State != State::Playing && m_ShotsEnd <= Now()) return;
    // A zero length keeps time at 0 and leaves isPlaying to the one-shots once UnPause has set
    // Playing.
    if (m_State == State::Stopped) {  // only one-shots sound
        m_Start = Now();
        m_Length = 0;
    }
    m_PausedAt = Now();
    m_State = State::Paused;
    if (Connected()) Send(static_cast<int>(MixOp::Pause));
}

void AudioSource::UnPause() {
    if (m_State != State::Paused) return;
    const std::int64_t held = Now() - m_PausedAt;
    // Moving both positions by the held time keeps their distance from Now as it was at the pause.
    m_Start += held;
    m_ShotsEnd += held;
    m_State = State::Playing;
    if (Connected()) Send(static_cast<int>(MixOp::UnPause));
}

void AudioSource::Stop() {
    m_State = State::Stopped;
    m_ShotsEnd = 0;
    m_Length = 0;
    // Does not go through Connected: a newly attached engine would have nothing of this source to
    // stop.
    if (m_Engine && m_Engine == AudioEngine::Current()) Send(static_cast<int>(MixOp::Stop));
}

// m_State stays Playing after a clip runs out, so the end is found here by comparing positions.
// One-shots are checked first because they can sound while the clip is stopped.
bool AudioSource::isPlaying() const {
    if (m_State == State::Paused) return false;
    const std::int64_t now = Now();
    if (now < m_ShotsEnd) return true;
    if (m_State != State::Playing || m_Length <= 0) return false;
    return m_Loop || now - m_Start < m_Length;
}

float AudioSource::time() const {
    if (m_Length <= 0 || m_State == State::Stopped) return 0.0f;
    std::int64_t e = std::max<std::int64_t>(0, Elapsed());
    // At 2500 frames into a 1000-frame clip, looping gives 500 and not looping gives 1000, so a
    // finished clip reports its full length until Stop or the next Play.
    e = m_Loop ? e % m_Length : std::min(e, m_Length);
    return static_cast<float>(static_cast<double>(e) / Rate());
}

// The 1.0 default for volumeScale repeats the one in the C++ declaration; change both together.
GS_REGISTRATION {
    Register<AudioSource>("AudioSource")
        .Base<Behaviour>()
        .Doc("Plays a clip and one-shots into a mixer group.")
        .Property("outputAudioMixerGroup", &AudioSource::outputAudioMixerGroup,
                  &AudioSource::SetOutputAudioMixerGroup)
        .Property("clip", &AudioSource::clip, &AudioSource::SetClip)
        .Property("volume", &AudioSource::volume, &AudioSource::SetVolume)
        .Serialized()
        .Property("loop", &AudioSource::loop, &AudioSource::SetLoop)
        .Serialized()
        .Property("playOnAwake", &AudioSource::playOnAwake, &AudioSource::SetPlayOnAwake)
        .Serialized()
        .Property("isPlaying", &AudioSource::isPlaying)
        .Property("time", &AudioSource::time)
        .Method("Play", &AudioSource::Play)
        .Method("Pause", &AudioSource::Pause)
        .Method("UnPause", &AudioSource::UnPause)
        .Method("Stop", &AudioSource::Stop)
        .Method("PlayOneShot", &AudioSource::PlayOneShot, {"clip", {"volumeScale", 1.0f}});
}

}  // namespace platform
