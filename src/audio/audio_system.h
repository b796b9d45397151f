/*
 * Declares a singleton that holds two string-keyed maps: m_Tracks, with one shared TrackData per
 * track, and m_Clips, with references to clips. The public calls name a track or a path, while the
 * private helpers work on a TrackData pointer, which Check supplies from a track name. The inline
 * setters only store a value, and the inline getters hand out borrowed pointers or references to
 * live members.
 */
#pragma once
// The shell's audio service: the groups of the "AudioMixer" mixer become named tracks; clips are played
// on them by path relative to DefaultPath, the music track fades and pauses, independent custom sounds
// run on pooled sources, a sounding track lowers (ducks) others, and every clip loaded stays cached.
// Main thread only: script calls, load completions and tween callbacks.
#include <deque>
#include <map>
#include <memory>
#include <string>

#include "platform/audio/audio_clip.h"
#include "platform/audio/audio_mixer.h"
#include "platform/audio/audio_source.h"
#include "platform/core/ref.h"
#include "platform/core/transform.h"
#include "shell/singleton.h"

class AudioSystem : public Singleton<AudioSystem> {
public:
    // Because it derives from enable_shared_from_this, code that holds only a raw TrackData
    // pointer can obtain a shared or weak one, for instance for a callback that runs later. That
    // works only while a shared_ptr owns the object, as the entries of m_Tracks do.
    class TrackData : public std::enable_shared_from_this<TrackData> {
    public:
        // A plain pointer that owns nothing, so it must not be used after its mixer is gone.
        platform::AudioMixerGroup* track = nullptr;
        platform::Ref<platform::AudioSource> source;
        float volume = 0.0f;
        bool isLoop = false;
        bool isSolo = true;
        bool isFade = false;
        std::map<std::string, float> lowerOtherTrack;
        std::string curPlayPath;
        // A map, so there is at most one custom source per key at a time.
        std::map<std::string, platform::Ref<platform::AudioSource>> customSourceDic;
        std::deque<platform::Ref<platform::AudioSource>> disableSourceQue;
    };

    AudioSystem() = default;
    ~AudioSystem() override;

    void Initialize();
    void Clear();
    void SetTrackVolume(const std::string& track, float volume);
    void SetTrackIsLoop(const std::string& track, bool isLoop);
    void SetTrackIsSolo(const std::string& track, bool isSolo);
    void SetTrackIsFade(const std::string& track, bool isFade);
    void AddTrackLower(const std::string& track, const std::string& otherTrack, float volume);
    void RemoveTrackLower(const std::string& track, const std::string& otherTrack);
    void PlayTrack(const std::string& track, const std::string& path);
    void PauseTrack(const std::string& track, bool ignoreFade = false);
    void PlayTrackCustom(const std::string& track, const std::string& path, bool isLoop = false);
    void StopTrackCustom(const std::string& track, const std::string& path);
    void PlayBGM(const std::string& path);
    // Unlike PauseTrack, this has no default for ignoreFade, so the caller must choose.
    void PauseBGM(bool ignoreFade);
    void ContinueBGM();
    void PlayEffect(const std::string& path);
    void PlayEffectCustom(const std::string& path, bool isLoop = false);
    void StopEffectCustom(const std::string& path);
    void PlayVoice(const std::string& path);
    platform::AudioSource* GetTrackAudioSouce(const std::string& trackName);
    void PreloadAudio(const std::string& path);
    void ClearPreloadAudio();

    float fadeTime() const { return m_FadeTime; }
    void SetFadeTime(float v) { m_FadeTime = v; }
    float minVolume() const { return m_MinVolume; }
    void SetMinVolume(float v) { m_MinVolume = v; }
    const std::string& DefaultTrack() const { return m_DefaultTrack; }
    void SetDefaultTrack(std::string v) { m_DefaultTrack = std::move(v); }
    const std::string& DefaultPath() const { return m_DefaultPath; }
    void SetDefaultPath(std::string v) { m_DefaultPath = std::move(v); }

    // Borrowed: the mixer stays owned by m_Mixer, and the result is null until one has been set.
    platform::AudioMixer* audioMixer() const { return m_Mixer.get(); }
    platform::Transform* audioParentTrn() const { return m_Parent.Get(); }
    // A reference to the live map, not a copy. The map is const but the TrackData behind each
    // pointer is not, so a caller can still change a track through it.
    const std::map<std::string, std::shared_ptr<TrackData>>& trackDatas() const { return m_Tracks; }
    const std::map<std::string, platform::Ref<platform::AudioClip>>& saveClipDic() const { return m_Clips; }

private:
    using TrackPtr = std::shared_ptr<TrackData>;
    // Null (after logging) when the track check fails.
    TrackData* Check(const std::string& track);
    platform::AudioSource* CreateSource(TrackData& data, bool custom);
    void SendLevel(const std::string& track, float level);
    void PlayClip(TrackData* data, platform::AudioClip* clip);
    void Duck(TrackData* data, float playTime);
    void ReleaseCustom(TrackData* data, const std::string& fullPath);
    platform::AudioClip* Cached(const std::string& fullPath) const;
    void Cache(const std::string& fullPath, platform::AudioClip* clip);
    // The clip through the resource system's audio load; null to `done` when none came.
    void Load(const std::string& fullPath, std::function<void(platform::AudioClip*)> done);

    // Declared before m_Tracks on purpose of lifetime: members are destroyed in reverse order, so
    // the map of tracks, with its raw group pointers, goes before the mixer does.
    std::unique_ptr<platform::AudioMixer> m_Mixer;
    platform::Ref<platform::Transform> m_Parent;
    std::map<std::string, TrackPtr> m_Tracks;
    std::map<std::string, platform::Ref<platform::AudioClip>> m_Clips;
    float m_FadeTime = 2.0f;
    float m_MinVolume = -40.0f;
    std::string m_DefaultTrack = "Master";
    std::string m_DefaultPath = "Sounds/";
};
