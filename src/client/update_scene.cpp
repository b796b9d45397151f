/*
 * Runs the update as a chain of short routines instead of one long one. StartCheckUpdate picks the
 * next step from updateVersionFlag, updateCatalogsFlag, serverLocator and SERVER_VERSION; a step
 * that succeeds stores its result there and calls back into StartCheckUpdate or ToNextScene. A
 * failed step leaves its flag unset, so a retry resumes at that step. Dialog actions and the
 * content system's callback can outlive the scene, so they hold a weak reference to m_Alive and
 * test it before touching `this`.
 */
#include "client/update_scene.h"

#include "client/boot.h"
#include "client/control_binding.h"
#include "client/startup_watch.h"
#include "content/mrv_version.h"
#include "lua/lua_routine.h"
#include "platform/content/content_system.h"
#include "platform/core/log.h"
#include "platform/core/scene_manager.h"
#include "platform/core/scene_object.h"
#include "platform/core/time.h"
#include "platform/core/transform.h"
#include "platform/device/application.h"
#include "platform/http/http_client.h"
#include "platform/prefs/prefs.h"
#include "platform/reflect/type_builder.h"
#include "platform/sdk/analytics.h"
#include "platform/sdk/crash_report.h"
#include "platform/settings/settings.h"
#include "platform/ui/button.h"
#include "platform/ui/slider.h"
#include "platform/ui/text.h"
#include "sdk/game_sdk.h"
#include "sdk/tap_game_ads_sdk.h"
#include "sdk/tap_game_sdk.h"
#include "shell/app_config.h"
#include "shell/logger.h"
#include "ui/confirmation_dialogs.h"

using platform::AsyncOperationStatus;
using platform::ContentSystem;

namespace {

// An unwired or destroyed object is skipped, so a scene that lacks a control still runs the
// update.
void SetActive(const platform::Ref<platform::SceneObject>& object, bool active) {
    if (platform::SceneObject* o = object.Get()) o->SetActive(active);
}

void SetTextActive(const platform::Ref<platform::Text>& text, bool active) {
    if (platform::Text* t = text.Get()) t->sceneObject().SetActive(active);
}

// A build setting of the outside SDKs: hexadecimal of a fixed length. Missing or malformed, the SDK is not
// started and the start goes on.
std::optional<std::string> SdkSetting(const char* key, std::size_t length) {
    try {
        // Both ways to fail return an empty optional: an absent setting is a warning, a
        // SettingsError is logged as an error.
        auto value = platform::Settings::Current()->FindString(key, platform::Form::HexChars(length));
        if (!value)
            Logger::Warning(std::string("UpdateScene: no ") + key + " setting; that SDK is not started");
        return value;
    } catch (const platform::SettingsError& e) {
        Logger::Error(std::string("UpdateScene: ") + e.what());
        return std::nullopt;
    }
}

// The process-wide store, kept in the persistent data folder of the current settings.
platform::Prefs& SharedPrefs() {
    // The store is reopened only when its file is not the one in the current folder, so repeated
    // calls keep the store already open. Without a data folder the shared store is returned as it
    // is.
    auto settings = platform::Settings::Current();
    if (settings->HasPersistentDataDir() &&
        platform::Prefs::Shared().File() != platform::Prefs::FileIn(settings->PersistentDataDir()))
        platform::Prefs::OpenShared(settings->PersistentDataDir());
    return platform::Prefs::Shared();
}

}  // namespace

// The body runs before any member is destroyed, so a callback that fires during destruction
// already reads false; after that the weak pointer no longer locks.
UpdateScene::~UpdateScene() {
    *m_Alive = false;
}

// Copies only the references wired in the scene. Flags, locator, pending dialog action and routine
// handle stay the target's own, and so does m_Alive: if two scenes shared it, destroying one would
// silence the callbacks of the other.
UpdateScene& UpdateScene::operator=(const UpdateScene& o) {
    platform::Behaviour::operator=(o);
    objCheck = o.objCheck;
    objUpdate = o.objUpdate;
    txtTip = o.txtTip;
    objTxtBtn = o.objTxtBtn;
    txtProcess = o.txtProcess;
    txtSpeed = o.txtSpeed;
    sliderProcess = o.sliderProcess;
    btnClear = o.btnClear;
    objCheckProp = o.objCheckProp;
    txtContent = o.txtContent;
    return *this;
}

// Started outside StartCheck, so curCoroutine does not refer to it and StopCheck does not end it.
void UpdateScene::Start() {
    StartRoutine(StartRoutineBody());
}

// Only the tracked check is stopped. The flags stay, so a later StartCheckUpdate goes on from the
// last finished step.
void UpdateScene::OnDisable() {
    StopCheck();
}

platform::Routine UpdateScene::StartRoutineBody() {
    using platform::WaitForEndOfFrame;
    while (!Boot::instance()) co_await WaitForEndOfFrame{};

    // The SDKs are brought up one after another, each awaited before the next. One that is already
    // initialised is skipped.
    if (!GameSDK::instance()->IsSDKInit()) co_await GameSDK::instance()->Initialize();

    // The lengths are exact: 10 hexadecimal digits for the app id here, 24 for the analytics key
    // below. The exception handler is enabled whether or not an app id was found.
    if (auto appId = SdkSetting(kCrashReportAppIdSetting, 10)) platform::CrashReport::Init(*appId);
    if (auto appKey = SdkSetting(kAnalyticsAppKeySetting, 24)) platform::Analytics::Start(*appKey, "TapTap");
    platform::CrashReport::EnableExceptionHandler();

    if (!TapGameSDK::instance()->IsSDKInit()) {
        Logger::InfoFormat("TapGameSDK.instance.Initialize{0}", TapGameSDK::instance()->IsSDKInit());
        co_await TapGameSDK::instance()->Initialize();
    }
    if (!TapGameAdsSDK::instance()->IsSDKInit()) {
        Logger::InfoFormat("TapGameAdsSDK.instance.Initialize{0}", TapGameAdsSDK::instance()->IsSDKInit());
        co_await TapGameAdsSDK::instance()->Initialize();
    }
    if (AppConfig::G_GREY_MODE) Logger::Info("!!!! Current Grey Mode !!!!");

    ContentSystem* content = ContentSystem::Current();
    if (!content) {
        platform::Log::Error("UpdateScene: no content system is running");
        co_return;
    }
    // Initialisation may complete after the scene is gone, so the callback tests this flag before
    // it uses `this`.
    std::weak_ptr<bool> alive = m_Alive;
    content->Initialize().Completed([this, alive, content](const platform::AsyncOperation<void>&) {
        if (auto a = alive.lock(); !a || !*a) return;
        Logger::Info("AssetCatalog初始化完成");
        // Must come before the check: the location transform has to be in place before the check
        // loads a catalog and downloads bundles.
        InitLocalBundle(*content);
        StartCheckUpdate();
    });
}

// A missing or unusable map does not stop the start. m_LocalAssetBundleMap is static, so in both
// cases it keeps what an earlier scene put there, or stays empty.
void UpdateScene::InitLocalBundle(ContentSystem& content) {
    if (auto text = content.LoadBuiltinText("assetbundlemap")) {
        std::string error;
        auto map = LocalAssetBundleMap::FromJson(*text, &error);
        if (map) {
            map->MakeMap(&content);
            m_LocalAssetBundleMap = std::move(map);
        } else {
            platform::Log::Error("UpdateScene: the built-in assetbundlemap is unusable: " + error);
        }
    }
    // Always installed: without a map every location keeps its own id.
    content.SetLocationIdTransform([](const platform::ResourceLocation& location) {
        // Reads only the static map and captures no scene, so the transform remains usable after
        // this object is destroyed. A bundle is looked up by its primary key; other locations, and
        // bundles the map does not know, fall through to their own id.
        if (location.IsBundle() && m_LocalAssetBundleMap)
            if (auto id = m_LocalAssetBundleMap->GetInternalId(location.PrimaryKey)) return *id;
        return location.InternalId;
    });
}

// ---- the check routines ---------------------------------------------------------------------------

void UpdateScene::StopCheck() {
    // A check routine can get here through StartCheckUpdate while it is itself curCoroutine. The
    // handle is cleared even when nothing runs, so repeated calls do no harm.
    if (curCoroutine.IsRunning()) StopRoutine(curCoroutine);
    curCoroutine = {};
}

void UpdateScene::StartCheck(platform::Routine routine) {
    // Example: starting A makes the counter 1. If A's first steps start B, the counter becomes 2
    // and B's handle is stored; back in A's call 1 differs from 2, so A's handle is dropped and B
    // stays tracked.
    const std::uint64_t start = ++m_CheckStarts;
    platform::RoutineHandle handle = StartRoutine(std::move(routine));
    // The routine's first steps may already have started the next one; that one is the running check.
    if (start == m_CheckStarts) curCoroutine = handle;
}

// Chooses one step per call: no version leads to CheckVersion, a version without a catalog to
// CheckCatalogs, and both to CheckUpdateSize. A flag whose data is missing is cleared and the
// choice made again. At worst, with both flags set but no locator and no version text, the first
// pass clears the catalog flag, the second clears the version flag and the third starts
// CheckVersion, so the loop ends.
void UpdateScene::StartCheckUpdate() {
    for (;;) {
        StopCheck();
        // The flag belongs to this object while SERVER_VERSION is static, so a newly loaded scene
        // asks the server again even if the text is already filled.
        if (!updateVersionFlag) {
            StartCheck(CheckVersion());
            return;
        }
        if (updateCatalogsFlag) {
            if (serverLocator) {
                StartCheck(CheckUpdateSize());
                return;
            }
            Logger::Info("找不到目录数据，重新获取");
            updateCatalogsFlag = false;
            continue;
        }
        if (!SERVER_VERSION.empty()) {
            StartCheck(CheckCatalogs());
            return;
        }
        Logger::Info("找不到版本数据，重新获取");
        updateVersionFlag = false;
    }
}

platform::Routine UpdateScene::CheckVersion() {
    SetUIState(UpdateSceneUIState::Check);
    Logger::Info("开始检查服务器版本");
    const MRVVersion local = MRVVersion::AppVersion();
    std::string url;
    try {
        // Only major and minor enter the name: major 1 and minor 4 give "/version_1.4.txt", so all
        // fixes of one minor version read the same file.
        url = AppConfig::C_CDN_URL() + "/version_" + std::to_string(local.MajorValue) + "." +
              std::to_string(local.MinorValue) + ".txt";
    } catch (const std::exception& e) {
        // Without a CDN address there is no server version to learn: start with what is installed.
        toNextSceneFlag = true;
        // The flag has to be set first. Otherwise ToNextScene would take this for a first pass and
        // start the version check again.
        ToNextScene();
        Logger::Warning(std::string("获取服务器版本失败：") + e.what() + " 直接进入下一个场景。");
        co_return;
    }
    auto request = platform::HttpClient::Shared().Get(url, {.fresh = true});
    co_await request;
    if (!request->Succeeded()) {
        toNextSceneFlag = true;
        ToNextScene();
        Logger::Warning("获取服务器版本失败：" + url + " 直接进入下一个场景。");
        co_return;
    }
    // Copied outside the try block so that the catch can still log what the server sent.
    const std::string text(request->Text());
    try {
        // Text that does not parse as a version throws and is treated like a failed request: the
        // scene is left with the installed content.
        const MRVVersion server(text);
        Logger::InfoFormat("服务器版本：{0}|当前版本：{1}", server.ToString(), local.ToString());
        // Equality counts as up to date. With 1.4.2 installed, a server version of 1.4.1 or 1.4.2
        // goes straight on, while 1.4.3 starts the update.
        if (local >= server) {
            Logger::Info("本地版本超出服务器版本，跳过更新");
            toNextSceneFlag = true;
            ToNextScene();
        } else {
            Logger::Info("服务器版本检查完成，开始更新");
            // Text and flag must both be set before StartCheckUpdate. The flag with an empty text
            // would be cleared there, and the version fetched once more.
            SERVER_VERSION = server.ToString();
            updateVersionFlag = true;
            StartCheckUpdate();
        }
    } catch (const std::exception& e) {
        Logger::Error("解析服务器版本失败：content=" + text + ", path=" + url + ", msg=" + e.what());
        toNextSceneFlag = true;
        ToNextScene();
    }
}

platform::Routine UpdateScene::CheckCatalogs() {
    SetUIState(UpdateSceneUIState::Check);
    ContentSystem* content = ContentSystem::Current();
    if (!content) co_return;
    // Dropped before the load, so the new catalog does not join those of an earlier attempt.
    content->RemoveAllLocators();
    std::string url;
    try {
        // A SERVER_VERSION of 1.4.3 gives "/catalog_1.4.3.json"; unlike the version file, the name
        // includes the fix number.
        url = AppConfig::C_CDN_URL() + "/" + ("catalog_" + SERVER_VERSION + ".json");
    } catch (const std::exception& e) {
        Logger::Error(std::string("UpdateScene: ") + e.what());
    }
    Logger::Info("当前版本目录地址：" + url);
    auto load = content->LoadContentCatalog(url);
    while (load.Status() == AsyncOperationStatus::None) co_await platform::NextFrame{};
    if (load.Status() == AsyncOperationStatus::Succeeded) {
        Logger::Info("更新目录成功");
        // Taken before the release below; the shared pointer keeps the locator for the size check
        // and the key list.
        serverLocator = load.Result();
        updateCatalogsFlag = true;
        // Released before StartCheckUpdate, because that call begins by stopping the tracked
        // routine, which is normally this one.
        load.Release();
        StartCheckUpdate();
    } else {
        SetUIState(UpdateSceneUIState::ShowBtn);
        Logger::Error("更新目录失败");
        // updateVersionFlag is still set and updateCatalogsFlag is not, so confirming the dialog
        // loads the catalog again without a new version request.
        ShowErrorProp(kRetryText);
        load.Release();
    }
}

// Copies the locator's string views into strings of its own, because the keys are used again after
// the player answers the dialog. Without a locator the list is empty.
std::vector<std::string> UpdateScene::ServerKeys() const {
    std::vector<std::string> keys;
    if (serverLocator)
        for (std::string_view key : serverLocator->Keys()) keys.emplace_back(key);
    return keys;
}

platform::Routine UpdateScene::CheckUpdateSize() {
    Logger::Info("开始检查更新大小");
    SetUIState(UpdateSceneUIState::Check);
    ContentSystem* content = ContentSystem::Current();
    std::optional<platform::ResourceLocatorInfo> info;
    // The info stays empty without a content system, without a locator, or when the system does
    // not know the locator's id; all three lead to the retry dialog.
    if (content && serverLocator) info = content->GetLocatorInfo(serverLocator->LocatorId());
    if (!info) {
        SetUIState(UpdateSceneUIState::ShowBtn);
        Logger::Error("更新数据获取错误");
        ShowErrorProp(kRetryText);
        co_return;
    }
    // Nothing newer to fetch. On the first pass ToNextScene still runs one more check before it
    // leaves.
    if (!info->CanUpdateContent) {
        Logger::Info("版本已经是最新");
        ToNextScene();
        co_return;
    }
    const std::vector<std::string> keys = ServerKeys();
    auto size = content->GetDownloadSize(keys);
    co_await platform::NextFrame{};
    if (size.Status() != AsyncOperationStatus::Succeeded) {
        SetUIState(UpdateSceneUIState::ShowBtn);
        Logger::Error("获取更新数据失败");
        ShowErrorProp(kRetryText);
    } else if (size.Result() <= 0) {
        ToNextScene();
    } else {
        const std::int64_t bytes = size.Result();
        Logger::InfoFormat("获取到更新：{0}", bytes);
        // Bytes are divided by 1048576, so 5242880 bytes show as 5.00MB.
        const std::string text = FormatComposite("检测到更新资源，是否立即更新？\n资源大小：{0:F2}MB",
                                                 {static_cast<float>(bytes) / MBChange});
        // The number selects a hint in ShowProp: 1 on carrier data, 2 on any other reachability.
        const int note = platform::Application::internetReachability() ==
                                 platform::NetworkReachability::ReachableViaCarrierDataNetwork
                             ? 1
                             : 2;
        std::weak_ptr<bool> alive = m_Alive;
        // This routine ends while the dialog is still up, so the action owns a copy of the keys.
        // The download starts only on confirmation, and as a tracked check, so StopCheck can end
        // it.
        ShowProp(text, note, [this, alive, keys] {
            if (auto a = alive.lock(); !a || !*a) return;
            StopCheck();
            StartCheck(DoUpdate(keys));
        });
    }
    size.Release();
}

// The keys are taken by value: the coroutine keeps its own copy across suspensions, where a
// reference to the caller's list could dangle.
platform::Routine UpdateScene::DoUpdate(std::vector<std::string> keys) {
    Logger::Info("开始下载更新");
    ContentSystem* content = ContentSystem::Current();
    if (!content) co_return;
    content->CleanBundleCache();
    SetUIState(UpdateSceneUIState::Updating);
    auto download = content->DownloadDependencies(keys);
    float speedTime = 0.0f;
    std::uint64_t speedBytes = 0;
    for (;;) {
        if (download.isDone()) break;
        const platform::DownloadProgress progress = content->GetDownloadStatus(download);
        // Shown before the first wait, so the panel does not display old numbers for a frame.
        RefUIProcess(progress.downloadedBytes, progress.totalBytes, progress.Fraction());
        co_await platform::NextFrame{};
        // Unscaled time, so a changed time scale does not distort the speed.
        speedTime += platform::Time::unscaledDeltaTime();
        if (speedTime >= speedUpdateTime) {
            // The counters are unsigned: if the downloaded count ever fell, the subtraction would
            // wrap to a huge value, so a fall counts as zero bytes.
            const double bytes = progress.downloadedBytes >= speedBytes
                                     ? static_cast<double>(progress.downloadedBytes - speedBytes)
                                     : 0.0;
            // Divides by the time really elapsed, since the last frame usually overshoots the half
            // second. Example: 1048576 bytes are 1024 KB; over 0.5 s that is 2048 KB per second,
            // shown as "2.00MB/S".
            RefUISpeed(static_cast<float>(bytes * 0.0009765625 / speedTime));
            speedTime = 0.0f;
            speedBytes = progress.downloadedBytes;
        }
    }
    if (download.Status() == AsyncOperationStatus::Succeeded) {
        Logger::Info("更新成功");
        // Released first, because ToNextScene may go through StartCheckUpdate, which stops the
        // tracked routine.
        download.Release();
        ToNextScene();
    } else {
        SetUIState(UpdateSceneUIState::ShowBtn);
        Logger::Error("更新失败");
        ShowErrorProp(kRetryText);
        download.Release();
    }
}

// Needs two passes unless the caller set the flag beforehand. After a download the first call sets
// the flag and checks again; if that check finds nothing left, the second call loads the scene. If
// it still finds bytes, the dialog returns, and a successful download then leaves without a
// further check.
void UpdateScene::ToNextScene() {
    if (toNextSceneFlag) {
        // Resets the count of failures in a row. The recheck path below leaves the count as it is.
        StartupWatch::UpdateSucceeded();
        Logger::Info("更新完成，进入下一个场景！");
        SetUIState(UpdateSceneUIState::Finish);
        LoadNextScene();
        return;
    }
    Logger::Info("二次检查更新");
    toNextSceneFlag = true;
    StartCheckUpdate();
}

void UpdateScene::LoadNextScene() {
    platform::SceneManager::LoadSceneAsync("Start");
}

// ---- the screen -----------------------------------------------------------------------------------

void UpdateScene::SetUIState(UpdateSceneUIState state) {
    m_UIState = state;
    switch (state) {
        case UpdateSceneUIState::Check:
            if (platform::Text* t = txtTip.Get()) t->SetText("正在检查更新中……");
            SetActive(objUpdate, false);
            SetActive(objCheck, true);
            SetTextActive(txtTip, true);
            SetActive(objTxtBtn, false);
            SetActive(btnClear, false);
            break;
        // The only state that shows btnClear, so the cache can be cleared only while the screen
        // waits for the player.
        case UpdateSceneUIState::ShowBtn:
            SetActive(objUpdate, false);
            SetActive(objCheck, true);
            SetTextActive(txtTip, false);
            SetActive(objTxtBtn, true);
            SetActive(btnClear, true);
            break;
        // Leaves txtTip and objTxtBtn as the previous state set them; the states that show
        // objCheck again set both.
        case UpdateSceneUIState::Updating:
            SetActive(objUpdate, true);
            SetActive(objCheck, false);
            SetActive(btnClear, false);
            break;
        // Both states share one layout and differ only in the tip text.
        case UpdateSceneUIState::Finish:
        case UpdateSceneUIState::Clear:
            if (platform::Text* t = txtTip.Get())
                t->SetText(state == UpdateSceneUIState::Finish ? "更新完成，请稍等……"
                                                               : "清除缓存中，请稍等……");
            SetActive(objUpdate, false);
            SetActive(objCheck, true);
            SetTextActive(txtTip, true);
            SetActive(objTxtBtn, false);
            SetActive(btnClear, false);
            break;
    }
}

void UpdateScene::RefUIProcess(std::uint64_t current, std::uint64_t total, float fraction) {
    platform::SceneObject* panel = objUpdate.Get();
    // Progress that arrives while the panel is hidden is ignored, so it cannot change the state
    // again.
    if (!panel || !panel->activeInHierarchy()) return;
    if (platform::Text* t = txtProcess.Get())
        t->SetText(FormatComposite("{0:F2}/{1:F2}M", {static_cast<float>(current) / MBChange,
                                                      static_cast<float>(total) / MBChange}));
    if (platform::Slider* s = sliderProcess.Get()) s->SetValue(fraction);
    // Hides the panel as soon as the fraction reaches 1, even if the operation is not done yet;
    // DoUpdate's further calls then return at the check above.
    if (fraction >= 1.0f) SetUIState(UpdateSceneUIState::Finish);
}

std::string UpdateScene::SpeedText(float kbs) {
    // The limit is exclusive: 1024 gives "1024.00KB/S", while 1536 gives "1.50MB/S".
    if (kbs > 1024.0f) return FormatComposite("{0:F2}MB/S", {kbs * 0.0009765625f});
    return FormatComposite("{0:F2}KB/S", {kbs});
}

void UpdateScene::RefUISpeed(float kbs) {
    if (platform::Text* t = txtSpeed.Get()) t->SetText(SpeedText(kbs));
}

// ---- the dialog -----------------------------------------------------------------------------------

platform::Button* UpdateScene::DialogConfirmButton() const {
    platform::SceneObject* dialog = objCheckProp.Get();
    if (!dialog) return nullptr;
    // Found by the bound handler name, not by its place in the dialog. A matching binding without
    // a button is passed over and the search goes on; if none fits, the result is null.
    for (ControlBinding* binding : dialog->GetComponentsInChildren<ControlBinding>(true))
        if (binding->method == "OnClickCheckPropConfirm")
            if (auto* button = binding->GetComponent<platform::Button>()) return button;
    return nullptr;
}

void UpdateScene::ShowProp(const std::string& text, int note, std::function<void()> action) {
    // Raised before anything else, so OnClickCheckPropConfirm can tell that its action opened
    // another dialog.
    ++m_DialogShows;
    if (platform::Text* content = txtContent.Get()) {
        const platform::Transform& t = content->transform();
        // Hints are counted from 1: with three children, note 2 shows the second and hides the
        // others, and note 0 hides all of them.
        for (int i = 0; i < t.childCount(); ++i) t.GetChild(i)->sceneObject().SetActive(note == i + 1);
        content->SetText(text);
    }
    // Stored before the dialog becomes visible, so a confirmation cannot run the previous action.
    clickFun = std::move(action);
    SetActive(objCheckProp, true);
    ConfirmationDialogs::Shown(DialogConfirmButton(), text);
}

void UpdateScene::ShowErrorProp(const std::string& text) {
    // Each error dialog counts as one failed attempt, including those opened by scripts. In an
    // unattended run the last permitted one ends the program.
    StartupWatch::UpdateFailed();
    std::weak_ptr<bool> alive = m_Alive;
    ShowProp(text, 0, [this, alive] {
        if (auto a = alive.lock(); a && *a) StartCheckUpdate();
    });
}

void UpdateScene::OnClickCheckPropConfirm() {
    // Example: the count is 4 on entry. An action that shows a new dialog makes it 5, so the hide
    // at the end is skipped; otherwise it is still 4 and the dialog closes.
    const std::uint64_t shown = m_DialogShows;
    if (clickFun) {
        // The action may replace itself (a new dialog); run the one that was confirmed.
        std::function<void()> action = clickFun;
        action();
    }
    // A dialog the action showed stays up.
    if (shown == m_DialogShows) SetActive(objCheckProp, false);
}

// Starts no routine and clears no flag: the screen returns to the state with its buttons, and the
// next StartCheckUpdate resumes where the update stood.
void UpdateScene::OnClickCheckPropCancel() {
    SetUIState(UpdateSceneUIState::ShowBtn);
    SetActive(objCheckProp, false);
}

void UpdateScene::ClearCache() {
    std::weak_ptr<bool> alive = m_Alive;
    // Note 3 selects the third hint of the dialog.
    ShowProp("是否清除缓存？\n", 3, [this, alive] {
        if (auto a = alive.lock(); !a || !*a) return;
        // Ends a running check or download before the cache it works with is cleared.
        StopCheck();
        // Not started through StartCheck: DoClearCache ends with StartCheckUpdate, whose StopCheck
        // would otherwise be aimed at this very routine.
        StartRoutine(DoClearCache());
    });
}

platform::Routine UpdateScene::DoClearCache() {
    SetUIState(UpdateSceneUIState::Clear);
    // Gives the tip a frame to appear before the cache is cleared.
    co_await platform::NextFrame{};
    // A failure is logged by the content system; the check that follows starts from whatever is left.
    if (ContentSystem* content = ContentSystem::Current()) (void)content->ClearCache();
    // The version and catalog flags are untouched, so with a catalog loaded this goes straight to
    // the size check, which asks for the download size anew.
    StartCheckUpdate();
}

void UpdateScene::OnClickToggle(bool isOn) {
    platform::Prefs& prefs = SharedPrefs();
    const bool stored = prefs.GetInt(kIntranetPref, 0) == 1;
    // Only a real change goes on; a toggle set to the stored value must not quit the application.
    // A missing entry counts as off.
    if (stored == isOn) return;
    prefs.SetInt(kIntranetPref, isOn ? 1 : 0);
    // Saved before Quit, so the choice does not depend on what happens during shutdown.
    prefs.Save();
    StopCheck();
    platform::Application::Quit();
}

namespace {

// A routine of the scene for scripts to start; made when started, on a scene that may be gone by then.
template <class F>
HostRoutine RoutineOf(UpdateScene& scene, const char* name, F start) {
    // The wrapper keeps a Ref instead of the reference, because a script may start the routine
    // long after this call returned. If the scene is gone by then, an empty routine is handed
    // back.
    const platform::Ref<UpdateScene> self(&scene);
    return HostRoutine{[self, start] {
                           UpdateScene* s = self.Get();
                           return s ? start(*s) : platform::Routine();
                       },
                       name};
}

}  // namespace

// Publishes the names by which scripts reach the scene. DialogConfirmButton compares bindings with
// the text "OnClickCheckPropConfirm", so renaming that handler means changing both places.
void RegisterUpdateSceneTypes() {
    using namespace platform;
    // These numbers repeat the values of the enum in the header and must change together with
    // them.
    RegisterEnum<UpdateSceneUIState>(
        "UpdateSceneUIState", {{"Check", 0}, {"ShowBtn", 1}, {"Updating", 2}, {"Finish", 3}, {"Clear", 4}});
    Register<UpdateScene>("UpdateScene")
        .Base<Behaviour>()
        .Doc(
            "Driver of scene \"Update\": version check, catalog, download size, download, then scene "
            "\"Start\".")
        .Field("objCheck", &UpdateScene::objCheck)
        .Field("objUpdate", &UpdateScene::objUpdate)
        .Field("txtTip", &UpdateScene::txtTip)
        .Field("objTxtBtn", &UpdateScene::objTxtBtn)
        .Field("txtProcess", &UpdateScene::txtProcess)
        .Field("txtSpeed", &UpdateScene::txtSpeed)
        .Field("sliderProcess", &UpdateScene::sliderProcess)
        .Field("btnClear", &UpdateScene::btnClear)
        .Field("objCheckProp", &UpdateScene::objCheckProp)
        .Field("txtContent", &UpdateScene::txtContent)
        .StaticField("SERVER_VERSION", &UpdateScene::SERVER_VERSION)
        .Property("uiState", &UpdateScene::uiState)
        .Method("StartCheckUpdate", &UpdateScene::StartCheckUpdate)
        .Method("ClearCache", &UpdateScene::ClearCache)
        .Method("ShowErrorProp", &UpdateScene::ShowErrorProp, {"text"})
        .Method("ToNextScene", &UpdateScene::ToNextScene)
        .Method("OnClickCheckPropConfirm", &UpdateScene::OnClickCheckPropConfirm)
        .Method("OnClickCheckPropCancel", &UpdateScene::OnClickCheckPropCancel)
        .Method("OnClickToggle", &UpdateScene::OnClickToggle, {"isOn"})
        .Method("CheckUpdateSize",
                [](UpdateScene& u) {
                    // A routine started this way does not pass through StartCheck, so curCoroutine
                    // does not track it and StopCheck does not end it.
                    return RoutineOf(u, "CheckUpdateSize",
                                     [](UpdateScene& s) { return s.CheckUpdateSize(); });
                })
        .Doc("A routine: start it on CSCoroutine.")
        .Method("DoUpdate",
                [](UpdateScene& u, std::vector<std::string> keys) {
                    // The lambda owns the keys, and DoUpdate receives its own copy when the
                    // routine is made.
                    return RoutineOf(u, "DoUpdate", [keys](UpdateScene& s) { return s.DoUpdate(keys); });
                },
                {"keys"})
        .Doc("A routine: start it on CSCoroutine.")
        .Method("DoClearCache",
                [](UpdateScene& u) {
                    // Skips the dialog of ClearCache and also its StopCheck, so a running check is
                    // not ended first.
                    return RoutineOf(u, "DoClearCache", [](UpdateScene& s) { return s.DoClearCache(); });
                })
        .Doc("A routine: start it on CSCoroutine.");
}
