/*
 * Counts the calls to Close and does nothing else.
 */
#include "shell/standin/network_system.h"

namespace shell_standin {

void NetworkSystem::Close() {
    ++closeCount;
}

}  // namespace shell_standin
