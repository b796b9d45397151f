/*
 * The routine counts its run, marks the SDK initialised and ends without waiting.
 */
#include "client/standin/game_sdk.h"

namespace shell_standin {

platform::Routine GameSDK::Initialize() {
    ++initializeCount;
    m_IsSDKInit = true;
    co_return;
}

}  // namespace shell_standin
