#pragma once
// The device scenario: how the simulated device and the SDKs behind it answer the shell. One JSON file
// (`gameshell run --device-scenario FILE` or the setting "sdk.scenario"); every key is optional and the
// defaults give the happy path: privacy agreed, every permission granted, the maker SDK initialised at the
// first attempt, TapTap sign-in and compliance passed for an adult, ads that load, show and reward.
// docs/device-scenarios.md lists the keys. A file that does not parse, a key the format does not know or
// a value of the wrong form throws DeviceScenarioError naming the file and the key.
#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/device/permissions.h"

namespace platform {

class Settings;

class DeviceScenarioError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

struct ScenarioMessage {
    double at = 0.0;  // seconds after the maker SDK's successful initialisation
    std::string method;
    std::optional<std::string> text;  // none: a message without argument
};

struct TapAccessToken {
    std::string kid = "kid-demo";
    std::string tokenType = "mac";
    std::string macKey = "mac-key-demo";
    std::string macAlgorithm = "hmac-sha-1";
    std::vector<std::string> scope{"public_profile"};
};

struct TapAccount {
    TapAccessToken accessToken;
    std::string openid = "openid-demo";
    std::string unionid = "unionid-demo";
    std::string name = "demo player";
    std::string avatar = "https://example.invalid/avatar.png";
    std::string email = "player@example.invalid";
};

struct DeviceScenario {
    enum class PrivacyAnswer { Agree, Refuse, Ask };
    enum class LoginAnswer { Ok, Cancel, Error };
    enum class ShowOutcome { Reward, NoReward, Skip, Error };

    std::string origin = "defaults";  // the file, for messages

    bool activity = true;
    // Seconds east of UTC and the local start time of the device clock; none: the machine's.
    std::optional<std::int64_t> localTime;  // Unix seconds of the device's local wall clock at start

    PrivacyAnswer privacy = PrivacyAnswer::Agree;
    double privacyDelay = 0.0;

    std::map<std::string, PermissionAnswer> permissionAnswers;
    std::vector<std::string> permissionsHeld;
    double permissionDelay = 0.0;

    std::vector<std::string> initAnswers{"ok"};  // in order; the last one repeats
    double initDelay = 0.0;
    std::vector<ScenarioMessage> messages;

    LoginAnswer login = LoginAnswer::Ok;
    std::string loginError = "network unreachable";
    double loginDelay = 0.0;
    bool signedIn = false;  // an account is signed in from an earlier run
    TapAccount account;
    std::vector<int> complianceCodes{500};  // delivered in order after a compliance start
    double complianceDelay = 0.0;
    int ageRange = 18;
    int paymentLimitStatus = 1;
    double paymentLimitDelay = 0.0;  // 0: answered before the check returns
    bool submitPaymentOk = true;

    double adsInitDelay = 0.0;
    bool adsLoadOk = true;
    int adsLoadErrorCode = 40000;
    std::string adsLoadErrorMessage = "no fill";
    double adsLoadDelay = 0.0;
    ShowOutcome adsShow = ShowOutcome::Reward;
    double adsShowSeconds = 1.0;

    static DeviceScenario Parse(const std::string& text, const std::string& origin);
    static DeviceScenario FromFile(const std::filesystem::path& file);
    // The file named by "sdk.scenario", else the defaults.
    static DeviceScenario FromSettings(const Settings& settings);

    static std::shared_ptr<const DeviceScenario> Current();
    static void SetCurrent(std::shared_ptr<const DeviceScenario> scenario);
};

}  // namespace platform
