/*
 * Completes without awaiting anything, with the count raised and m_IsSDKInit set.
 */
#include "client/standin/tap_game_sdk.h"

namespace shell_standin {

platform::Routine TapGameSDK::Initialize() {
    ++initializeCount;
    m_IsSDKInit = true;
    co_return;
}

}  // namespace shell_standin
