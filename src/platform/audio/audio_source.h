#pragma once
// A playback source: plays one clip (optionally looping) and any number of overlapping one-shots into a
// mixer group, at a volume of 0..1. The state it reports (isPlaying, time) follows the output position
// the mixer will render, so it agrees with what is heard, to the sample, under either clock.
#include <cstdint>

#include "platform/audio/audio_clip.h"
#include "platform/audio/audio_mixer_group.h"
#include "platform/core/behaviour.h"
#include "platform/core/ref.h"

namespace platform {

class AudioEngine;

class AudioSource : public Behaviour {
public:
    AudioSource() = default;
    ~AudioSource() override;
    AudioSource& operator=(const AudioSource& o);

    AudioMixerGroup* outputAudioMixerGroup() const { return m_Group.Get(); }
    void SetOutputAudioMixerGroup(AudioMixerGroup* group);
    AudioClip* clip() const { return m_Clip.Get(); }
    // A new clip takes effect at the next Play; the one playing goes on.
    void SetClip(AudioClip* clip) { m_Clip = clip; }
    float volume() const { return m_Volume; }
    void SetVolume(float volume);  // clamped to 0..1
    bool loop() const { return m_Loop; }
    void SetLoop(bool loop);
    bool playOnAwake() const { return m_PlayOnAwake; }
    void SetPlayOnAwake(bool value) { m_PlayOnAwake = value; }

    // Starts the clip from its beginning (nothing without a clip).
    void Play();
    // Holds the clip and the one-shots where they are.
    void Pause();
    void UnPause();
    // Ends the clip and every one-shot.
    void Stop();
    // The clip or a one-shot is sounding (not paused).
    bool isPlaying() const;
    // Plays a clip over whatever plays, at volume × volumeScale.
    void PlayOneShot(AudioClip* clip, float volumeScale = 1.0f);
    // Seconds into the clip (0 when stopped).
    float time() const;

protected:
    void Awake() override;
    void OnEnable() override;
    void OnDisable() override;
    void OnDestroy() override;

private:
    enum class State { Stopped, Playing, Paused };
    std::int64_t Now() const;
    int Rate() const;
    bool Connected();
    void Send(int op, float value = 0.0f, std::int32_t arg = 0);
    std::int64_t Elapsed() const;

    Ref<AudioMixerGroup> m_Group;
    Ref<AudioClip> m_Clip;
    float m_Volume = 1.0f;
    bool m_Loop = false;
    bool m_PlayOnAwake = true;

    AudioEngine* m_Engine = nullptr;
    std::uint32_t m_Id = 0;
    State m_State = State::Stopped;
    std::int64_t m_Start = 0;  // output position the clip started at (moved on by pauses)
    std::int64_t m_PausedAt = 0;
    std::int64_t m_Length = 0;    // the playing clip's frames at the output rate
    std::int64_t m_ShotsEnd = 0;  // output position the last one-shot ends at
};

}  // namespace platform
