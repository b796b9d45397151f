/*
 * Simulates sign-in, compliance and payment checks from the current scenario, and provides the
 * device clock. Most answers travel through SdkCallbacks and reach the caller after the call has
 * returned; CheckPaymentLimit can also answer on the spot. Sign-in status, the compliance callback
 * and the list of started ids live in one shared State. Login and Logout change the status that
 * GetCurrentAccount reports, and Startup delivers its codes to whatever callback RegisterCallback
 * stored last.
 */
#include "platform/sdk/tap_sdk.h"

#include <nlohmann/json.hpp>

#include "platform/core/log.h"
#include "platform/core/time.h"
#include "platform/sdk/sdk_callbacks.h"

namespace platform {

namespace {

struct State {
    bool core = false;
    bool compliance = false;
    std::optional<bool> signedIn;  // none: as the scenario starts
    int logouts = 0;
    TapCompliance::Callback callback;
    std::vector<std::string> startedFor;
};

State& S() {
    static State state;
    return state;
}

std::shared_ptr<const DeviceScenario> Scenario() {
    return DeviceScenario::Current();
}

// Takes the scenario's starting value on first use and keeps it. From then on only Login, Logout
// and Reset change the status, so a Logout is not undone by a scenario that starts signed in.
bool SignedIn() {
    if (!S().signedIn) S().signedIn = Scenario()->signedIn;
    return *S().signedIn;
}

}  // namespace

std::string TapAccountToJson(const TapAccount& a) {
    std::string scope;
    // Joins the scopes with single spaces: "a" and "b" become "a b", and an empty list gives an
    // empty string.
    for (const auto& s : a.accessToken.scope) scope += (scope.empty() ? "" : " ") + s;
    nlohmann::json token = {{"kid", a.accessToken.kid},
                            {"token_type", a.accessToken.tokenType},
                            {"mac_key", a.accessToken.macKey},
                            {"mac_algorithm", a.accessToken.macAlgorithm},
                            {"scope", scope}};
    nlohmann::json j = {{"access_token", token}, {"openid", a.openid}, {"unionid", a.unionid},
                        {"name", a.name},        {"avatar", a.avatar}, {"email", a.email}};
    // Writes compact JSON. The replace handler substitutes invalid UTF-8, where the default
    // handler would throw on such a name or other text.
    return j.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

void TapSdk::Init(const TapCoreOptions& core) {
    if (core.clientId.empty()) Log::Warning("TapSdk: core initialised without a client id");
    S().core = true;
}

void TapSdk::Init(const TapCoreOptions& core, const TapComplianceOptions&) {
    Init(core);
    S().compliance = true;
}

bool TapSdk::coreInitialized() {
    return S().core;
}

bool TapSdk::complianceInitialized() {
    return S().compliance;
}

void TapSdk::Reset() {
    S() = State{};
}

void TapLogin::Login(const std::vector<std::string>& scopes, std::function<void(const Result&)> done) {
    if (scopes.empty()) Log::Warning("TapLogin: sign-in without a scope");
    auto scenario = Scenario();
    SdkCallbacks::After(scenario->loginDelay, [scenario, done = std::move(done)] {
        Result r;
        switch (scenario->login) {
            case DeviceScenario::LoginAnswer::Ok:
                r.kind = Result::Kind::Ok;
                r.account = scenario->account;
                // The status changes at delivery, not at the call. Cancel and Error leave it
                // alone, so an account signed in earlier stays signed in.
                S().signedIn = true;
                break;
            case DeviceScenario::LoginAnswer::Cancel:
                r.kind = Result::Kind::Cancelled;
                break;
            case DeviceScenario::LoginAnswer::Error:
                r.kind = Result::Kind::Error;
                r.error = scenario->loginError;
                break;
        }
        if (done) done(r);
    });
}

void TapLogin::GetCurrentAccount(std::function<void(std::optional<TapAccount>, std::string)> done) {
    auto scenario = Scenario();
    // Fixed at the call, so a Login or Logout during the delay does not alter this answer. Not
    // being signed in yields no account and an empty error text.
    const bool in = SignedIn();
    SdkCallbacks::After(scenario->loginDelay, [scenario, in, done = std::move(done)] {
        if (done) done(in ? std::optional<TapAccount>(scenario->account) : std::nullopt, std::string());
    });
}

void TapLogin::Logout() {
    S().signedIn = false;
    ++S().logouts;
}

bool TapLogin::signedIn() {
    return SignedIn();
}

int TapLogin::logoutCount() {
    return S().logouts;
}

void TapCompliance::RegisterCallback(Callback callback) {
    S().callback = std::move(callback);
}

void TapCompliance::Startup(const std::string& openId) {
    S().startedFor.push_back(openId);
    auto scenario = Scenario();
    // Every code gets the same delay, counted from this call, rather than one delay after another.
    // An empty list delivers nothing.
    for (int code : scenario->complianceCodes)
        SdkCallbacks::After(scenario->complianceDelay, [code] {
            // The callback is looked up at delivery, so one registered after Startup but before
            // the delay ends still receives the code.
            if (S().callback) S().callback(code, "compliance code " + std::to_string(code));
        });
}

void TapCompliance::GetAgeRange(std::function<void(int)> done) {
    auto scenario = Scenario();
    SdkCallbacks::After(0.0, [scenario, done = std::move(done)] {
        if (done) done(scenario->ageRange);
    });
}

void TapCompliance::CheckPaymentLimit(std::int64_t amount, std::function<void(int)> onResult,
                                      std::function<void(const std::string&)> onError) {
    auto scenario = Scenario();
    // A negative amount is rejected inside the call, before the scenario's delay or status is
    // considered.
    if (amount < 0) {
        if (onError) onError("amount must not be negative");
        return;
    }
    // Here onResult runs before the function returns, so callers must have their own state ready
    // before they call.
    if (scenario->paymentLimitDelay <= 0.0) {
        if (onResult) onResult(scenario->paymentLimitStatus);
        return;
    }
    SdkCallbacks::After(scenario->paymentLimitDelay, [scenario, onResult = std::move(onResult)] {
        if (onResult) onResult(scenario->paymentLimitStatus);
    });
}

void TapCompliance::SubmitPayment(std::int64_t amount, std::function<void()> onOk,
                                  std::function<void(const std::string&)> onError) {
    auto scenario = Scenario();
    SdkCallbacks::After(0.0, [scenario, amount, onOk = std::move(onOk), onError = std::move(onError)] {
        // Unlike the limit check, a negative amount is refused in the deferred callback, with the
        // same error text as a refusal set by the scenario.
        if (scenario->submitPaymentOk && amount >= 0) {
            if (onOk) onOk();
        } else if (onError) {
            onError("payment submission refused");
        }
    });
}

void TapCompliance::Exit() {
    S().startedFor.clear();
}

const std::vector<std::string>& TapCompliance::StartedFor() {
    return S().startedFor;
}

std::tm DeviceClock::LocalNow() {
    std::tm out{};
    if (auto start = Scenario()->localTime) {
        // localTime already holds local wall-clock seconds, so gmtime_r splits it without adding a
        // zone offset. With a start of 36000 and 90.7 seconds elapsed, the cast drops the fraction
        // and 36090 reads as 10:01:30.
        const std::time_t t =
            static_cast<std::time_t>(*start + static_cast<std::int64_t>(Time::realtimeSinceStartup()));
        gmtime_r(&t, &out);
    } else {
        const std::time_t t = std::time(nullptr);
        localtime_r(&t, &out);
    }
    return out;
}

}  // namespace platform
