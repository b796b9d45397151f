#pragma once
// The TapTap SDK's core, login and compliance modules, simulated: the calls the shell makes, answered with
// the results, codes, age ranges and account fields of the device scenario, on the main thread between
// frames. Their inside (user interface, transport) is not simulated.
#include <cstdint>
#include <ctime>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/sdk/device_scenario.h"

namespace platform {

struct TapCoreOptions {
    std::string clientId;
    std::string clientToken;
    int region = 0;             // 0: mainland China
    int preferredLanguage = 1;  // 1: simplified Chinese
};

struct TapComplianceOptions {
    bool showSwitchAccount = true;
    bool useAgeRange = true;
};

// The login SDK's JSON form of an account (access_token object with the scopes joined by one space).
std::string TapAccountToJson(const TapAccount& account);

class TapSdk {
public:
    // The core module alone (at creation of the login bridge), then with compliance (initialisation).
    static void Init(const TapCoreOptions& core);
    static void Init(const TapCoreOptions& core, const TapComplianceOptions& compliance);
    static bool coreInitialized();
    static bool complianceInitialized();
    static void Reset();
};

class TapLogin {
public:
    struct Result {
        enum class Kind { Ok, Cancelled, Error } kind = Kind::Ok;
        TapAccount account;
        std::string error;
    };
    // An interactive sign-in; answers once.
    static void Login(const std::vector<std::string>& scopes, std::function<void(const Result&)> done);
    // The account signed in now, none when signed out; `error` is set when the lookup failed.
    static void GetCurrentAccount(
        std::function<void(std::optional<TapAccount> account, std::string error)> done);
    static void Logout();
    static bool signedIn();
    static int logoutCount();
};

class TapCompliance {
public:
    using Callback = std::function<void(int code, const std::string& text)>;
    static void RegisterCallback(Callback callback);
    // Starts the check for `openId`; the scenario's codes follow, in order, through the callback.
    static void Startup(const std::string& openId);
    static void GetAgeRange(std::function<void(int ageRange)> done);
    // `onResult(status)` (1: allowed) before this returns when the scenario answers at once, else later.
    static void CheckPaymentLimit(std::int64_t amount, std::function<void(int status)> onResult,
                                  std::function<void(const std::string& error)> onError);
    static void SubmitPayment(std::int64_t amount, std::function<void()> onOk,
                              std::function<void(const std::string& error)> onError);
    static void Exit();
    static const std::vector<std::string>& StartedFor();
};

// The device's local wall clock: the scenario's "local_time" advanced by the run's unscaled time, else the
// machine's local time.
class DeviceClock {
public:
    static std::tm LocalNow();
};

}  // namespace platform
