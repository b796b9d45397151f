// The TapTap SDK answers on the main thread between frames; each answer finds the service again by its
// singleton, so an answer that arrives after the service went away is dropped instead of touching it.
#include "sdk/tap_game_sdk.h"

#include <memory>

#include "lua/lua_system.h"
#include "platform/core/log.h"
#include "platform/reflect/type_builder.h"
#include "platform/sdk/analytics.h"
#include "platform/settings/settings.h"
#include "sdk/tap_game_sdk_listener.h"
#include "shell/logger.h"
#include "shell/singleton_registration.h"

namespace {

// Tests HasInstance first and returns null when the service is gone, so every caller has to check
// the result.
TapGameSDK* LiveService() {
    return TapGameSDK::HasInstance() ? TapGameSDK::instance() : nullptr;
}

}  // namespace

// Copies the client id and token from the settings into coreOptions and starts the SDK with those
// alone; InitSDK later passes complianceOption as well. Both option sets must be filled here
// because InitSDK reads them unchanged.
void TapGameSDK::Awake() {
    auto settings = platform::Settings::Current();
    coreOptions.clientId = settings->GetString(kClientIdSetting);
    coreOptions.clientToken = settings->GetString(kClientTokenSetting);
    coreOptions.region = 0;
    coreOptions.preferredLanguage = 1;
    complianceOption.showSwitchAccount = true;
    complianceOption.useAgeRange = true;
    platform::TapSdk::Init(coreOptions);
    // The results are broadcast on this object, so it needs a listener. One that is already
    // attached is kept, which avoids posting each event twice.
    if (!GetComponent<TapGameSDKListener>()) sceneObject().AddComponent<TapGameSDKListener>();
}

// Clears both flags, calls InitSDK and looks at the result once a second. InitSDK reports success
// at once, so a normal run makes one call, waits a second and ends. If SetInitResult(false)
// arrives during that wait, it clears the waiting flag too, and the next pass calls InitSDK again.
platform::Routine TapGameSDK::Initialize() {
    m_IsSDKInit = false;
    m_WaitSDKInitialized = false;
    for (;;) {
        if (m_IsSDKInit) co_return;
        if (!m_WaitSDKInitialized) {
            m_WaitSDKInitialized = true;
            InitSDK();
        }
        co_await platform::WaitForSeconds{1.0f};
    }
}

// Does nothing while the SDK counts as initialised, so a direct call after Initialize does not
// register the compliance callback again.
void TapGameSDK::InitSDK() {
    if (m_IsSDKInit) return;
    platform::TapSdk::Init(coreOptions, complianceOption);
    platform::TapCompliance::RegisterCallback([](int code, const std::string& text) {
        if (TapGameSDK* self = LiveService()) self->OnComplianceCallback(code, text);
    });
    SetInitResult(true);
}

void TapGameSDK::SetInitResult(bool success) {
    m_IsSDKInit = success;
    // Cleared on success and failure alike; after a failure this is what lets Initialize make
    // another attempt.
    m_WaitSDKInitialized = false;
}

// Shared by Login and the saved-login check. The account is stored before the compliance check
// starts, because OnComplianceCallback takes it from m_account. The scripts hear of the login only
// when that check answers 500.
void TapGameSDK::SignedIn(const platform::TapAccount& account) {
    m_openId = account.openid;
    m_account = account;
    StartCheckCompliance(account.openid);
}

// Asks for the account of an earlier login and waits frame by frame for the answer. An error, or
// no account, is only logged; an account goes on through SignedIn.
platform::Routine TapGameSDK::RunAscyCheckLoginState() {
    // Shared with the callback, so the flag stays valid even if the routine is destroyed before
    // the answer comes.
    auto done = std::make_shared<bool>(false);
    platform::TapLogin::GetCurrentAccount(
        [done](std::optional<platform::TapAccount> account, const std::string& error) {
            *done = true;
            // The flag above is set before this test, so the wait ends even when the answer itself
            // is dropped.
            TapGameSDK* self = LiveService();
            if (!self) return;
            if (!error.empty()) {
                Logger::Debug("获取用户信息失败" + error);
            } else if (account) {
                Logger::Debug("用户已登录");
                self->SignedIn(*account);
            } else {
                Logger::Debug("用户未登录");
            }
        });
    while (!*done) co_await platform::NextFrame{};
}

// Returns before the outcome is certain; a success continues in SignedIn. A cancelled or failed
// login is only logged, and this method posts no event for it.
void TapGameSDK::Login() {
    platform::TapLogin::Login({"public_profile"}, [](const platform::TapLogin::Result& r) {
        TapGameSDK* self = LiveService();
        if (!self) return;
        switch (r.kind) {
            case platform::TapLogin::Result::Kind::Ok:
                self->SignedIn(r.account);
                break;
            case platform::TapLogin::Result::Kind::Cancelled:
                Logger::Debug("用户取消登录");
                break;
            case platform::TapLogin::Result::Kind::Error:
                Logger::DebugFormat("登录失败，出现异常：{0}", r.error);
                break;
        }
    });
}

// Signs out of the SDK and clears the open id, so GetOpenId returns an empty text afterwards.
void TapGameSDK::Logout() {
    platform::TapLogin::Logout();
    m_openId.reset();
}

void TapGameSDK::StartCheckCompliance(const std::string& openid) {
    // Reset before the check starts, so hasCheckedCompliance does not carry an earlier user's pass
    // over to this openid.
    m_hasCheckedCompliance = false;
    platform::TapCompliance::Startup(openid);
}

// Acts on the compliance answer, then passes the code to the listeners whatever it was. The code
// is stored first, so a script that asks GetComplimentCode while handling an event already sees
// the new value.
void TapGameSDK::OnComplianceCallback(int code, const std::string& text) {
    m_loginCode = code;
    if (code == 500) {
        m_hasCheckedCompliance = true;
        if (m_account) {
            // The copy keeps the account steady during the broadcast, even if a receiver starts
            // something that replaces m_account.
            const platform::TapAccount account = *m_account;
            TapGameSDKListener::Broadcast(sceneObject(),
                                          [&](TapGameSDKListener& l) { l.OnTapLoginNotify(account); });
        }
        Logger::Debug("登录成功，用户ID：" + (m_account ? m_account->unionid : std::string()));
        // The play-time rule is applied when the age range arrives, with the local time of that
        // moment. CanPlayerLogin keeps its earlier value until then.
        platform::TapCompliance::GetAgeRange([](int ageRange) {
            if (TapGameSDK* self = LiveService())
                self->ApplyPlayTimeRule(ageRange, platform::DeviceClock::LocalNow());
        });
    } else if (code == 1000 || code == 1001) {
        // Both the Lua system and its state must exist. GotoStart is looked up on each such code;
        // a missing function is skipped and a failing one is logged, and the broadcast below still
        // follows.
        if (LuaSystem* lua = LuaSystem::instance(); lua && lua->lua()) {
            const auto gotoStart = lua->lua()->GetFunction<LuaDelegateVoid>("GotoStart");
            if (gotoStart) {
                if (auto r = gotoStart.TryCall(); !r)
                    Logger::Error("TapGameSDK GotoStart " + r.error.ToString());
            }
        }
    } else if (code == 9002) {
        platform::TapLogin::Logout();
    }
    // Runs for every code, including those without a branch above. At 500 it comes after the login
    // broadcast.
    TapGameSDKListener::Broadcast(sceneObject(),
                                  [code](TapGameSDKListener& l) { l.OnTapComplianceCheckNotify(code); });
    Logger::DebugFormat("Compliance callback code = {0}, s = {1}", code, text);
}

// Sets what CanPlayerLogin reports. Range 18 allows login at any hour, -1 signs the user out, and
// an unlisted range changes nothing.
void TapGameSDK::ApplyPlayTimeRule(int ageRange, const std::tm& localNow) {
    switch (ageRange) {
        case 0:
        case 8:
        case 16: {
            const int day = localNow.tm_wday;  // 0 Sunday, 5 Friday, 6 Saturday
            // The test is on the hour alone, so the window is 20:00 to 20:59: Friday 20:15 gives
            // true, Friday 21:00 gives false.
            if (day == 5 || day == 6 || day == 0) m_canLogin = localNow.tm_hour == 20;
            break;
        }
        case 18:
            m_canLogin = true;
            break;
        case -1:
            Logout();
            break;
        default:
            break;
    }
}

bool TapGameSDK::CheckPaymentLimit(std::int64_t amount) {
    // Starts as a refusal; only status 1 turns it to true, so another status or an error leaves it
    // false.
    auto allowed = std::make_shared<bool>(false);
    platform::TapCompliance::CheckPaymentLimit(
        amount,
        [allowed](int status) {
            if (status == 1) {
                Logger::Info("当前充值支付合规");
                *allowed = true;
            } else {
                Logger::Info("当前充值支付不合规，不允许充值");
            }
        },
        [](const std::string& error) { Logger::Info("当前充值支付合规检查失败" + error); });
    return *allowed;
}

void TapGameSDK::SubmitPayment(std::int64_t amount) {
    platform::TapCompliance::SubmitPayment(
        amount, [amount] { Logger::InfoFormat("上报充值金额成功{0}", amount); }, [](const std::string&) {});
}

// A missing text and an empty one are treated alike, and nothing is sent for either. The id is
// tested first, so with both missing only the id's error is logged. For example, "level" and "3"
// become the event "level" with the label "3".
void TapGameSDK::ReportEventData(const std::optional<std::string>& eventId,
                                 const std::optional<std::string>& value) {
    if (!eventId || eventId->empty()) {
        Logger::Error("TapGameSDK ReportEventData eventId is invalid.");
        return;
    }
    if (!value || value->empty()) {
        Logger::Error("TapGameSDK ReportEventData value is invalid.");
        return;
    }
    platform::Analytics::Track(*eventId, {{"label", *value}});
}

// Opening and closing a page must pass the same name, since the name is all that links PageBegin
// to PageEnd here.
void TapGameSDK::ReportPage(bool isOpen, const std::optional<std::string>& pageName) {
    if (!pageName || pageName->empty()) {
        Logger::Error("TapGameSDK ReportPage pageName is invalid.");
        return;
    }
    if (isOpen)
        platform::Analytics::PageBegin(*pageName);
    else
        platform::Analytics::PageEnd(*pageName);
}

namespace {

// Packs a function that makes the routine, so registering or returning a HostRoutine does not
// itself call Initialize.
template <class F>
HostRoutine Host(const char* name, F make) {
    return HostRoutine{std::function<platform::Routine()>(std::move(make)), name};
}

}  // namespace

void RegisterTapGameSdkTypes() {
    using namespace platform;
    auto b = Register<TapGameSDK>("TapGameSDK");
    b.Base<Behaviour>().Doc("TapTap sign-in, compliance (age, play time, payments) and analytics events.");
    RegisterSingletonMembers(b);
    b.Property("hasCheckedCompliance", &TapGameSDK::hasCheckedCompliance)
        .Property("IsSDKInit", &TapGameSDK::IsSDKInit)
        .Method("Initialize",
                [](TapGameSDK& s) { return Host("TapGameSDK.Initialize", [&s] { return s.Initialize(); }); })
        .Method("InitSDK", &TapGameSDK::InitSDK)
        .Method("SetInitResult", &TapGameSDK::SetInitResult, {"success"})
        .Method("GetOpenId", &TapGameSDK::GetOpenId)
        .Method("RunAscyCheckLoginState",
                [](TapGameSDK& s) {
                    // Holds the service by reference, so the function must be called while the
                    // service exists.
                    return Host("TapGameSDK.RunAscyCheckLoginState",
                                [&s] { return s.RunAscyCheckLoginState(); });
                })
        .Method("Login", &TapGameSDK::Login)
        .Method("Logout", &TapGameSDK::Logout)
        .Method("StartCheckCompliance", &TapGameSDK::StartCheckCompliance, {"openid"})
        .Method("CheckPaymentLimit", &TapGameSDK::CheckPaymentLimit, {"amount"})
        .Method("SubmitPayment", &TapGameSDK::SubmitPayment, {"amount"})
        .Method("CanPlayerLogin", &TapGameSDK::CanPlayerLogin)
        .Method("GetComplimentCode", &TapGameSDK::GetComplimentCode)
        .Method("ReportEventData", &TapGameSDK::ReportEventData, {"eventId", "value"})
        .Method("ReportPage", &TapGameSDK::ReportPage, {"isOpen", "pageName"});
}
