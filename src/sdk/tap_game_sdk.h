#pragma once
// TapGameSDK: TapTap sign-in and the anti-addiction compliance check (age range, play-time rule, payment
// limits) for the scripts, and the analytics SDK's custom events and pages. Results reach the scripts as
// events through TapGameSDKListener on the same object.
#include <cstdint>
#include <optional>
#include <string>

#include "platform/core/routine.h"
#include "platform/sdk/tap_sdk.h"
#include "shell/singleton.h"

class TapGameSDK : public Singleton<TapGameSDK> {
public:
    // Setting keys of the TapTap registration (secrets: never logged).
    static constexpr const char* kClientIdSetting = "TAPTAP_CLIENT_ID";
    static constexpr const char* kClientTokenSetting = "TAPTAP_CLIENT_TOKEN";

    platform::TapCoreOptions coreOptions;
    platform::TapComplianceOptions complianceOption;

    bool hasCheckedCompliance() const { return m_hasCheckedCompliance; }
    bool IsSDKInit() const { return m_IsSDKInit; }

    platform::Routine Initialize();
    void InitSDK();
    void SetInitResult(bool success);

    std::string GetOpenId() const { return m_openId.value_or(std::string()); }
    const std::optional<std::string>& openId() const { return m_openId; }
    platform::Routine RunAscyCheckLoginState();
    void Login();
    void Logout();
    void StartCheckCompliance(const std::string& openid);
    bool CheckPaymentLimit(std::int64_t amount);
    void SubmitPayment(std::int64_t amount);
    bool CanPlayerLogin() const { return m_canLogin; }
    int GetComplimentCode() const { return m_loginCode; }
    void ReportEventData(const std::optional<std::string>& eventId, const std::optional<std::string>& value);
    void ReportPage(bool isOpen, const std::optional<std::string>& pageName);

    // The compliance service's callback (public so a test can drive a code through the same path).
    void OnComplianceCallback(int code, const std::string& text);
    // The play-time rule for an age range at a local time (applied at code 500).
    void ApplyPlayTimeRule(int ageRange, const std::tm& localNow);

protected:
    void Awake() override;

private:
    void SignedIn(const platform::TapAccount& account);

    std::optional<std::string> m_openId;
    std::optional<platform::TapAccount> m_account;
    bool m_hasCheckedCompliance = false;
    bool m_canLogin = false;
    int m_loginCode = -1;
    bool m_IsSDKInit = false;
    bool m_WaitSDKInitialized = false;
};
