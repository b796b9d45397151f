#pragma once
// Stand-in for `TapGameAdsSDK` until its subsystem lands: the same name and the operations the start-up flow
// calls. Initialize() ends at once and marks the SDK initialised. Delete this header and its .cpp when the
// real class arrives.
#include "platform/core/routine.h"
#include "shell/singleton.h"

namespace shell_standin {

class TapGameAdsSDK : public Singleton<TapGameAdsSDK> {
public:
    bool IsSDKInit() const { return m_IsSDKInit; }
    platform::Routine Initialize();
    // How many times Initialize ran (tests).
    int initializeCount = 0;

private:
    bool m_IsSDKInit = false;
};

}  // namespace shell_standin

using shell_standin::TapGameAdsSDK;
