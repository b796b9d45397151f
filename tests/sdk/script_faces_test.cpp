// What scripts reach of the SDK bridges and web access, called from Lua as the game's scripts do.
#include <gtest/gtest.h>

#include "net/web_access_manager.h"
#include "sdk/game_sdk.h"
#include "sdk/tap_game_ads_sdk.h"
#include "sdk/tap_game_sdk.h"
#include "sdk_test_support.h"

namespace {

// The chunk runs without any Initialize, so the SDKs answer with their starting values. Flags such
// as IsSDKInit are methods in C++ but are read as plain properties from Lua.
TEST(SdkScriptFacesTest, ScriptsCallEveryFacadeMember) {
    sdktest::SdkWorld w;
    platform::LuaEnv* env = LuaSystem::instance()->lua();
    const char* chunk = R"(
        local sdk = CS.GameSDK.instance
        local out = {}
        out[#out + 1] = sdk:GetDeviceOaid()
        out[#out + 1] = tostring(sdk.IsSDKInit) .. "," .. tostring(sdk.IsAgreePrivacy)
        sdk:SetPrivacy(true)
        sdk:Login() sdk:Logout() sdk:ReportRole(true, "role") sdk:ReportEventData("e", "v") sdk:OpenURL()
        sdk:GetRealNameInfo()
        out[#out + 1] = tostring(sdk:Pay("order", "role")) .. "," .. tostring(sdk:HasNotchScreen()) .. "," ..
            tostring(sdk:GetNotchBarHeight())
        local tap = CS.TapGameSDK.instance
        out[#out + 1] = tap:GetOpenId() .. "|" .. tostring(tap:CanPlayerLogin()) .. "," .. tap:GetComplimentCode()
        out[#out + 1] = tostring(tap:CheckPaymentLimit(600)) .. "," .. tostring(tap.hasCheckedCompliance)
        tap:ReportEventData("level", "3")
        tap:ReportPage(true, "shop")
        local ads = CS.TapGameAdsSDK.instance
        ads.IsPersonalAds = false
        ads.AdsFailFunc = function() FAILED = true end
        ads:PlayAds()
        out[#out + 1] = tostring(ads.IsPersonalAds) .. "," .. tostring(ads:GetIsInAds()) .. "," .. tostring(FAILED)
        out[#out + 1] = CS.WebAccessManager.instance:GetAnnounce()
        CS.NativeConnect.CallNative("SetHostSceneObject", {"__Boot__"})
        return table.concat(out, ";")
    )";
    const auto result = env->DoString(chunk);
    // On a script error the message is printed here, and the ASSERT stops the test before
    // values[0] is read.
    ASSERT_TRUE(result) << result.error.ToString();
    // Each entry of out becomes one field between semicolons. "|false,-1" is an empty open ID, no
    // permission to play and no compliance code yet. In "true,false,true" the first value shows
    // that assigning false to IsPersonalAds changes nothing, and the last that AdsFailFunc ran.
    // The closing semicolon is followed by the empty announcement.
    EXPECT_EQ(result.values[0].AsString(),
              "0;false,false;true,false,0;|false,-1;true,false;true,false,true;");
    // The chunk read this flag as false before it called SetPrivacy(true), so the change made from
    // Lua is visible in C++.
    EXPECT_TRUE(GameSDK::instance()->IsAgreePrivacy());
}

}  // namespace
