/*
 * Each run raises the counter and sets the flag, awaiting nothing.
 */
#include "client/standin/tap_game_ads_sdk.h"

namespace shell_standin {

platform::Routine TapGameAdsSDK::Initialize() {
    ++initializeCount;
    m_IsSDKInit = true;
    co_return;
}

}  // namespace shell_standin
