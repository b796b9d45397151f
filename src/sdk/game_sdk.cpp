// The permission step is throttled by a timestamp in the preferences: a stored value that does not parse
// as a number is treated as no value (ask, and rewrite it), so a damaged preference can never stop the
// game from asking again.
#include "sdk/game_sdk.h"

#include <charconv>
#include <ctime>
#include <memory>

#include "lua/lua_system.h"
#include "platform/device/application.h"
#include "platform/device/permissions.h"
#include "platform/prefs/prefs.h"
#include "platform/reflect/type_builder.h"
#include "platform/settings/settings.h"
#include "sdk/game_sdk_listener.h"
#include "sdk/native_connect.h"
#include "sdk/sdk_prefs.h"
#include "shell/app_config.h"
#include "shell/logger.h"
#include "shell/singleton_registration.h"

void GameSDK::Awake() {
    // A listener already on the object is kept, so there is no second one to receive the same
    // answers.
    if (!GetComponent<GameSDKListener>()) sceneObject().AddComponent<GameSDKListener>();
    NativeConnect::CallNative("SetHostSceneObject", {sceneObject().name()});
    platform::Prefs& prefs = SdkPrefs();
    // A missing key and a stored 0 both count as no consent.
    m_IsAgreePrivacy = prefs.HasKey(kAgreePrivacyKey) && prefs.GetInt(kAgreePrivacyKey) > 0;
}

// Polls once a second, while m_WaitSDKInitialized keeps each attempt from being started twice.
// When SetInitResult(false) clears that flag, the next pass starts a new attempt; a success ends
// the routine at its next check.
platform::Routine GameSDK::Initialize() {
    m_IsSDKInit = false;
    m_WaitSDKInitialized = false;
    for (;;) {
        if (m_IsSDKInit) co_return;
        if (!m_WaitSDKInitialized) {
            m_WaitSDKInitialized = true;
            if (m_IsAgreePrivacy)
                InitAndroid();
            else
                NativeConnect::CallNative("ShowPrivacy", {});
        }
        co_await platform::WaitForSeconds{1.0f};
    }
}

void GameSDK::InitSDK() {
    InitAndroid();
}

void GameSDK::SetInitResult(bool success) {
    m_IsSDKInit = success;
    m_WaitSDKInitialized = false;
}

void GameSDK::SetPrivacy(bool agree) {
    m_IsAgreePrivacy = agree;
    platform::Prefs& prefs = SdkPrefs();
    prefs.SetInt(kAgreePrivacyKey, agree ? 1 : 0);
    prefs.Save();
    // Outside a running attempt the choice is only stored, and Initialize picks it up on its next
    // pass. During one, consent continues the start and refusal quits the application, after the
    // choice has been saved.
    if (!m_WaitSDKInitialized) return;
    if (agree)
        InitAndroid();
    else
        platform::Application::Quit();
}

void GameSDK::InitAndroid() {
    platform::Prefs& prefs = SdkPrefs();
    const long long now = static_cast<long long>(std::time(nullptr));
    bool ask = true;
    std::string stored;
    long long parsed = 0;
    if (prefs.HasKey(kPermissionTimestampKey)) {
        stored = prefs.GetString(kPermissionTimestampKey);
        long long value = 0;
        const char* end = stored.data() + stored.size();
        auto [at, ec] = std::from_chars(stored.data(), end, value);
        // The whole text must be a number: "123abc" parses as 123 but stops before the end, so ask
        // stays true.
        if (ec == std::errc() && at == end && !stored.empty()) {
            parsed = value;
            // The comparison is strict. With 1000000 stored, a time of 1259200 is exactly 259200
            // seconds later and doesn't ask, while 1259201 does.
            ask = now - value > kPermissionIntervalSeconds;
        }
    }
    Logger::InfoFormat("InitAndroid MORVA_SDK_PERMISSION_TIMESTAMP {0}、{1}、{2}", stored, parsed, ask);

    std::vector<std::string> wanted;
    if (ask) {
        // The time is stored before the request, so a denied or unanswered request also starts the
        // interval.
        prefs.SetString(kPermissionTimestampKey, std::to_string(now));
        prefs.Save();
        for (const std::string& p : AndroidPermissions)
            if (!platform::Permissions::HasUserAuthorizedPermission(p)) wanted.push_back(p);
    }
    // Covers both a request made too recently and permissions that are all granted already.
    if (wanted.empty()) {
        m_WaitUserPermission = false;
        CallInitSDK();
        return;
    }
    m_WaitUserPermission = true;
    // The counter is shared because the callback is copied into three slots; separate counters
    // would never reach the total when answers are mixed.
    auto answered = std::make_shared<std::size_t>(0);
    const std::size_t count = wanted.size();
    // Every answer counts, granted or not: a denied permission does not stop the initialisation.
    auto onAnswer = [answered, count](const std::string&) {
        // With five permissions wanted, the first four answers return here and the fifth goes on.
        // The instance is looked up again because the object may be gone by then.
        if (++*answered < count || !GameSDK::HasInstance()) return;
        GameSDK* self = GameSDK::instance();
        if (!self->m_WaitUserPermission) return;
        // Cleared before the call, so a surplus answer stops at the check above and can't
        // initialise a second time.
        self->m_WaitUserPermission = false;
        self->CallInitSDK();
    };
    platform::Permissions::RequestUserPermissions(wanted, {onAnswer, onAnswer, onAnswer});
}

void GameSDK::CallInitSDK() {
    std::string code;
    try {
        code = AppConfig::PROJECT_CODE();
    } catch (const platform::SettingsError& e) {
        // A settings error is logged but doesn't stop the start: InitSDK is still called, and its
        // result decides whether Initialize tries again.
        Logger::Error(std::string("GameSDK: ") + e.what());
    }
    NativeConnect::CallNative("InitSDK", {code});
}

void RegisterGameSdkTypes() {
    using namespace platform;
    // The builder is kept in a variable because RegisterSingletonMembers has to add to the same
    // one. Initialize, InitSDK and SetInitResult are left out of the list below, so reflection
    // offers no way to drive the start-up directly.
    auto b = Register<GameSDK>("GameSDK");
    b.Base<Behaviour>().Doc("The maker SDK's bridge: privacy consent, permissions, initialisation.");
    RegisterSingletonMembers(b);
    b.Property("IsSDKInit", &GameSDK::IsSDKInit)
        .Property("IsAgreePrivacy", &GameSDK::IsAgreePrivacy)
        .Method("GetDeviceOaid", &GameSDK::GetDeviceOaid)
        .Method("SetPrivacy", &GameSDK::SetPrivacy, {"agree"})
        .Method("Login", &GameSDK::Login)
        .Method("Logout", &GameSDK::Logout)
        .Method("Pay", &GameSDK::Pay, {"order", "role"})
        .Method("ReportRole", &GameSDK::ReportRole, {"isCreateRole", "role"})
        .Method("ReportEventData", &GameSDK::ReportEventData, {"eventCode", "value"})
        .Method("OpenURL", &GameSDK::OpenURL)
        .Method("GetRealNameInfo", &GameSDK::GetRealNameInfo)
        .Method("HasNotchScreen", &GameSDK::HasNotchScreen)
        .Method("GetNotchBarHeight", &GameSDK::GetNotchBarHeight);
}
