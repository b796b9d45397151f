#pragma once
// Stand-in for `NetworkSystem` until the network subsystem lands: the same name and the operation the
// recovery path calls. Delete this header and its .cpp when the real class arrives.
#include "shell/singleton.h"

namespace shell_standin {

class NetworkSystem : public Singleton<NetworkSystem> {
public:
    // Closes the server connection (there is none here).
    void Close();

    int closeCount = 0;
};

}  // namespace shell_standin

using shell_standin::NetworkSystem;
