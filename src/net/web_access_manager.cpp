// The documents are the server's and the scripts' business: the text is stored and passed on exactly as
// received (no parsing, no check of its encoding), and only the request's own outcome decides success.
#include "net/web_access_manager.h"

#include "lua/lua_system.h"
#include "platform/core/object.h"
#include "platform/http/http_client.h"
#include "platform/reflect/type_builder.h"
#include "platform/settings/settings.h"
#include "shell/app_config.h"
#include "shell/logger.h"
#include "shell/singleton_registration.h"
#include "ui/ui_root_helper.h"

namespace {

// What differs between the documents, so that one Fetch serves them all: the path added to the
// base URL, the script event, the log and dialog texts, and how a repeated failure is treated.
struct DocumentInfo {
    const char* path;
    const char* event;
    const char* start;
    const char* success;
    const char* dialog;
    const char* failure;
    bool retryOnConfirm;
    bool failureIsError;
};

const DocumentInfo& Info(WebAccessManager::Document d) {
    static const DocumentInfo region{
        "/Region.json",           "GET_REGION",       "拉取区服列表", "拉取区服列表成功",
        "网络数据有误，点击重试", "拉取区服列表失败", true,           false};
    static const DocumentInfo announce{"/Announce.json",
                                       "GET_ANNOUNCE",
                                       "拉取网络公告列表",
                                       "拉取网络公告成功",
                                       "网络数据异常，请重试",
                                       "拉取网络公告失败",
                                       false,
                                       false};
    static const DocumentInfo login{"/LoginUrl.json",
                                    "GET_LOGIN_URL",
                                    "拉取登录服地址",
                                    "拉取登录服地址",
                                    "网络数据异常，请重试",
                                    "拉取登录服地址失败",
                                    true,
                                    true};
    switch (d) {
        case WebAccessManager::Document::Region:
            return region;
        case WebAccessManager::Document::Announce:
            return announce;
        case WebAccessManager::Document::LoginUrl:
            break;
    }
    return login;
}

// Without a UI root the text is only logged and onConfirm is never called, so a retry that hangs
// on the confirmation does not happen either.
void ShowDialog(const std::string& text, std::function<void()> onConfirm) {
    UIRootHelper* root = platform::Object::FindObjectOfType<UIRootHelper>();
    if (!root) {
        Logger::Warning("WebAccessManager: no UI root for the dialog \"" + text + "\"");
        return;
    }
    // The confirmation ignores its argument (there is no cancel button).
    root->ShowDialog(text, false,
                     onConfirm ? UIRootHelper::DialogActionDelegate::From([onConfirm](bool) { onConfirm(); })
                               : UIRootHelper::DialogActionDelegate{});
}

}  // namespace

void WebAccessManager::Update() {
    // Update runs again on later frames; the flag limits the automatic fetches to the first. They
    // are separate routines, so one failing document does not hold up the others.
    if (m_Started) return;
    m_Started = true;
    StartFetch(Document::Region);
    StartFetch(Document::Announce);
    StartFetch(Document::LoginUrl);
}

std::string& WebAccessManager::Text(Document d) {
    switch (d) {
        case Document::Region:
            return m_region;
        case Document::Announce:
            return m_announce;
        case Document::LoginUrl:
            break;
    }
    return m_loginUrl;
}

// Returned by reference because Fetch both tests and sets it. True means a fetch of this document
// has failed and none has succeeded since; fetches of the same document that overlap share the
// flag.
bool& WebAccessManager::Retry(Document d) {
    switch (d) {
        case Document::Region:
            return m_retryRegion;
        case Document::Announce:
            return m_retryAnnounce;
        case Document::LoginUrl:
            break;
    }
    return m_retyLoginUrl;
}

bool WebAccessManager::retrying(Document d) const {
    return const_cast<WebAccessManager*>(this)->Retry(d);
}

void WebAccessManager::StartFetch(Document d) {
    StartRoutine(Fetch(d));
}

platform::Routine WebAccessManager::Fetch(Document d) {
    // Refers to a static table entry, so it stays valid while the routine is suspended at
    // co_await.
    const DocumentInfo& info = Info(d);
    Logger::Info(info.start);
    std::string url;
    try {
        // If the setting cannot be read, url stays empty, the request is skipped and the case is
        // handled like a failed download, retry and dialog included.
        url = AppConfig::C_REMOTE_URL() + info.path;
    } catch (const platform::SettingsError& e) {
        Logger::Error(std::string("WebAccessManager: ") + e.what());
    }
    bool ok = false;
    std::string text;
    if (!url.empty()) {
        auto request = platform::HttpClient::Shared().Get(url, {.fresh = true});
        co_await request;
        ok = request->Succeeded();
        if (ok) text = request->TakeText();
    }
    if (ok) {
        // Stored before the event is posted, so a script reacting to it can already read the new
        // text through the getter.
        Text(d) = text;
        Retry(d) = false;
        Logger::Info(info.success + text);
        LuaSystem::instance()->PostLuaEvent(info.event, text);
        co_return;
    }
    // The first failure sets the flag and starts over; the second finds it set and goes on to the
    // dialog. The flag then stays set until a success: after a confirmed retry, a single failure
    // brings the dialog back. Setting it before StartFetch is what ends the chain.
    if (!Retry(d)) {
        Retry(d) = true;
        StartFetch(d);
        co_return;
    }
    std::function<void()> onConfirm;
    if (info.retryOnConfirm)
        onConfirm = [d] {
            // The dialog may outlive the manager, so the callback captures only the document and
            // looks the instance up when it is confirmed.
            if (WebAccessManager::HasInstance()) WebAccessManager::instance()->StartFetch(d);
        };
    ShowDialog(info.dialog, onConfirm);
    if (info.failureIsError)
        Logger::Error(info.failure);
    else
        Logger::Info(info.failure);
}

std::string WebAccessManager::GetRegion() {
    // An empty text counts as not yet fetched, including when a successful reply was empty.
    if (!m_region.empty()) return m_region;
    ShowDialog("网络数据异常，请重试", {});
    // Starts at once, without waiting for the dialog, and again on each call made while the text
    // is empty. The caller gets an empty string now; the text arrives later with the GET_REGION
    // event.
    StartFetch(Document::Region);
    return {};
}

std::string WebAccessManager::GetLoginUrl() {
    if (!m_loginUrl.empty()) return m_loginUrl;
    // Unlike GetRegion, the new fetch starts only when the user confirms the dialog.
    ShowDialog("网络数据异常，请重试", [] {
        if (WebAccessManager::HasInstance()) WebAccessManager::instance()->StartFetch(Document::LoginUrl);
    });
    return {};
}

void RegisterWebAccessManagerTypes() {
    using namespace platform;
    auto b = Register<WebAccessManager>("WebAccessManager");
    b.Base<Behaviour>().Doc("The web service's region list, announcements and login-server address.");
    RegisterSingletonMembers(b);
    // Only the getters are listed here; a new public method of the class needs its own entry to be
    // registered.
    b.Method("GetRegion", &WebAccessManager::GetRegion)
        .Method("GetAnnounce", &WebAccessManager::GetAnnounce)
        .Method("GetLoginUrl", &WebAccessManager::GetLoginUrl);
}
