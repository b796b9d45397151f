#pragma once
// Decodes a streamed clip while it plays, converted to the output rate. Used by the mixer thread only.
#include <samplerate.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "platform/audio/clip_data.h"
#include "platform/audio/sndfile_memory.h"

namespace platform {

class ClipStream {
public:
    ClipStream(std::shared_ptr<const ClipData> clip, int rate);
    ~ClipStream();
    ClipStream(const ClipStream&) = delete;
    ClipStream& operator=(const ClipStream&) = delete;

    // Fills up to `frames` interleaved frames (the clip's channel count) at the output rate, starting over
    // at the end when looping; returns the frames written (fewer only at the end of a non-looping clip).
    int Read(float* out, int frames, bool loop);

private:
    int Decode(float* out, int frames, bool loop);
    void Rewind();

    std::shared_ptr<const ClipData> m_Clip;
    SndfileMemory m_In;
    int m_Channels;
    double m_Ratio;
    SRC_STATE* m_Src = nullptr;
    std::vector<float> m_In_Buffer;
    long m_InFrames = 0;  // decoded frames in m_In_Buffer not yet converted
    long m_InOffset = 0;
    bool m_Ended = false;  // the decoder gave its last frame
};

}  // namespace platform
