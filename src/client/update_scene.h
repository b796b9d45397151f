#pragma once
// Driver of scene "Update": brings the downloadable content up to date before the scripts load. It waits for
// the boot object and the SDKs, starts the content system, reads bundles that ship inside the application
// from there, compares the installed version with the version file on the CDN, loads the published
// catalog, asks for the download size, lets the player confirm, downloads, checks once more and loads scene
// "Start". Any failure to learn the server version starts the game with the content it has; failures after
// that show a retry dialog. At most one check routine runs at a time (curCoroutine).
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "content/local_asset_bundle_map.h"
#include "platform/core/behaviour.h"
#include "platform/core/ref.h"
#include "platform/core/routine.h"

namespace platform {
class SceneObject;
class Text;
class Slider;
class Button;
class ResourceLocator;
class ContentSystem;
}  // namespace platform

// Values are fixed: scripts pass them as numbers.
enum class UpdateSceneUIState : int { Check = 0, ShowBtn = 1, Updating = 2, Finish = 3, Clear = 4 };

class UpdateScene : public platform::Behaviour {
public:
    static constexpr const char* kIntranetPref = "USE_INTRANET_DOWN";
    static constexpr const char* kRetryText = "更新失败\n是否尝试重新更新？";
    // Build settings of the crash-report and analytics SDKs.
    static constexpr const char* kCrashReportAppIdSetting = "CRASH_REPORT_APP_ID";
    static constexpr const char* kAnalyticsAppKeySetting = "ANALYTICS_APP_KEY";

    // Wired in the scene.
    platform::Ref<platform::SceneObject> objCheck;
    platform::Ref<platform::SceneObject> objUpdate;
    platform::Ref<platform::Text> txtTip;
    platform::Ref<platform::SceneObject> objTxtBtn;
    platform::Ref<platform::Text> txtProcess;
    platform::Ref<platform::Text> txtSpeed;
    platform::Ref<platform::Slider> sliderProcess;
    platform::Ref<platform::SceneObject> btnClear;
    platform::Ref<platform::SceneObject> objCheckProp;
    platform::Ref<platform::Text> txtContent;

    // The server version as major.minor.fix; empty at process start, kept across scene loads.
    static inline std::string SERVER_VERSION;
    // The bundles inside the application, read again each time the content system is ready.
    static inline std::optional<LocalAssetBundleMap> m_LocalAssetBundleMap;

    UpdateScene() = default;
    ~UpdateScene() override;
    // Copies made by Instantiate start with no running routine.
    UpdateScene& operator=(const UpdateScene& o);

    // Control handlers and routines.
    void StartCheckUpdate();
    platform::Routine CheckUpdateSize();
    platform::Routine DoUpdate(std::vector<std::string> keys);
    platform::Routine DoClearCache();
    void ClearCache();
    void ShowErrorProp(const std::string& text);
    void ToNextScene();
    void OnClickCheckPropConfirm();
    void OnClickCheckPropCancel();
    void OnClickToggle(bool isOn);

    void ShowProp(const std::string& text, int note, std::function<void()> action);
    void SetUIState(UpdateSceneUIState state);
    void RefUIProcess(std::uint64_t current, std::uint64_t total, float fraction);
    void RefUISpeed(float kbs);
    // The text RefUISpeed shows for that speed in KB per second: "2.00MB/S", "1000.00KB/S".
    static std::string SpeedText(float kbs);

    // State, for tests and diagnostics.
    UpdateSceneUIState uiState() const { return m_UIState; }
    bool checkRunning() const { return curCoroutine.IsRunning(); }
    bool versionKnown() const { return updateVersionFlag; }
    bool catalogLoaded() const { return updateCatalogsFlag; }

protected:
    void Start() override;
    void OnDisable() override;

private:
    platform::Routine StartRoutineBody();
    platform::Routine CheckVersion();
    platform::Routine CheckCatalogs();
    void InitLocalBundle(platform::ContentSystem& content);
    void StopCheck();
    void StartCheck(platform::Routine routine);
    void LoadNextScene();
    // The confirm button of the dialog: the button under objCheckProp bound to OnClickCheckPropConfirm.
    platform::Button* DialogConfirmButton() const;
    std::vector<std::string> ServerKeys() const;

    std::function<void()> clickFun;
    float MBChange = 1048576.0f;
    float speedUpdateTime = 0.5f;
    platform::RoutineHandle curCoroutine;
    bool updateVersionFlag = false;
    bool updateCatalogsFlag = false;
    std::shared_ptr<platform::ResourceLocator> serverLocator;
    bool toNextSceneFlag = false;

    UpdateSceneUIState m_UIState = UpdateSceneUIState::Check;
    // Bumped by every start of a check routine, so a start made while another one ran its first steps
    // keeps its handle.
    std::uint64_t m_CheckStarts = 0;
    // Bumped by every ShowProp, so confirming does not hide a dialog its action just showed.
    std::uint64_t m_DialogShows = 0;
    std::shared_ptr<bool> m_Alive = std::make_shared<bool>(true);
};
