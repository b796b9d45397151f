#pragma once
// Stand-in for `ResourceSystem` until the content subsystem lands: the same name and the operations the
// start-up flow calls. Delete this header and its .cpp when the real class arrives.
#include "shell/singleton.h"

namespace shell_standin {

class ResourceSystem : public Singleton<ResourceSystem> {
public:
    // The real service empties its atlas-sprite cache here; this one has none.
    void Initialize();
    // Lets the content system drop the assets that nothing holds.
    void CleanAll();

    int initializeCount = 0;
    int cleanAllCount = 0;
};

}  // namespace shell_standin

using shell_standin::ResourceSystem;
