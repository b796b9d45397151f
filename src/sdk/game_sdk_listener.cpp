/*
 * Turns the maker SDK's named messages into state changes and script events. OnNativeMessage picks
 * the handler by name: the privacy and initialisation answers end as booleans in GameSDK, while
 * the login, payment and real-name texts go through Post to LuaSystem as events. The class keeps
 * no state of its own, so a handler can run in any order and repeat.
 */
#include "sdk/game_sdk_listener.h"

#include "lua/lua_system.h"
#include "platform/reflect/type_builder.h"
#include "sdk/game_sdk.h"
#include "shell/logger.h"

namespace {

void Post(const char* event, const std::string& msg) {
    LuaSystem::instance()->PostLuaEvent(event, msg);
}

}  // namespace

// Consent needs the exact text "agree"; "Agree" or an empty text records a refusal.
void GameSDKListener::OnPrivacyNotify(const std::string& msg) {
    GameSDK::instance()->SetPrivacy(msg == "agree");
}

// Exactly "ok" counts as success. Any other text, an empty one too, is logged as the failure's
// reason and stored as false.
void GameSDKListener::OnSDKInitNotify(const std::string& msg) {
    if (msg == "ok") {
        Logger::Info("SDK Initialize Success");
        GameSDK::instance()->SetInitResult(true);
    } else {
        Logger::Info("SDK Initialize Failed, msg=" + msg);
        GameSDK::instance()->SetInitResult(false);
    }
}

void GameSDKListener::OnLoginNotify(const std::string& msg) {
    Logger::Info("SDK LoginNotify " + msg);
    Post("SDK_LOGIN_RESULT", msg);
}

// Does nothing, yet OnNativeMessage still reports the message as handled.
void GameSDKListener::OnLogoutNotify() {}

void GameSDKListener::OnPayNotify(const std::string& msg) {
    Logger::Info("SDK OnPayNotify " + msg);
    Post("SDK_Pay_RESULT", msg);
}

void GameSDKListener::OnRealNameInfoNotify(const std::string& msg) {
    Logger::Info("SDK OnRealNameInfoNotify " + msg);
    Post("SDK_REALNAME_RESULT", msg);
}

// Names are compared exactly, case included. An unknown name returns false and calls no handler,
// so a new message needs a branch here as well as its registration below.
bool GameSDKListener::OnNativeMessage(std::string_view method, const std::optional<std::string>& text) {
    // A message that should carry a text but came without one gets an empty text, as the bridge passes it.
    const std::string msg = text.value_or(std::string());
    if (method == "OnPrivacyNotify")
        OnPrivacyNotify(msg);
    else if (method == "OnSDKInitNotify")
        OnSDKInitNotify(msg);
    else if (method == "OnLoginNotify")
        OnLoginNotify(msg);
    else if (method == "OnLogoutNotify")
        OnLogoutNotify();
    else if (method == "OnPayNotify")
        OnPayNotify(msg);
    else if (method == "OnRealNameInfoNotify")
        OnRealNameInfoNotify(msg);
    else
        return false;
    return true;
}

void RegisterGameSdkListenerTypes() {
    platform::Register<GameSDKListener>("GameSDKListener")
        .Base<platform::Behaviour>()
        .Doc("Receives the maker SDK's messages and posts their results to the scripts.")
        .Method("OnPrivacyNotify", &GameSDKListener::OnPrivacyNotify, {"msg"})
        .Method("OnSDKInitNotify", &GameSDKListener::OnSDKInitNotify, {"msg"})
        .Method("OnLoginNotify", &GameSDKListener::OnLoginNotify, {"msg"})
        .Method("OnLogoutNotify", &GameSDKListener::OnLogoutNotify)
        .Method("OnPayNotify", &GameSDKListener::OnPayNotify, {"msg"})
        .Method("OnRealNameInfoNotify", &GameSDKListener::OnRealNameInfoNotify, {"msg"});
}
