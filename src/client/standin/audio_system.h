#pragma once
// Stand-in for `AudioSystem` until the audio subsystem lands: the same name and the operation the start
// scene calls. Delete this header and its .cpp when the real class arrives.
#include "shell/singleton.h"

namespace shell_standin {

class AudioSystem : public Singleton<AudioSystem> {
public:
    void Initialize();
    int initializeCount = 0;
};

}  // namespace shell_standin

using shell_standin::AudioSystem;
