// TapGameAdsSDK against device scenarios and a real game server on loopback: loading, showing, closing
// without a reward, and a reward verified offline that is granted once, after the reconnection.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "events/event_dispatcher.h"
#include "net/devserver/tcp_game_server.h"
#include "net/network_system.h"
#include "platform/net/tcp_listener.h"
#include "platform/sdk/tap_ad_sdk.h"
#include "sdk/tap_game_ads_sdk.h"
#include "sdk/tap_game_sdk.h"
#include "sdk_test_support.h"

namespace {

using platform::LogType;
using sdktest::SdkWorld;

// Lua counters for the two callbacks.
void WireCallbacks() {
    TapGameSDK::instance();  // its listener on the boot object turns the broadcasts into events
    platform::LuaEnv* env = LuaSystem::instance()->lua();
    env->DoStringOrThrow(
        "REWARDS = 0 FAILS = 0 function Reward() REWARDS = REWARDS + 1 end "
        "function Fail() FAILS = FAILS + 1 end");
    TapGameAdsSDK* ads = TapGameAdsSDK::instance();
    // The delegates are looked up by global name, so the chunk above has to define both functions
    // first.
    ads->AdsSuccessFunc = env->GetFunction<LuaDelegateVoid>("Reward");
    ads->AdsFailFunc = env->GetFunction<LuaDelegateVoid>("Fail");
}

// A failed chunk or a missing value gives -1, which cannot be mistaken for a counter that is still
// 0.
long long LuaNumber(const char* name) {
    auto r = LuaSystem::instance()->lua()->DoString(std::string("return ") + name);
    return r && !r.values.empty() ? static_cast<long long>(r.values[0].AsFloat()) : -1;
}

// A false result means the routine was still running when RunUntil reached its frame limit.
bool InitAds(SdkWorld& w) {
    auto handle = w.world.StartRoutine(TapGameAdsSDK::instance()->Initialize());
    return w.RunUntil([&] { return !handle.IsRunning(); });
}

// The failure callback fires within PlayAds itself, before a single frame has run. GetAds before
// initialisation reports a failed load at once, but also starts the initialisation, which goes on
// to load an ad without another call.
TEST(TapGameAdsSDKTest, PlayBeforeAnyLoadFailsAndLoadBeforeInitRestartsIt) {
    SdkWorld w;
    WireCallbacks();
    LogCapture log;
    TapGameAdsSDK* ads = TapGameAdsSDK::instance();
    ads->PlayAds();
    EXPECT_EQ(LuaNumber("FAILS"), 1);
    EXPECT_TRUE(log.HasPrefix(LogType::Error, "广告视频未加载完毕，无法播放。"));
    ads->GetAds();
    EXPECT_EQ(w.CountEvents("SDK_LOAD_ADS_FAIL|"), 1);
    EXPECT_TRUE(log.HasPrefix(LogType::Log, "TapAd 需要先初始化!"));
    // Initialisation ends before the ad is there, so both conditions are needed.
    ASSERT_TRUE(w.RunUntil([&] { return ads->IsSDKInit() && ads->currentAd(); }));
    EXPECT_TRUE(log.HasPrefix(LogType::Log, "TapGameAdsSDK 初始化完毕"));
    EXPECT_EQ(platform::TapAdSdk::config().data, "1");
    EXPECT_EQ(platform::TapAdSdk::config().mediaName, "珊瑚小馆（TapTap测试）");
}

TEST(TapGameAdsSDKTest, PersonalAdsStayOnAndASecondLoadDisposesTheFirst) {
    SdkWorld w;
    ASSERT_TRUE(InitAds(w));
    TapGameAdsSDK* ads = TapGameAdsSDK::instance();
    // The setter accepts false without effect, and the getter still reports true.
    ads->SetIsPersonalAds(false);
    EXPECT_TRUE(ads->IsPersonalAds());
    // Initialize has already loaded an ad. This raw pointer is good for reading the request below
    // but not after GetAds, which disposes of that ad.
    const platform::TapRewardVideoAd* first = ads->currentAd();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->request().rewardCount, 9);
    // The counter is global to the ad SDK, so the test compares it with its value just before the
    // second load.
    const int disposed = platform::TapAdSdk::disposedAds();
    ads->GetAds();
    EXPECT_EQ(platform::TapAdSdk::disposedAds(), disposed + 1);
    EXPECT_NE(ads->currentAd(), nullptr);
}

TEST(TapGameAdsSDKTest, LoadFailureIsOnlyLoggedAndPlayingItFails) {
    SdkWorld w(R"({"ads": {"load": "fail", "load_error_code": 40001, "load_error_message": "no fill"}})");
    WireCallbacks();
    LogCapture log;
    ASSERT_TRUE(InitAds(w));
    // The load result arrives through a callback in a later frame, and a few frames give it time
    // to come.
    w.world.RunFrames(5);
    EXPECT_TRUE(log.HasPrefix(LogType::Error, "RewardVideoAdLoadListener OnError40001, no fill"));
    EXPECT_TRUE(w.Events().empty()) << "no event for a load failure";
    TapGameAdsSDK::instance()->PlayAds();
    // Here initialisation did take place, so the failure comes back through the listener's video
    // error in a later frame. That is why this test waits, unlike the one that plays before any
    // load.
    ASSERT_TRUE(w.RunUntil([] { return LuaNumber("FAILS") == 1; }));
    EXPECT_TRUE(log.HasPrefix(LogType::Log, "RewardVideoInteractionListener OnVideoError"));
}

// The ad stays open for two virtual seconds, or 40 frames, long enough for the first wait to see
// GetIsInAds() true before the second wait sees the close event.
TEST(TapGameAdsSDKTest, CloseWithoutRewardGivesTheCloseEventOnly) {
    SdkWorld w(R"({"ads": {"show": "no_reward", "show_seconds": 2}})");
    WireCallbacks();
    ASSERT_TRUE(InitAds(w));
    w.world.RunFrames(3);
    TapGameAdsSDK* ads = TapGameAdsSDK::instance();
    ads->PlayAds();
    ASSERT_TRUE(w.RunUntil([&] { return ads->GetIsInAds(); }));
    ASSERT_TRUE(w.RunUntil([&] { return w.CountEvents("SDK_ADS_CLOSE|") == 1; }));
    EXPECT_FALSE(ads->GetIsInAds());
    // The close event by itself must not call the reward callback.
    EXPECT_EQ(LuaNumber("REWARDS"), 0);
}

// The order of steps is the point of this test: a connection attempt that fails, an ad whose
// reward is verified while offline, a stretch of failed reconnections, and then a server on the
// same port. The reward has to stay pending through all of it and be paid out once.
TEST(TapGameAdsSDKTest, RewardVerifiedOfflineIsGrantedOnceAfterTheReconnection) {
    using namespace std::chrono_literals;
    SdkWorld w(R"({"ads": {"show_seconds": 0.5}})");
    WireCallbacks();
    EventDispatcher::CreateInstance();
    NetworkSystem* net = NetworkSystem::CreateInstance();
    // A port nothing listens on yet: the game server comes up there later.
    std::uint16_t port = 0;
    {
        // Port 0 lets the system choose a free port. The listener closes at the end of this block,
        // which leaves a known port number with nobody behind it.
        platform::TcpListener closed("127.0.0.1", 0);
        port = closed.Port();
    }
    // Sockets need real time while the world runs on virtual time, so every pass steps one frame
    // of 0.05 virtual seconds and sleeps for a real millisecond. The timeout is measured on the
    // real clock, and the condition is tested before it.
    const auto stepUntil = [&](const std::function<bool()>& cond, std::chrono::milliseconds timeout) {
        const auto end = std::chrono::steady_clock::now() + timeout;
        while (!cond()) {
            if (std::chrono::steady_clock::now() > end) return false;
            w.world.Step();
            std::this_thread::sleep_for(1ms);
        }
        return true;
    };
    // The callback holds its own share of the vector, so a late result still has somewhere to go
    // even if this function has already returned.
    auto outcomes = std::make_shared<std::vector<bool>>();
    // A true result says that the attempt was started. Whether it succeeded arrives later through
    // the callback, and here it must be a failure.
    ASSERT_TRUE(
        net->Connect("127.0.0.1", port, 1, "player", [outcomes](bool ok) { outcomes->push_back(ok); }));
    ASSERT_TRUE(stepUntil([&] { return !outcomes->empty(); }, 10s));
    ASSERT_FALSE(net->connected());
    std::unique_ptr<devserver::TcpGameServer> server;

    ASSERT_TRUE(InitAds(w));
    w.world.RunFrames(3);
    TapGameAdsSDK* ads = TapGameAdsSDK::instance();
    ads->PlayAds();
    ASSERT_TRUE(stepUntil([&] { return ads->rewardsPending() == 1; }, 10s)) << "the reward was verified";
    // Offline: reconnection attempts every half second, no reward.
    const double offlineUntil = platform::Time::timeAsDouble() + 2.0;
    ASSERT_TRUE(stepUntil([&] { return platform::Time::timeAsDouble() > offlineUntil; }, 10s));
    EXPECT_FALSE(net->connected());
    EXPECT_EQ(LuaNumber("REWARDS"), 0) << "not before the connection is back";
    // Closing the ad is reported to the scripts straight away, although the reward is still being
    // held back.
    EXPECT_EQ(w.CountEvents("SDK_ADS_CLOSE|"), 1);

    // The server must come up on the very port of the failed attempt, since that is the one the
    // retries go to.
    server = std::make_unique<devserver::TcpGameServer>(devserver::TcpServerOptions{});
    server->Start("127.0.0.1", port);
    ASSERT_TRUE(stepUntil([] { return LuaNumber("REWARDS") == 1; }, 20s)) << "granted after the reconnection";
    EXPECT_TRUE(net->connected());
    // The condition never holds, so this simply runs frames for 300 real milliseconds, time enough
    // for a second grant to show. The false result is expected and ignored.
    stepUntil([] { return false; }, 300ms);
    EXPECT_EQ(LuaNumber("REWARDS"), 1) << "once";
    EXPECT_EQ(ads->rewardsPending(), 0);
    net->Close();
    server->Stop();
    // The first failure and the final success would account for two results. A third proves that
    // at least one more attempt was made in between.
    EXPECT_GE(outcomes->size(), 3u) << "the award routine tried again while offline";
}

}  // namespace
