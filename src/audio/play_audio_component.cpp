/*
 * Plays one entry of a component's sound list as an effect, chosen by position or by key, and
 * registers both types for reflection. A lookup that fails logs a warning and plays nothing.
 */
#include "audio/play_audio_component.h"

#include "audio/audio_system.h"
#include "platform/core/log.h"
#include "platform/reflect/type_builder.h"

PlayAudioComponent& PlayAudioComponent::operator=(const PlayAudioComponent& o) {
    platform::Behaviour::operator=(o);
    audioDataList = o.audioDataList;
    return *this;
}

// Positions count from 1: with three entries, 3 plays element 2, while 0 and 4 are refused. An
// empty list refuses every index.
void PlayAudioComponent::PlayAudio(int idx) {
    const int count = static_cast<int>(audioDataList.size());
    if (idx < 1 || idx > count) {
        platform::Log::Warning("超出List索引: " + std::to_string(idx) + " " + std::to_string(count));
        return;
    }
    AudioSystem::instance()->PlayEffect(audioDataList[static_cast<std::size_t>(idx - 1)].AudioPath);
}

// Searches from the front and stops at the first match, so of two entries with the same key only
// the earlier is heard.
void PlayAudioComponent::PlayAudio(const std::string& key) {
    for (const AudioData& d : audioDataList)
        if (d.Key == key) {
            AudioSystem::instance()->PlayEffect(d.AudioPath);
            return;
        }
    platform::Log::Warning("没有找到Key: " + key);
}

// Both overloads share one name, so Overload picks each by its signature. The default idx of 1 is
// repeated because a member pointer does not carry default arguments.
GS_REGISTRATION {
    platform::Register<AudioData>("AudioData")
        .Doc("One keyed sound of a PlayAudioComponent.")
        .Constructor<std::string, std::string>({"key", "audioPath"})
        .Field("Key", &AudioData::Key)
        .Serialized()
        .Field("AudioPath", &AudioData::AudioPath)
        .Serialized();
    platform::Register<PlayAudioComponent>("PlayAudioComponent")
        .Base<platform::Behaviour>()
        .Doc("A keyed list of effect sounds, played by position (from 1) or by key.")
        .Field("audioDataList", &PlayAudioComponent::audioDataList)
        .Serialized()
        .Method("PlayAudio", platform::Overload<void(int)>(&PlayAudioComponent::PlayAudio),
                platform::Params{{"idx", 1}})
        .Method("PlayAudio", platform::Overload<void(const std::string&)>(&PlayAudioComponent::PlayAudio),
                {"key"});
}
