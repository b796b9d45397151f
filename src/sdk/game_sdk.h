#pragma once
// GameSDK: the maker SDK's bridge. It obtains the privacy consent, asks for the Android permissions at most
// once every three days and initialises the maker SDK through the activity, retrying every second until
// the SDK reports "ok"; the scripts get a small SDK facade. Its answers arrive at GameSDKListener.
#include <string>
#include <vector>

#include "platform/core/routine.h"
#include "shell/singleton.h"

class GameSDK : public Singleton<GameSDK> {
public:
    static constexpr const char* kAgreePrivacyKey = "MORVA_SDK_AGREE_PRIVACY";
    static constexpr const char* kPermissionTimestampKey = "MORVA_SDK_PERMISSION_TIMESTAMP";
    static constexpr long long kPermissionIntervalSeconds = 259200;

    std::vector<std::string> AndroidPermissions{
        "android.permission.WRITE_EXTERNAL_STORAGE", "android.permission.READ_EXTERNAL_STORAGE",
        "android.permission.ACCESS_NETWORK_STATE", "android.permission.ACCESS_WIFI_STATE",
        "android.permission.CHANGE_WIFI_STATE"};

    bool IsSDKInit() const { return m_IsSDKInit; }
    bool IsAgreePrivacy() const { return m_IsAgreePrivacy; }

    // Ends once the SDK reported a successful initialisation (never without an activity).
    platform::Routine Initialize();
    void InitSDK();
    void SetInitResult(bool success);
    void SetPrivacy(bool agree);

    std::string GetDeviceOaid() const { return "0"; }
    void Login() {}
    void Logout() {}
    void ReportRole(bool /*isCreateRole*/, const std::string& /*role*/) {}
    void ReportEventData(const std::string& /*eventCode*/, const std::string& /*value*/) {}
    void OpenURL() {}
    void GetRealNameInfo() {}
    bool Pay(const std::string& /*order*/, const std::string& /*role*/) { return true; }
    bool HasNotchScreen() const { return false; }
    int GetNotchBarHeight() const { return 0; }

    // State for diagnostics and tests.
    bool waitSDKInitialized() const { return m_WaitSDKInitialized; }
    bool waitUserPermission() const { return m_WaitUserPermission; }

protected:
    void Awake() override;

private:
    // The permission step, then "InitSDK" with the project code.
    void InitAndroid();
    void CallInitSDK();

    bool m_IsSDKInit = false;
    bool m_IsAgreePrivacy = false;
    bool m_WaitSDKInitialized = false;
    bool m_WaitUserPermission = false;
};
