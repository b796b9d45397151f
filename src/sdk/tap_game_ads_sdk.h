#pragma once
// TapGameAdsSDK: reward-video ads. Initialises the TapTap ad SDK, loads one reward video at a time, shows it
// on request and, once the ad network confirms the reward, calls the scripts' success callback as soon as
// the game-server connection is up (reconnecting every half second while it is down).
#include <functional>
#include <memory>
#include <string>

#include "lua/lua_delegates.h"
#include "lua/lua_routine.h"
#include "platform/core/routine.h"
#include "platform/sdk/tap_ad_sdk.h"
#include "shell/singleton.h"

class TapGameAdsSDK : public Singleton<TapGameAdsSDK> {
public:
    static constexpr const char* kPersonalAdsKey = "TAPAD_SDK_PERSONAL_ADS";
    static constexpr const char* kMediaIdSetting = "TAPAD_MEDIA_ID";
    static constexpr const char* kMediaKeySetting = "TAPAD_MEDIA_KEY";
    static constexpr const char* kSpaceIdSetting = "TAPAD_SPACE_ID";
    static constexpr const char* kRewardNameSetting = "TAPAD_REWARD_NAME";
    static constexpr const char* kMediaName = "珊瑚小馆（TapTap测试）";

    LuaDelegateVoid AdsSuccessFunc;
    LuaDelegateVoid AdsFailFunc;
    std::function<void()> onInitedCallback;

    bool IsSDKInit() const { return m_IsSDKInit; }
    bool IsPersonalAds() const { return m_IsPersonalAds; }
    void SetIsPersonalAds(bool value);

    platform::Routine Initialize();
    void GetAds();
    void PlayAds();
    bool GetIsInAds() const { return m_isInAds; }

    // The current ad (tests and diagnostics); null before the first load.
    const platform::TapRewardVideoAd* currentAd() const { return _tapRewardAd.get(); }
    int rewardsPending() const { return m_RewardsPending; }

protected:
    void Awake() override;

private:
    platform::TapAdConfig Config() const;
    platform::Routine Award();

    bool m_IsPersonalAds = true;
    bool m_isInAds = false;
    bool m_IsSDKInit = false;
    bool m_WaitSDKInitialized = false;
    int m_RewardsPending = 0;
    std::unique_ptr<platform::TapRewardVideoAd> _tapRewardAd;
};
