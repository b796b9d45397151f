#pragma once
// A keyed list of effect sounds on a scene object, played by position (from 1) or by key.
#include <string>
#include <vector>

#include "platform/core/behaviour.h"

struct AudioData {
    AudioData() = default;
    AudioData(std::string key, std::string audioPath)
        : Key(std::move(key)), AudioPath(std::move(audioPath)) {}
    std::string Key;
    std::string AudioPath;
};

class PlayAudioComponent : public platform::Behaviour {
public:
    PlayAudioComponent() = default;
    PlayAudioComponent& operator=(const PlayAudioComponent& o);

    std::vector<AudioData> audioDataList{AudioData("click", "418-FacilityClick.MP3")};

    void PlayAudio(int idx = 1);
    void PlayAudio(const std::string& key);
};
