#pragma once
// What the main thread asks of the mixer thread. Commands apply, in order, at the output position reached
// by the last Advance.
#include <cstdint>
#include <memory>

#include "platform/audio/clip_data.h"

namespace platform {

enum class MixOp : std::uint8_t {
    None,
    AddGroup,         // id = group, arg = parent group (-1 for a root)
    RemoveGroup,      // id
    SetGroupGain,     // id, value = decibels
    AddSource,        // id = source
    RemoveSource,     // id
    SetSourceGroup,   // id, arg = group (-1: straight to the output)
    SetSourceVolume,  // id, value = 0..1
    SetSourceLoop,    // id, arg = 0/1
    Play,             // id, clip: replaces the source's clip and starts it from the beginning
    PlayOneShot,      // id, clip, value = volume scale
    Pause,            // id
    UnPause,          // id
    Stop,             // id: the clip and every one-shot
    Advance,          // frames = output position to render up to
    Quit,
};

struct MixCommand {
    MixOp op = MixOp::None;
    std::int32_t arg = 0;
    std::uint32_t id = 0;
    float value = 0.0f;
    std::int64_t frames = 0;
    std::shared_ptr<const ClipData> clip;
};

}  // namespace platform
