#pragma once
// The TapTap ad SDK, simulated: initialisation with its completion callback, reward-video ads that load
// with a load listener and show with an interaction listener, answered as the device scenario says, on the
// main thread between frames.
#include <functional>
#include <memory>
#include <string>

namespace platform {

struct TapAdConfig {
    long long mediaId = 0;
    std::string mediaName;
    std::string mediaKey;
    std::string mediaVersion;
    std::string channel;
    std::string tapClientId;
    bool enableDebugLog = false;
    bool shakeEnabled = false;
    std::string data;  // "1" personalised ads, "0" not
};

// The answers the game gives the ad SDK about device information it may use.
struct TapAdCustomController {
    bool canUseLocation = false;
    bool canUsePhoneState = false;
    bool canUseWifiState = false;
    bool canUseWriteExternal = false;
    bool alistAllowed = false;  // may read the app list
    bool canUseAndroidId = false;
};

struct TapAdRequest {
    long long spaceId = 0;
    std::string extra1 = "{}";
    std::string rewardName;
    int rewardCount = 0;
    std::string userId;
};

struct RewardVideoAdLoadListener {
    std::function<void()> onLoad;    // OnRewardVideoAdLoad
    std::function<void()> onCached;  // OnRewardVideoAdCached
    std::function<void(int code, const std::string& message)> onError;
};

struct RewardVideoInteractionListener {
    std::function<void()> onAdShow, onAdValidShow, onAdClick, onSkippedVideo, onVideoComplete, onAdClose,
        onVideoError;
    std::function<void(bool verify, int amount, const std::string& name, int code, const std::string& msg)>
        onRewardVerify;
};

class TapRewardVideoAd {
public:
    explicit TapRewardVideoAd(TapAdRequest request);
    const TapAdRequest& request() const { return m_Request; }
    void Load(RewardVideoAdLoadListener listener);
    void Show(RewardVideoInteractionListener listener);
    void Dispose();
    bool disposed() const { return m_Disposed; }
    bool loaded() const { return m_Loaded; }

private:
    TapAdRequest m_Request;
    bool m_Loaded = false;
    bool m_Disposed = false;
    std::shared_ptr<bool> m_Alive = std::make_shared<bool>(true);
};

class TapAdSdk {
public:
    static void Init(const TapAdConfig& config, const TapAdCustomController& controller,
                     std::function<void()> onInited);
    static void UpdateConfig(const TapAdConfig& config);
    static void RequestPermissionIfNecessary();
    static bool initialized();
    static const TapAdConfig& config();
    static int initRequests();
    static int disposedAds();
    static void Reset();
};

}  // namespace platform
