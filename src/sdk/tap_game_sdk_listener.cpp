/*
 * Passes the results of TapGameSDK and TapGameAdsSDK on to the scripts. Both services reach these
 * methods through Broadcast on their scene object, and each method logs the result, then posts one
 * Lua event with a text. Nothing is stored, so an event is posted once per call.
 */
#include "sdk/tap_game_sdk_listener.h"

#include "lua/lua_system.h"
#include "platform/reflect/type_builder.h"
#include "shell/logger.h"

void TapGameSDKListener::OnTapLoginNotify(const platform::TapAccount& account) {
    // The log line shows the account without its access token's secrets; the scripts get all of it.
    platform::TapAccount shown = account;
    // Masks the copy only; the event below is built from the untouched account.
    shown.accessToken.kid = "***";
    shown.accessToken.macKey = "***";
    Logger::InfoFormat("SDK LoginNotify {0}", platform::TapAccountToJson(shown));
    LuaSystem::instance()->PostLuaEvent("SDK_LOGIN_RESULT", platform::TapAccountToJson(account));
}

void TapGameSDKListener::OnTapComplianceCheckNotify(int code) {
    Logger::InfoFormat("SDK OnTapComplianceCheckNotify {0}", code);
    // The code travels as decimal text, so 500 arrives as "500".
    LuaSystem::instance()->PostLuaEvent("SDK_COMPLIANCE_CHECK", std::to_string(code));
}

void TapGameSDKListener::OnLoadAdsFailNootify() {
    Logger::Info("SDK OnLoadAdsFailNootify");
    LuaSystem::instance()->PostLuaEvent("SDK_LOAD_ADS_FAIL", "");
}

void TapGameSDKListener::OnAdsClose() {
    Logger::Info("SDK OnAdsClose");
    LuaSystem::instance()->PostLuaEvent("SDK_ADS_CLOSE", "");
}

void RegisterTapGameSdkListenerTypes() {
    // OnTapLoginNotify is not registered by name; TapGameSDK calls it directly with the account.
    platform::Register<TapGameSDKListener>("TapGameSDKListener")
        .Base<platform::Behaviour>()
        .Doc("Posts the TapTap bridges' results to the scripts.")
        .Method("OnTapComplianceCheckNotify", &TapGameSDKListener::OnTapComplianceCheckNotify, {"code"})
        .Method("OnLoadAdsFailNootify", &TapGameSDKListener::OnLoadAdsFailNootify)
        .Method("OnAdsClose", &TapGameSDKListener::OnAdsClose);
}
