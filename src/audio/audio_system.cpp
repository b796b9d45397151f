/*
 * Plays sounds on named tracks, one for each mixer group that matches m_DefaultTrack. Public calls
 * reach a track through Check, which sets the system up on demand. PlayTrack takes a clip from the
 * cache or loads it, then PlayClip starts it and Duck lowers other tracks for its length;
 * PlayTrackCustom gives each path a source of its own, taken from a pool. Loads and tweens finish
 * later, so their callbacks hold weak references and check again that the system, track and
 * request still stand. Tweens are tagged with a source or a track's lowering table, which is how
 * they are cancelled.
 */
#include "audio/audio_system.h"

#include <filesystem>

#include "content/resource_system.h"
#include "platform/content/bundle_cache.h"
#include "platform/content/content_system.h"
#include "platform/core/log.h"
#include "platform/core/scene_object.h"
#include "platform/reflect/type_builder.h"
#include "platform/settings/settings.h"
#include "platform/tween/tween_manager.h"
#include "shell/singleton_registration.h"

namespace {

using platform::AudioClip;
using platform::AudioSource;
using platform::Log;
using platform::TweenManager;

constexpr const char* kMixerName = "AudioMixer";

// The mixer of the built-in resources (through the content system when there is one).
std::unique_ptr<platform::AudioMixer> LoadBuiltinMixer() {
    std::optional<std::string> text;
    if (platform::ContentSystem* content = platform::ContentSystem::Current()) {
        text = content->LoadBuiltinText(kMixerName);
    } else if (auto settings = platform::Settings::Current(); settings && settings->HasAppDataDir()) {
        // Without a content system the mixer is read from AudioMixer.json in the Resources folder
        // of the app data directory.
        const auto file = settings->AppDataDir() / "Resources" / (std::string(kMixerName) + ".json");
        if (std::filesystem::is_regular_file(file)) text = platform::ReadFileText(file);
    }
    // A missing mixer gives null without a log entry, a malformed one logs its parse message.
    // Either way m_Mixer stays empty and the next Check tries again.
    if (!text) return nullptr;
    auto mixer = platform::AudioMixer::Parse(*text, kMixerName);
    if (!mixer) {
        Log::Error(mixer.message());
        return nullptr;
    }
    return std::move(*mixer);
}

}  // namespace

AudioSystem::~AudioSystem() = default;

// ---- set-up ---------------------------------------------------------------------------------------------

void AudioSystem::Initialize() {
    // A present mixer marks the set-up as done. It is assigned before the track defaults below,
    // whose Check calls would otherwise enter Initialize again.
    if (m_Mixer) return;
    m_Mixer = LoadBuiltinMixer();
    if (!m_Mixer) return;
    // This child object is the root of the track sources, so Clear can remove them by destroying
    // it.
    platform::SceneObject* holder = platform::SceneObject::CreateObject("AudioSystem", &transform());
    m_Parent = &holder->transform();
    m_Tracks.clear();
    m_Clips.clear();
    for (platform::AudioMixerGroup* group : m_Mixer->FindMatchingGroups(m_DefaultTrack)) {
        auto data = std::make_shared<TrackData>();
        // Must be set before CreateSource, which takes the object's name and the output group from
        // it and returns null without it.
        data->track = group;
        CreateSource(*data, false);
        m_Tracks[group->name()] = data;
        SendLevel(group->name(), data->volume);
    }
    // The defaults rely on groups named BGM, Effect and Voice. If one is absent, Check logs an
    // error and the remaining settings are still made. While a voice plays, BGM and Effect each
    // drop by 5.
    SetTrackIsFade("BGM", true);
    SetTrackIsLoop("BGM", true);
    SetTrackIsSolo("Effect", false);
    AddTrackLower("Voice", "BGM", 5);
    AddTrackLower("Voice", "Effect", 5);
}

void AudioSystem::Clear() {
    for (auto& [name, data] : m_Tracks) {
        // The address of the table is the tag of the track's restore timer, so the timer is killed
        // while the TrackData still exists. The same goes for tweens tagged with main, custom and
        // pooled sources.
        TweenManager::Instance().Kill(&data->lowerOtherTrack);
        if (AudioSource* s = data->source.Get()) TweenManager::Instance().Kill(s);
        for (auto& [path, s] : data->customSourceDic)
            if (s) TweenManager::Instance().Kill(s.Get());
        for (auto& s : data->disableSourceQue)
            if (s) TweenManager::Instance().Kill(s.Get());
    }
    m_Tracks.clear();
    if (platform::Transform* parent = m_Parent.Get())
        platform::Object::DestroyImmediate(&parent->sceneObject());
    m_Parent = nullptr;
    // The mixer goes after the tracks, whose group pointers came from it. With m_Mixer empty, the
    // next Check builds everything anew.
    m_Mixer.reset();
}

// A track's main source sits under the holder object and is stored in data.source; custom sources
// sit under that main source. Returns null if the parent or the group is missing, so a custom
// source needs a living main one.
AudioSource* AudioSystem::CreateSource(TrackData& data, bool custom) {
    platform::Transform* parent = m_Parent.Get();
    if (custom) {
        AudioSource* main = data.source.Get();
        parent = main ? &main->transform() : nullptr;
    }
    if (!parent || !data.track) return nullptr;
    platform::SceneObject* obj = platform::SceneObject::CreateObject(data.track->name(), parent);
    auto* source = obj->AddComponent<AudioSource>();
    source->SetOutputAudioMixerGroup(data.track);
    source->SetLoop(data.isLoop);
    source->SetPlayOnAwake(false);
    if (!custom) data.source = source;
    return source;
}

// Returns a raw pointer into m_Tracks, good for the current call only: Clear may free it, so code
// that runs later keeps a weak_ptr instead. Null means the reason has been logged.
AudioSystem::TrackData* AudioSystem::Check(const std::string& track) {
    if (!m_Mixer) Initialize();
    if (!m_Mixer) {
        Log::Error("AudioSystem初始化失败");
        return nullptr;
    }
    auto it = m_Tracks.find(track);
    if (it == m_Tracks.end()) {
        Log::Error("没有音轨：" + track);
        return nullptr;
    }
    return it->second.get();
}

void AudioSystem::SendLevel(const std::string& track, float level) {
    // The track name doubles as the mixer's parameter name. Levels at or below the minimum are
    // sent as -80: with a minimum of -40, a level of -40 goes out as -80 and -39 unchanged.
    if (m_Mixer) m_Mixer->SetFloat(track, level <= m_MinVolume ? -80.0f : level);
}

// ---- track settings -------------------------------------------------------------------------------------

void AudioSystem::SetTrackVolume(const std::string& track, float volume) {
    auto data = Check(track);
    if (!data) return;
    // The stored volume is the base level from which Duck subtracts and to which its timer
    // returns.
    data->volume = volume;
    SendLevel(track, volume);
}

void AudioSystem::SetTrackIsLoop(const std::string& track, bool isLoop) {
    auto data = Check(track);
    if (!data) return;
    data->isLoop = isLoop;
    // Affects the main source; custom sources keep the loop flag given when they were started.
    if (AudioSource* s = data->source.Get()) s->SetLoop(isLoop);
}

// Solo decides how PlayClip starts a sound: a solo track replaces its current clip, another one
// layers sounds on top of each other. Fading between clips needs both the solo and the fade flag.
void AudioSystem::SetTrackIsSolo(const std::string& track, bool isSolo) {
    if (auto data = Check(track)) data->isSolo = isSolo;
}

void AudioSystem::SetTrackIsFade(const std::string& track, bool isFade) {
    if (auto data = Check(track)) data->isFade = isFade;
}

// The volume here is the amount to subtract from otherTrack while track plays, not a target level.
// Adding the same pair again replaces the amount, and a rule is stored only if both tracks exist.
void AudioSystem::AddTrackLower(const std::string& track, const std::string& otherTrack, float volume) {
    auto data = Check(track);
    if (!data || !Check(otherTrack)) return;
    data->lowerOtherTrack[otherTrack] = volume;
}

void AudioSystem::RemoveTrackLower(const std::string& track, const std::string& otherTrack) {
    auto data = Check(track);
    if (!data || !Check(otherTrack)) return;
    if (data->lowerOtherTrack.erase(otherTrack) == 0) Log::Warning("移除失败");
}

// ---- clips ----------------------------------------------------------------------------------------------

AudioClip* AudioSystem::Cached(const std::string& fullPath) const {
    // Null means either never cached or released since; callers treat both as a reason to load.
    auto it = m_Clips.find(fullPath);
    return it == m_Clips.end() ? nullptr : it->second.Get();
}

void AudioSystem::Cache(const std::string& fullPath, AudioClip* clip) {
    auto it = m_Clips.find(fullPath);
    // A clip released since it was cached no longer counts as an entry.
    if (it == m_Clips.end() || !it->second) m_Clips[fullPath] = clip;
}

// Adapts a C++ function to the loader's generic callback. The clip is taken from the second
// argument; if that is absent or nil, done receives null, which is how callers learn that a load
// failed.
void AudioSystem::Load(const std::string& fullPath, std::function<void(AudioClip*)> done) {
    platform::Callable callback = platform::Callable::FromFunction(
        [done = std::move(done)](std::span<const platform::Value> args) -> platform::Value {
            AudioClip* clip = nullptr;
            if (args.size() >= 2 && !args[1].IsNil()) clip = platform::FromValue<AudioClip*>(args[1]);
            done(clip);
            return {};
        });
    ResourceSystem::instance()->LoadAudio(fullPath, LuaHandleLoadAudioClip(std::move(callback)));
}

void AudioSystem::PreloadAudio(const std::string& path) {
    const std::string full = m_DefaultPath + path;
    // The load may finish after this object is destroyed, so the callback holds a Ref and checks
    // it rather than capturing this.
    platform::Ref<AudioSystem> self(this);
    Load(full, [self, full](AudioClip* clip) {
        // A failed preload is passed over silently; a later play of that path loads it again and
        // reports the failure.
        if (AudioSystem* s = self.Get(); s && clip) s->Cache(full, clip);
    });
}

void AudioSystem::ClearPreloadAudio() {
    m_Clips = {};
}

// ---- playing --------------------------------------------------------------------------------------------

void AudioSystem::PlayTrack(const std::string& track, const std::string& path) {
    auto data = Check(track);
    if (!data) return;
    const std::string full = m_DefaultPath + path;
    // Noted before the load starts, so that a slower, older request can be recognised. If A is
    // asked for and then B, and A arrives last, A no longer matches curPlayPath and is not played.
    if (data->isSolo) data->curPlayPath = full;
    if (AudioClip* clip = Cached(full)) {
        PlayClip(data, clip);
        return;
    }
    platform::Ref<AudioSystem> self(this);
    std::weak_ptr<TrackData> weak = data->weak_from_this();
    Load(full, [self, weak, full](AudioClip* clip) {
        AudioSystem* s = self.Get();
        if (!s) return;
        if (!clip) {
            Log::Error("音频加载失败：" + full);
            return;
        }
        // Cached before the checks below, so even a clip that arrives too late for this request
        // serves the next one.
        s->Cache(full, clip);
        auto d = weak.lock();
        if (!d) return;  // cleared meanwhile
        // Tracks that are not solo skip this test, since their sounds may overlap and an earlier
        // request is still wanted.
        if (d->isSolo && full != d->curPlayPath) {
            Log::Warning("音频过时：" + full);
            return;
        }
        s->PlayClip(d.get(), clip);
    });
}

// Starts a clip in one of three ways: a solo track with fading fades out, swaps the clip and fades
// in; a plain solo track swaps at once; any other track plays a one-shot over what is sounding.
// Ducking follows from the moment the clip starts.
void AudioSystem::PlayClip(TrackData* data, AudioClip* clip) {
    AudioSource* source = data->source.Get();
    if (!source || !clip) return;
    if (data->isSolo && data->isFade) {
        TweenManager& tweens = TweenManager::Instance();
        // Ends a fade still running on this source, whether from an earlier play or a pause, so
        // that two tweens do not drive the same volume.
        tweens.Kill(source);
        // Each half takes half the fade time: with m_FadeTime 2, one second out and one in. With
        // no clip or a volume of 0 there is nothing to fade out, so the first half takes no time.
        const float out = !source->clip() || source->volume() == 0.0f ? 0.0f : m_FadeTime / 2;
        platform::Ref<AudioSource> src(source);
        platform::Ref<AudioClip> next(clip);
        platform::Ref<AudioSystem> self(this);
        std::weak_ptr<TrackData> weak = data->weak_from_this();
        const float in = m_FadeTime / 2;
        tweens
            .Float(source->volume(), 0.0f, out,
                   [src](float v) {
                       if (AudioSource* s = src.Get()) s->SetVolume(v);
                   })
            .SetTarget(source)
            .OnComplete([src, next, self, weak, in] {
                AudioSource* s = src.Get();
                AudioClip* c = next.Get();
                AudioSystem* sys = self.Get();
                // The source, the clip or the system may have gone during the fade-out; then
                // nothing is started.
                if (!s || !c || !sys) return;
                s->SetClip(c);
                s->Play();
                // Ducking begins here, not when the fade-out starts, so its timer covers the new
                // clip's own playing time.
                if (auto d = weak.lock()) sys->Duck(d.get(), c->length());
                TweenManager::Instance()
                    .Float(s->volume(), 1.0f, in,
                           [src](float v) {
                               if (AudioSource* a = src.Get()) a->SetVolume(v);
                           })
                    .SetTarget(s);
            });
        return;
    }
    if (data->isSolo) {
        source->SetClip(clip);
        source->Play();
    } else {
        source->PlayOneShot(clip, source->volume());
    }
    Duck(data, clip->length());
}

void AudioSystem::Duck(TrackData* data, float playTime) {
    if (data->lowerOtherTrack.empty()) return;
    for (const auto& [other, amount] : data->lowerOtherTrack) {
        auto it = m_Tracks.find(other);
        // Subtracts from the stored base, not from the present level, so back-to-back clips do not
        // add up: with base 0 and amount 5, a second clip sends -5 again, not -10.
        if (it != m_Tracks.end()) SendLevel(other, it->second->volume - amount);
    }
    TweenManager& tweens = TweenManager::Instance();
    // A new clip replaces the pending restore, so the lowered levels last until the latest clip's
    // timer runs out rather than the first one's.
    tweens.Kill(&data->lowerOtherTrack);
    platform::Ref<AudioSystem> self(this);
    std::weak_ptr<TrackData> weak = data->weak_from_this();
    tweens
        .DelayedCall(
            playTime + 0.1f,
            [self, weak] {
                AudioSystem* s = self.Get();
                auto d = weak.lock();
                if (!s || !d) return;
                if (AudioSource* src = d->source.Get(); src && src->isPlaying()) return;
                // Reads the rules and base volumes as they are now, so a volume set during the
                // ducking is the one restored.
                for (const auto& [other, amount] : d->lowerOtherTrack) {
                    auto it = s->m_Tracks.find(other);
                    if (it != s->m_Tracks.end()) s->SendLevel(other, it->second->volume);
                }
            },
            true)
        .SetTarget(&data->lowerOtherTrack);
}

// Pauses at once, or fades to silence first when the track fades and the caller does not ask to
// skip it. Unlike PlayClip, this looks at the fade flag alone, not at solo.
void AudioSystem::PauseTrack(const std::string& track, bool ignoreFade) {
    auto data = Check(track);
    if (!data) return;
    AudioSource* source = data->source.Get();
    if (!source) return;
    if (!data->isFade || ignoreFade) {
        source->Pause();
        return;
    }
    TweenManager& tweens = TweenManager::Instance();
    // Also cancels a clip change still in its fade-out, whose completion would otherwise start the
    // next clip after the pause.
    tweens.Kill(source);
    platform::Ref<AudioSource> src(source);
    tweens
        .Float(source->volume(), 0.0f, m_FadeTime / 2,
               [src](float v) {
                   if (AudioSource* s = src.Get()) s->SetVolume(v);
               })
        .SetTarget(source)
        .OnComplete([src] {
            // The volume is left at 0, so a following faded PlayClip skips its fade-out and rises
            // from silence.
            if (AudioSource* s = src.Get()) s->Pause();
        });
}

// Sends the clip the source still holds through PlayClip, so resuming follows the track's fade and
// ducking rules. Does nothing if no clip has been set.
void AudioSystem::ContinueBGM() {
    auto data = Check("BGM");
    if (!data) return;
    AudioSource* source = data->source.Get();
    if (source && source->clip()) PlayClip(data, source->clip());
}

void AudioSystem::PlayTrackCustom(const std::string& track, const std::string& path, bool isLoop) {
    auto data = Check(track);
    if (!data) return;
    const std::string full = m_DefaultPath + path;
    // One path can sound once per track at a time. A request for a path that is still playing or
    // loading is refused with a warning.
    if (data->customSourceDic.count(full)) {
        Log::Warning("重复播放：" + full);
        return;
    }
    AudioSource* source = nullptr;
    // Takes the oldest pooled source. References whose source has been destroyed are dropped on
    // the way, and a new source is made only when the queue runs out.
    while (!source && !data->disableSourceQue.empty()) {
        source = data->disableSourceQue.front().Get();
        data->disableSourceQue.pop_front();
    }
    if (!source) source = CreateSource(*data, true);
    if (!source) {
        Log::Error("AudioSource创建失败");
        return;
    }
    // Set for each play, because a pooled source still carries the flag of its previous use and a
    // new one carries the track's.
    source->SetLoop(isLoop);
    // Entered before the clip is there, so that a duplicate request is refused and StopTrackCustom
    // can cancel while the load is under way.
    data->customSourceDic[full] = source;
    platform::Ref<AudioSource> src(source);
    auto start = [src](AudioClip* clip) {
        if (AudioSource* s = src.Get()) {
            s->SetClip(clip);
            s->Play();
        }
    };
    AudioClip* cached = Cached(full);
    if (cached) {
        start(cached);
    } else {
        platform::Ref<AudioSystem> self(this);
        std::weak_ptr<TrackData> weak = data->weak_from_this();
        Load(full, [self, weak, src, full, start](AudioClip* clip) {
            AudioSystem* s = self.Get();
            auto d = weak.lock();
            if (!s) return;
            if (!clip) {
                if (d) {
                    auto it = d->customSourceDic.find(full);
                    // The path may have been stopped and requested again during the load. The
                    // entry is undone only if it still holds this source, which then returns to
                    // the pool.
                    if (it != d->customSourceDic.end() && it->second == src) {
                        d->customSourceDic.erase(it);
                        d->disableSourceQue.push_back(src);
                    }
                }
                Log::Error("音频加载失败：" + full);
                return;
            }
            s->Cache(full, clip);
            // The empty iterator merely fills the type when the track is gone; the test of d comes
            // first in the condition below, so it is never compared.
            auto it = d ? d->customSourceDic.find(full) : decltype(d->customSourceDic.end()){};
            if (!d || it == d->customSourceDic.end() || it->second != src) {
                Log::Warning("音频过时：" + full);
                return;
            }
            start(clip);
        });
    }
    if (!isLoop) {
        TweenManager& tweens = TweenManager::Instance();
        // Clears tweens left on a reused source, so that an old timer cannot release the new
        // sound.
        tweens.Kill(source);
        // The clip's length is known once it is here; a clip still loading ends after its load plus length.
        platform::Ref<AudioSystem> self(this);
        std::weak_ptr<TrackData> weak = data->weak_from_this();
        // Gives the source back after the clip has run, provided the path is still held by the
        // same source; a sound stopped earlier has already been released.
        auto release = [self, weak, full, src] {
            AudioSystem* s = self.Get();
            auto d = weak.lock();
            if (!s || !d) return;
            auto it = d->customSourceDic.find(full);
            if (it != d->customSourceDic.end() && it->second == src) s->ReleaseCustom(d.get(), full);
        };
        const float length = cached ? cached->length() : 0.0f;
        if (cached) {
            tweens.DelayedCall(length, release, true).SetTarget(source);
        } else {
            // Waits for the clip: polls each frame until it plays, then counts its length.
            auto wait = std::make_shared<std::function<void()>>();
            // The function refers to itself weakly, because a strong reference inside its own
            // closure would form a cycle and never be freed. Between polls the pending delayed
            // call keeps it alive.
            std::weak_ptr<std::function<void()>> again = wait;
            *wait = [src, release, again, weak, full] {
                AudioSource* s = src.Get();
                auto d = weak.lock();
                auto it = d ? d->customSourceDic.find(full) : decltype(d->customSourceDic.end()){};
                if (!s || !d || it == d->customSourceDic.end() || it->second != src) {
                    return;  // stopped, failed or cleared meanwhile
                }
                if (AudioClip* c = s->clip(); c && s->isPlaying()) {
                    // Counts only what is left to play: a clip of 4 seconds first seen at 0.1 is
                    // released after 3.9.
                    TweenManager::Instance().DelayedCall(c->length() - s->time(), release, true).SetTarget(s);
                    return;
                }
                if (auto next = again.lock())
                    TweenManager::Instance()
                        .DelayedCall(
                            0.0f, [next] { (*next)(); }, true)
                        .SetTarget(s);
            };
            // Tagged with the source, so ReleaseCustom, which kills the source's tweens, ends the
            // polling too.
            tweens
                .DelayedCall(
                    0.0f, [wait] { (*wait)(); }, true)
                .SetTarget(source);
        }
    }
}

// The single way from playing back to the pool, used by both the end timer and an explicit stop.
// An unknown path is ignored.
void AudioSystem::ReleaseCustom(TrackData* data, const std::string& fullPath) {
    auto it = data->customSourceDic.find(fullPath);
    if (it == data->customSourceDic.end()) return;
    // Copied out first, because erasing the entry destroys the reference it holds.
    platform::Ref<AudioSource> src = it->second;
    if (AudioSource* s = src.Get()) {
        s->Stop();
        // Killed before the source is pooled, so no timer or poll of this sound acts on the
        // source's next use.
        TweenManager::Instance().Kill(s);
    }
    data->customSourceDic.erase(it);
    data->disableSourceQue.push_back(src);
}

void AudioSystem::StopTrackCustom(const std::string& track, const std::string& path) {
    auto data = Check(track);
    if (!data) return;
    ReleaseCustom(data, m_DefaultPath + path);
}

// The shortcuts from here on fix the track name; each name must match a mixer group or Check logs
// an error and the call does nothing.
void AudioSystem::PlayBGM(const std::string& path) {
    PlayTrack("BGM", path);
}
void AudioSystem::PauseBGM(bool ignoreFade) {
    PauseTrack("BGM", ignoreFade);
}
void AudioSystem::PlayEffect(const std::string& path) {
    PlayTrack("Effect", path);
}
void AudioSystem::PlayEffectCustom(const std::string& path, bool isLoop) {
    PlayTrackCustom("Effect", path, isLoop);
}
void AudioSystem::StopEffectCustom(const std::string& path) {
    StopTrackCustom("Effect", path);
}
void AudioSystem::PlayVoice(const std::string& path) {
    PlayTrack("Voice", path);
}

// Hands out the track's main source, not its custom ones. Null for an unknown track or when set-up
// fails.
AudioSource* AudioSystem::GetTrackAudioSouce(const std::string& trackName) {
    auto data = Check(trackName);
    return data ? data->source.Get() : nullptr;
}

// Binds the system for scripts. Names given with a value are optional arguments: leaving out
// ignoreFade in PauseTrack or isLoop in the custom plays means false, while PauseBGM declares no
// default.
void RegisterAudioSystemTypes() {
    auto b = platform::Register<AudioSystem>("AudioSystem");
    b.Base<platform::Behaviour>();
    RegisterSingletonMembers(b);
    b.Doc(
         "Tracks of the audio mixer: music with fades, effects, voice with ducking, custom sounds, a clip "
         "cache.")
        .Property("audioMixer", &AudioSystem::audioMixer)
        .Property("audioParentTrn", &AudioSystem::audioParentTrn)
        .Property("fadeTime", &AudioSystem::fadeTime, &AudioSystem::SetFadeTime)
        .Property("minVolume", &AudioSystem::minVolume, &AudioSystem::SetMinVolume)
        .Property("DefaultTrack", &AudioSystem::DefaultTrack, &AudioSystem::SetDefaultTrack)
        .Property("DefaultPath", &AudioSystem::DefaultPath, &AudioSystem::SetDefaultPath)
        .Method("Initialize", &AudioSystem::Initialize)
        .Method("Clear", &AudioSystem::Clear)
        .Method("SetTrackVolume", &AudioSystem::SetTrackVolume, {"track", "volume"})
        .Method("SetTrackIsLoop", &AudioSystem::SetTrackIsLoop, {"track", "isLoop"})
        .Method("SetTrackIsSolo", &AudioSystem::SetTrackIsSolo, {"track", "isSolo"})
        .Method("SetTrackIsFade", &AudioSystem::SetTrackIsFade, {"track", "isFade"})
        .Method("AddTrackLower", &AudioSystem::AddTrackLower, {"track", "otherTrack", "volume"})
        .Method("RemoveTrackLower", &AudioSystem::RemoveTrackLower, {"track", "otherTrack"})
        .Method("PlayTrack", &AudioSystem::PlayTrack, {"track", "path"})
        .Method("PauseTrack", &AudioSystem::PauseTrack, {"track", {"ignoreFade", false}})
        .Method("PlayTrackCustom", &AudioSystem::PlayTrackCustom, {"track", "path", {"isLoop", false}})
        .Method("StopTrackCustom", &AudioSystem::StopTrackCustom, {"track", "path"})
        .Method("PlayBGM", &AudioSystem::PlayBGM, {"path"})
        .Method("PauseBGM", &AudioSystem::PauseBGM, {"ignoreFade"})
        .Method("ContinueBGM", &AudioSystem::ContinueBGM)
        .Method("PlayEffect", &AudioSystem::PlayEffect, {"path"})
        .Method("PlayEffectCustom", &AudioSystem::PlayEffectCustom, {"path", {"isLoop", false}})
        .Method("StopEffectCustom", &AudioSystem::StopEffectCustom, {"path"})
        .Method("PlayVoice", &AudioSystem::PlayVoice, {"path"})
        .Method("GetTrackAudioSouce", &AudioSystem::GetTrackAudioSouce, {"trackName"})
        .Method("PreloadAudio", &AudioSystem::PreloadAudio, {"path"})
        .Method("ClearPreloadAudio", &AudioSystem::ClearPreloadAudio);
}
