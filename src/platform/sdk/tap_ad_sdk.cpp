/*
 * Answers ad calls from the current scenario, which Init, Load and Show read when called; their
 * listeners run later through SdkCallbacks, not inside the call. Show plays only after a
 * successful Load has been delivered, because that delivery sets the loaded flag. Configuration,
 * counters and the initialised flag are shared by all ads and cleared by Reset, while the loaded
 * and disposed flags belong to the ad object.
 */
#include "platform/sdk/tap_ad_sdk.h"

#include "platform/core/log.h"
#include "platform/sdk/device_scenario.h"
#include "platform/sdk/sdk_callbacks.h"

namespace platform {

namespace {

struct State {
    bool initialized = false;
    TapAdConfig config;
    int initRequests = 0;
    int disposed = 0;
};

State& S() {
    static State state;
    return state;
}

}  // namespace

TapRewardVideoAd::TapRewardVideoAd(TapAdRequest request) : m_Request(std::move(request)) {}

void TapRewardVideoAd::Load(RewardVideoAdLoadListener listener) {
    auto scenario = DeviceScenario::Current();
    // A weak pointer lets the callback notice that the ad was destroyed or disposed during the
    // delay without keeping it alive.
    std::weak_ptr<bool> alive = m_Alive;
    SdkCallbacks::After(scenario->adsLoadDelay, [this, alive, scenario, listener] {
        // The expiry test must stay first: m_Disposed is read through `this`, which may be gone
        // once the pointer has expired.
        if (alive.expired() || m_Disposed) return;
        if (!scenario->adsLoadOk) {
            if (listener.onError) listener.onError(scenario->adsLoadErrorCode, scenario->adsLoadErrorMessage);
            return;
        }
        m_Loaded = true;
        if (listener.onLoad) listener.onLoad();
        if (listener.onCached) listener.onCached();
    });
}

void TapRewardVideoAd::Show(RewardVideoInteractionListener l) {
    auto scenario = DeviceScenario::Current();
    std::weak_ptr<bool> alive = m_Alive;
    // An ad that never loaded (or failed to) fails to play, as the SDK reports it.
    if (!m_Loaded || m_Disposed || scenario->adsShow == DeviceScenario::ShowOutcome::Error) {
        SdkCallbacks::After(0.0, [alive, l] {
            if (!alive.expired() && l.onVideoError) l.onVideoError();
        });
        return;
    }
    SdkCallbacks::After(0.0, [alive, l] {
        if (alive.expired()) return;
        if (l.onAdShow) l.onAdShow();
        if (l.onAdValidShow) l.onAdValidShow();
    });
    // Copied now because the later callback does not capture `this` and so cannot read m_Request.
    const auto outcome = scenario->adsShow;
    const std::string rewardName = m_Request.rewardName;
    const int rewardCount = m_Request.rewardCount;
    SdkCallbacks::After(scenario->adsShowSeconds, [alive, l, outcome, rewardName, rewardCount] {
        if (alive.expired()) return;
        // Reward gives complete, verify, close; NoReward gives complete, close; Skip gives
        // skipped, close. The close call comes last in all three.
        if (outcome == DeviceScenario::ShowOutcome::Skip) {
            if (l.onSkippedVideo) l.onSkippedVideo();
        } else {
            if (l.onVideoComplete) l.onVideoComplete();
        }
        if (outcome == DeviceScenario::ShowOutcome::Reward && l.onRewardVerify)
            l.onRewardVerify(true, rewardCount, rewardName, 0, "ok");
        if (l.onAdClose) l.onAdClose();
    });
}

void TapRewardVideoAd::Dispose() {
    if (m_Disposed) return;
    m_Disposed = true;
    *m_Alive = false;
    // Replacing the pointer drops the ad's reference to the old flag, so callbacks already
    // scheduled expire. A Show after disposal holds the new one and can still report its error.
    m_Alive = std::make_shared<bool>(false);
    ++S().disposed;
}

void TapAdSdk::Init(const TapAdConfig& config, const TapAdCustomController&, std::function<void()> onInited) {
    ++S().initRequests;
    S().config = config;
    auto scenario = DeviceScenario::Current();
    SdkCallbacks::After(scenario->adsInitDelay, [onInited = std::move(onInited)] {
        // Set before the callback runs, so code inside onInited already sees initialized() as
        // true.
        S().initialized = true;
        if (onInited) onInited();
    });
}

void TapAdSdk::UpdateConfig(const TapAdConfig& config) {
    S().config = config;
}

void TapAdSdk::RequestPermissionIfNecessary() {}

bool TapAdSdk::initialized() {
    return S().initialized;
}

const TapAdConfig& TapAdSdk::config() {
    return S().config;
}

int TapAdSdk::initRequests() {
    return S().initRequests;
}

int TapAdSdk::disposedAds() {
    return S().disposed;
}

void TapAdSdk::Reset() {
    S() = State{};
}

}  // namespace platform
