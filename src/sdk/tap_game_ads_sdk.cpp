// A verified reward is owed to the player until the scripts got it: the award routine runs on this
// component and keeps trying the game-server connection, so a reward verified while offline is delivered
// once, after the reconnection.
#include "sdk/tap_game_ads_sdk.h"

#include "net/network_system.h"
#include "platform/core/log.h"
#include "platform/prefs/prefs.h"
#include "platform/reflect/type_builder.h"
#include "platform/settings/settings.h"
#include "sdk/sdk_prefs.h"
#include "sdk/tap_game_sdk.h"
#include "sdk/tap_game_sdk_listener.h"
#include "shell/logger.h"
#include "shell/singleton_registration.h"

namespace {

// Null when there is no service. The SDK callbacks below may run late, so they fetch the service
// here and test it instead of capturing this.
TapGameAdsSDK* LiveService() {
    return TapGameAdsSDK::HasInstance() ? TapGameAdsSDK::instance() : nullptr;
}

// A missing setting gives 0, so an unset media or space id reaches the ad SDK as 0.
long long SettingNumber(const char* key) {
    return platform::Settings::Current()->GetInt(key, 0);
}

void Debug(const std::string& line) {
    Logger::Debug(line);
}

}  // namespace

// The callback is set before Initialize can need it: the SDK's answer sets m_IsSDKInit only
// through onInitedCallback, and without that Initialize would go on waiting. SetIsPersonalAds
// sends nothing at this point because the SDK is not initialised yet.
void TapGameAdsSDK::Awake() {
    platform::Prefs& prefs = SdkPrefs();
    if (prefs.HasKey(kPersonalAdsKey)) (void)prefs.GetInt(kPersonalAdsKey);  // read; it changes nothing
    SetIsPersonalAds(true);
    onInitedCallback = [] {
        if (TapGameAdsSDK* self = LiveService()) self->m_IsSDKInit = true;
        Debug("TapGameAdsSDK 初始化完毕");
    };
    platform::TapAdSdk::RequestPermissionIfNecessary();
}

void TapGameAdsSDK::SetIsPersonalAds(bool) {
    // Personalised ads stay on whatever the scripts ask.
    m_IsPersonalAds = true;
    // Before initialisation there is nothing to update: Initialize passes the same Config() to
    // Init later.
    if (m_IsSDKInit) platform::TapAdSdk::UpdateConfig(Config());
}

// Built afresh from the current settings on each call, so Init and UpdateConfig share one source.
// A changed setting reaches the SDK with the next of these calls.
platform::TapAdConfig TapGameAdsSDK::Config() const {
    auto settings = platform::Settings::Current();
    platform::TapAdConfig c;
    c.mediaId = SettingNumber(kMediaIdSetting);
    c.mediaName = kMediaName;
    c.mediaKey = settings->GetString(kMediaKeySetting);
    c.mediaVersion = "1";
    c.channel = "taptap";
    c.tapClientId = settings->GetString(TapGameSDK::kClientIdSetting);
    c.enableDebugLog = true;
    c.shakeEnabled = false;
    c.data = m_IsPersonalAds ? "1" : "0";
    return c;
}

// Clears both flags first, so each run initialises the SDK anew. The loop then requests Init once
// and looks at m_IsSDKInit every second. If the answer comes 1.4 seconds after the start, the
// check at about 2 seconds sees it, loads the first ad and ends. Without an answer the routine
// keeps waiting and does not ask again.
platform::Routine TapGameAdsSDK::Initialize() {
    m_IsSDKInit = false;
    m_WaitSDKInitialized = false;
    for (;;) {
        if (m_IsSDKInit) {
            GetAds();
            co_return;
        }
        if (!m_WaitSDKInitialized) {
            m_WaitSDKInitialized = true;
            platform::TapAdSdk::Init(Config(), platform::TapAdCustomController{}, [] {
                // The callback is read when the answer arrives, so a replacement set in the
                // meantime is the one that runs. A replacement must set m_IsSDKInit too, or the
                // routine does not end.
                if (TapGameAdsSDK* self = LiveService(); self && self->onInitedCallback)
                    self->onInitedCallback();
            });
        }
        co_await platform::WaitForSeconds{1.0f};
    }
}

// Replaces the current ad with a newly requested one. Called too early, it starts initialisation
// and tells the listeners that loading failed; Initialize calls it again once the SDK is ready, so
// the caller need not repeat the request.
void TapGameAdsSDK::GetAds() {
    if (!m_IsSDKInit) {
        Debug("TapAd 需要先初始化!");
        StartRoutine(Initialize());
        TapGameSDKListener::Broadcast(sceneObject(), [](TapGameSDKListener& l) { l.OnLoadAdsFailNootify(); });
        return;
    }
    // The old ad is disposed of before its object is destroyed and before the next is created, so
    // two ads are not held at once.
    if (_tapRewardAd) {
        _tapRewardAd->Dispose();
        _tapRewardAd.reset();
    }
    platform::TapAdRequest request;
    request.spaceId = SettingNumber(kSpaceIdSetting);
    request.extra1 = "{}";
    request.rewardName = platform::Settings::Current()->GetString(kRewardNameSetting);
    request.rewardCount = 9;
    // Without a TapGameSDK the request's userId is left untouched; with one but nobody signed in,
    // it becomes an empty text.
    if (TapGameSDK::HasInstance()) request.userId = TapGameSDK::instance()->GetOpenId();
    _tapRewardAd = std::make_unique<platform::TapRewardVideoAd>(request);
    Debug("RewardVideoAdLoadListener RewardVideoAdLoadListener");
    platform::RewardVideoAdLoadListener listener;
    listener.onLoad = [] { Debug("RewardVideoAdLoadListener OnRewardVideoAdLoad"); };
    listener.onCached = [] { Debug("RewardVideoAdLoadListener OnRewardVideoAdCached"); };
    listener.onError = [](int code, const std::string& message) {
        platform::Log::Error("RewardVideoAdLoadListener OnError" + std::to_string(code) + ", " + message);
    };
    _tapRewardAd->Load(listener);
}

// Shows the current ad and wires its events to the scripts. With no ad object, the scripts' fail
// callback runs and nothing is shown.
void TapGameAdsSDK::PlayAds() {
    if (!_tapRewardAd) {
        if (AdsFailFunc) (void)AdsFailFunc.TryCall();
        platform::Log::Error("广告视频未加载完毕，无法播放。");
        return;
    }
    Debug("RewardVideoInteractionListener RewardVideoInteractionListener");
    // Captures nothing and is copied into the callbacks, which may run after PlayAds has returned.
    const auto log = [](const char* name) { Debug(std::string("RewardVideoInteractionListener ") + name); };
    platform::RewardVideoInteractionListener l;
    l.onAdShow = [log] {
        log("OnAdShow");
        // GetIsInAds is true from this event until OnAdClose clears it.
        if (TapGameAdsSDK* self = LiveService()) self->m_isInAds = true;
    };
    l.onAdValidShow = [log] { log("OnAdValidShow"); };
    l.onAdClick = [log] { log("OnAdClick"); };
    l.onSkippedVideo = [log] { log("OnSkippedVideo"); };
    l.onVideoComplete = [log] { log("OnVideoComplete"); };
    l.onRewardVerify = [log](bool, int, const std::string&, int, const std::string&) {
        log("OnRewardVerify");
        if (TapGameAdsSDK* self = LiveService()) {
            // Counted before the routine starts, so rewardsPending() covers a reward from its
            // verification on. Two rewards verified offline give 2 and two Award routines; each
            // takes one off when it delivers.
            ++self->m_RewardsPending;
            self->StartRoutine(self->Award());
        }
    };
    l.onAdClose = [log] {
        log("OnAdClose");
        TapGameAdsSDK* self = LiveService();
        if (!self) return;
        self->m_isInAds = false;
        TapGameSDKListener::Broadcast(self->sceneObject(), [](TapGameSDKListener& t) { t.OnAdsClose(); });
    };
    l.onVideoError = [log] {
        log("OnVideoError");
        if (TapGameAdsSDK* self = LiveService(); self && self->AdsFailFunc) (void)self->AdsFailFunc.TryCall();
    };
    _tapRewardAd->Show(l);
}

// Delivers one reward. While the connection is down it checks every half second, and it ends after
// a single delivery.
platform::Routine TapGameAdsSDK::Award() {
    for (;;) {
        NetworkSystem* net = NetworkSystem::instance();
        if (net->connected()) {
            // Taken off before the script call, so a callback that is unset or fails still settles
            // the reward: a failure is logged and not tried again.
            --m_RewardsPending;
            if (AdsSuccessFunc) {
                if (auto r = AdsSuccessFunc.TryCall(); !r)
                    Logger::Error("TapGameAdsSDK AdsSuccessFunc " + r.error.ToString());
            }
            co_return;
        }
        // A new attempt starts only when none is under way, so the half-second checks do not pile
        // up connection requests.
        if (!net->isConnecting()) net->NoParamConnect();
        co_await platform::WaitForSeconds{0.5f};
    }
}

namespace {

// Wraps a function that makes the routine, not a routine already made, together with the name it
// goes by.
template <class F>
HostRoutine Host(const char* name, F make) {
    return HostRoutine{std::function<platform::Routine()>(std::move(make)), name};
}

}  // namespace

void RegisterTapGameAdsSdkTypes() {
    using namespace platform;
    // The builder is kept in a variable because RegisterSingletonMembers has to add the shared
    // singleton members to this same type.
    auto b = Register<TapGameAdsSDK>("TapGameAdsSDK");
    b.Base<Behaviour>().Doc("Reward-video ads: load, show, and the reward once the server connection is up.");
    RegisterSingletonMembers(b);
    b.Field("AdsSuccessFunc", &TapGameAdsSDK::AdsSuccessFunc)
        .Field("AdsFailFunc", &TapGameAdsSDK::AdsFailFunc)
        .Property("IsSDKInit", &TapGameAdsSDK::IsSDKInit)
        .Property("IsPersonalAds", &TapGameAdsSDK::IsPersonalAds, &TapGameAdsSDK::SetIsPersonalAds)
        .Method("Initialize",
                [](TapGameAdsSDK& s) {
                    // The function holds the component by reference, so it may only be called
                    // while the component exists.
                    return Host("TapGameAdsSDK.Initialize", [&s] { return s.Initialize(); });
                })
        .Method("GetAds", &TapGameAdsSDK::GetAds)
        .Method("PlayAds", &TapGameAdsSDK::PlayAds)
        .Method("GetIsInAds", &TapGameAdsSDK::GetIsInAds);
}
