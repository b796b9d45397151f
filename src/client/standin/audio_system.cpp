/*
 * Only counts the Initialize calls; nothing is opened or played.
 */
#include "client/standin/audio_system.h"

namespace shell_standin {

void AudioSystem::Initialize() {
    ++initializeCount;
}

}  // namespace shell_standin
