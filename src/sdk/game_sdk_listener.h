#pragma once
// GameSDKListener: receives the maker SDK's messages (by method name, one text each) on the object that
// carries GameSDK, and hands the results to GameSDK and to the scripts. Texts are passed on unchanged.
#include <optional>
#include <string>

#include "platform/core/behaviour.h"
#include "platform/device/native_messages.h"

class GameSDKListener : public platform::Behaviour, public platform::NativeMessageReceiver {
public:
    void OnPrivacyNotify(const std::string& msg);
    void OnSDKInitNotify(const std::string& msg);
    void OnLoginNotify(const std::string& msg);
    void OnLogoutNotify();
    void OnPayNotify(const std::string& msg);
    void OnRealNameInfoNotify(const std::string& msg);

    bool OnNativeMessage(std::string_view method, const std::optional<std::string>& text) override;
};
