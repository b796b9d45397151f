// The UI root built from the application's "UIRoot" template: dialog, tips, waiting panel, input switch,
// loading masks, reset; and the auto-confirm of headless runs.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <mutex>
#include <optional>

#include "map/input/scene_input_controller.h"
#include "platform/core/log.h"
#include "platform/core/scene_object.h"
#include "platform/core/time.h"
#include "platform/core/transform.h"
#include "platform/core/world.h"
#include "platform/reflect/type_registry.h"
#include "platform/scene_io/scene_file.h"
#include "support/log_capture.h"
#include "ui/confirmation_dialogs.h"
#include "ui/ui_module.h"
#include "ui/ui_root_helper.h"

namespace {

using platform::SceneObject;

// Without GS_SOURCE_DIR the path is relative to the current directory, so the program must then be
// started from the source root.
std::filesystem::path TemplatePath() {
    const char* root = std::getenv("GS_SOURCE_DIR");
    return std::filesystem::path(root ? root : ".") / "demo/app/Resources/UIRoot.json";
}

// Member order matters. The types are registered before the world exists and before the template
// is loaded, and log is built before the constructor's body runs, so warnings from loading are
// captured too. Each test builds its own Fixture and so starts from a fresh copy of the UI root.
struct Fixture {
    bool registered = (RegisterUiModule(), true);
    platform::World world;
    UIRootHelper* root = nullptr;
    testsupport::LogCapture log;

    Fixture() {
        world.SetClock(platform::ClockMode::Virtual);
        // A step of 0.1 s makes ten frames a second, the factor used by Run. Its added 0.5 rounds
        // to the nearest frame, so 2.9 s gives 29 frames even if the product lands slightly below
        // 29.
        world.SetVirtualStep(0.1);
        auto roots = platform::SceneFile::Load(TemplatePath()).Instantiate();
        // at(0) throws when the template has no root, while a root without the component leaves
        // the pointer null, which the first test asserts against.
        root = roots.at(0)->GetComponent<UIRootHelper>();
    }
    // Auto-confirm is a static switch that outlives the world, so it is turned off here to keep
    // one test from answering the dialogs of the next.
    ~Fixture() { ConfirmationDialogs::SetAutoConfirm(false); }
    std::vector<std::string> Warnings() const { return log.Of(platform::LogType::Warning); }
    // Frames until `seconds` of game time passed.
    void Run(double seconds) { world.RunFrames(static_cast<int>(seconds * 10 + 0.5)); }
    // Reads the object's own active flag, not that of its parents, and dereferences without a
    // check, so it must not be given a destroyed object.
    bool Shown(const platform::Ref<SceneObject>& o) const { return o.Get()->activeSelf(); }
};

TEST(UIRootHelperTest, TemplateWiresEveryReference) {
    Fixture f;
    ASSERT_NE(f.root, nullptr);
    UIRootHelper& r = *f.root;
    EXPECT_EQ(r.MainCanvas.Get()->sceneObject().name(), "MainCanvas");
    EXPECT_EQ(r.LoadingMaskCanvas.Get()->sceneObject().name(), "LoadingMaskCanvas");
    EXPECT_EQ(r.TouchEffect.Get()->sceneObject().name(), "TouchEffect");
    EXPECT_EQ(r.AllInputMasker.Get()->name(), "AllInputMasker");
    EXPECT_EQ(r.waitings.Get()->name(), "Waitings");
    EXPECT_EQ(r.tips.Get()->name(), "Tips");
    EXPECT_EQ(r.dialog.Get()->name(), "Dialog");
    // Comparing addresses proves that the text is the panel's first child itself, not merely an
    // object with a matching name.
    EXPECT_EQ(&r.m_TextWaitContent.Get()->transform(), r.waitings.Get()->transform().GetChild(0));
    EXPECT_EQ(&r.m_TextTipsContent.Get()->transform(), r.tips.Get()->transform().GetChild(0));
    EXPECT_EQ(r.m_TextDialogContent.Get()->sceneObject().name(), "Content");
    EXPECT_EQ(r.m_BtnConfirm.Get()->sceneObject().name(), "BtnConfirm");
    EXPECT_EQ(r.m_BtnCancel.Get()->sceneObject().name(), "BtnCancel");
    // The instance's references point into the instance, not into the template.
    EXPECT_EQ(&r.dialog.Get()->transform().root(), &r.transform());
    EXPECT_TRUE(r.InputActive());
}

// Each case opens a dialog, ends it in one way and compares the recorded answers as a whole list,
// so a missing, extra or repeated callback fails as surely as a wrong answer.
TEST(UIRootHelperTest, DialogCases) {
    struct Case {
        const char* name;
        bool withCancel;
        const char* press;  // "confirm", "cancel", "second" (a second dialog, then confirm), "reset"
        std::vector<std::string> calls;
    };
    const Case cases[] = {
        {"confirm-only dialog hides cancel; confirm answers true and hides the dialog",
         false,
         "confirm",
         {"first:true"}},
        {"cancel answers false", true, "cancel", {"first:false"}},
        {"a second dialog replaces the first: its callback is never called", true, "second", {"second:true"}},
        {"ResetAll hides an open dialog and its callback is never called", true, "reset", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Fixture f;
        UIRootHelper& r = *f.root;
        std::vector<std::string> calls;
        // The delegate outlives this call, so it keeps its own copy of who; calls is captured by
        // reference and must stay alive while a button can still be pressed.
        auto record = [&calls](std::string who) {
            return UIRootHelper::DialogActionDelegate::From(
                [&calls, who](bool ok) { calls.push_back(who + (ok ? ":true" : ":false")); });
        };
        r.ShowDialog("网络数据异常，请重试", c.withCancel, record("first"));
        EXPECT_TRUE(f.Shown(r.dialog));
        EXPECT_EQ(r.m_TextDialogContent.Get()->text(), "网络数据异常，请重试");
        EXPECT_EQ(r.m_BtnConfirm.Get()->sceneObject().activeSelf(), true);
        EXPECT_EQ(r.m_BtnCancel.Get()->sceneObject().activeSelf(), c.withCancel);
        const std::string press = c.press;
        if (press == "confirm") {
            EXPECT_TRUE(r.m_BtnConfirm.Get()->Click());
        } else if (press == "cancel") {
            EXPECT_TRUE(r.m_BtnCancel.Get()->Click());
        } else if (press == "second") {
            // Shown while the first dialog is still open. If the old listener stayed on the
            // button, one press would record first:true as well as second:true.
            r.ShowDialog("网络数据有误，点击重试", false, record("second"));
            EXPECT_EQ(r.m_TextDialogContent.Get()->text(), "网络数据有误，点击重试");
            EXPECT_EQ(r.m_BtnConfirm.Get()->onClick().GetListenerCount(), 1) << "listeners are replaced";
            EXPECT_TRUE(r.m_BtnConfirm.Get()->Click());
        } else {
            r.ResetAll();
            EXPECT_FALSE(f.Shown(r.dialog));
            // Raises the click event directly, because the dialog holding the button is already
            // hidden.
            r.m_BtnConfirm.Get()->onClick().Invoke();  // even a late press reaches nobody
        }
        EXPECT_FALSE(f.Shown(r.dialog));
        EXPECT_EQ(calls, c.calls);
    }
}

// Only the text component is destroyed, not its object. The warning list is compared whole, so the
// missing text must be reported exactly once, and the dialog must still open and close.
TEST(UIRootHelperTest, DialogWithoutContentTextWarnsAndStillShows) {
    Fixture f;
    platform::Object::DestroyImmediate(f.root->m_TextDialogContent.Get());
    f.root->ShowDialog("x", false);
    EXPECT_TRUE(f.Shown(f.root->dialog));
    EXPECT_EQ(f.Warnings(),
              std::vector<std::string>{"UIRootHelper:ShowDialog not found dialog content component!"});
    EXPECT_TRUE(f.root->m_BtnConfirm.Get()->Click()) << "no callback: the button only hides the dialog";
    EXPECT_FALSE(f.Shown(f.root->dialog));
}

// The second tip comes at 1.0 s and lasts the default 3 s, so it should end at 4.0 s. At 3.9 s it
// is still up, though the first timer would have hidden it at 3.0 s, and at 4.1 s it is gone. The
// checks sit a frame to each side of the deadline, so rounding of the summed steps cannot tip
// them.
TEST(UIRootHelperTest, SecondTipRestartsTheCountdown) {
    Fixture f;
    UIRootHelper& r = *f.root;
    r.ShowTips("first");
    f.Run(1.0);
    r.ShowTips("second");
    EXPECT_EQ(r.m_TextTipsContent.Get()->text(), "second");
    f.Run(2.9);
    EXPECT_TRUE(f.Shown(r.tips)) << "3 s after the second call, not after the first";
    f.Run(0.2);
    EXPECT_FALSE(f.Shown(r.tips));
    // An explicit duration replaces the default: shown after 4 frames, hidden after 6.
    r.ShowTips("short", 0.5f);
    f.Run(0.4);
    EXPECT_TRUE(f.Shown(r.tips));
    f.Run(0.2);
    EXPECT_FALSE(f.Shown(r.tips));
}

TEST(UIRootHelperTest, InputSwitchWaitingPanelAndReset) {
    Fixture f;
    UIRootHelper& r = *f.root;
    // One call has to move three things together: the static flag on SceneInputController, the
    // root's own InputActive and the masker object, which is shown while input is off.
    r.SetGlobalInput(false);
    EXPECT_FALSE(SceneInputController::msInputActive);
    EXPECT_FALSE(r.InputActive());
    EXPECT_TRUE(f.Shown(r.AllInputMasker));

    r.ShowWaitings("加载中");
    EXPECT_TRUE(f.Shown(r.waitings));
    EXPECT_EQ(r.m_TextWaitContent.Get()->text(), "加载中");
    EXPECT_FALSE(r.InputActive()) << "ShowWaitings leaves the input switch alone";
    // Closing switches input on even though it was switched off by a separate call before the
    // panel opened. A caller that wants input to stay off must switch it off again afterwards.
    r.CloseWaitings();
    EXPECT_FALSE(f.Shown(r.waitings));
    EXPECT_TRUE(SceneInputController::msInputActive);
    EXPECT_FALSE(f.Shown(r.AllInputMasker));

    // Windows of the scripts under the main canvas, overlays open, input off: all back to clean.
    SceneObject::CreateObject("WindowA", &r.MainCanvas.Get()->transform());
    SceneObject::CreateObject("WindowB", &r.MainCanvas.Get()->transform());
    r.ShowWaitings("w");
    r.ShowTips("t");
    r.ShowDialog("d", true);
    r.SetGlobalInput(false);
    r.ResetAll();
    // No frame has run since ResetAll, so the windows must leave the canvas at once and not at the
    // end of the frame.
    EXPECT_EQ(r.MainCanvas.Get()->childCount(), 0);
    EXPECT_FALSE(f.Shown(r.waitings));
    EXPECT_FALSE(f.Shown(r.tips));
    EXPECT_FALSE(f.Shown(r.dialog));
    EXPECT_TRUE(r.InputActive());
    EXPECT_TRUE(SceneInputController::msInputActive);
    f.Run(3.5);  // the tips timer still fires and only hides the banner again
    EXPECT_FALSE(f.Shown(r.tips));
}

// The panels are destroyed while the root still refers to them. Each operation then has to skip
// the missing panel but do the rest of its work, such as switching input back on. Unlike a dialog
// that lacks only its text, a missing panel leaves no warning.
TEST(UIRootHelperTest, MissingReferencesAreSkipped) {
    Fixture f;
    UIRootHelper& r = *f.root;
    platform::Object::DestroyImmediate(r.waitings.Get());
    r.SetGlobalInput(false);
    r.ShowWaitings("x");
    r.CloseWaitings();
    EXPECT_TRUE(r.InputActive()) << "CloseWaitings without a waiting panel still switches input on";
    EXPECT_TRUE(SceneInputController::msInputActive);

    platform::Object::DestroyImmediate(r.dialog.Get());
    platform::Object::DestroyImmediate(r.tips.Get());
    r.ShowDialog("x", true);
    r.ShowTips("x");
    r.ResetAll();
    EXPECT_TRUE(f.Warnings().empty());
}

// A loading mask is a new, visible object under its own canvas, distinct from AllInputMasker,
// which stays hidden. Creating one therefore does not depend on the input switch.
TEST(UIRootHelperTest, LoadingMasks) {
    Fixture f;
    UIRootHelper& r = *f.root;
    SceneObject* mask = r.CreateLoadingMask();
    ASSERT_NE(mask, nullptr);
    EXPECT_TRUE(mask->activeSelf());
    EXPECT_EQ(mask->transform().parent(), r.LoadingMaskCanvas.Get());
    EXPECT_NE(mask, r.AllInputMasker.Get());
    EXPECT_FALSE(f.Shown(r.AllInputMasker)) << "the template stays hidden";
    // Only the reference is cleared and the canvas still exists; without a parent to use, the call
    // returns null instead of making an orphan.
    r.LoadingMaskCanvas = nullptr;
    EXPECT_EQ(r.CreateLoadingMask(), nullptr);
}

TEST(UIRootHelperTest, AutoConfirmPressesOneFrameAfterTheDialogIsShown) {
    Fixture f;
    UIRootHelper& r = *f.root;
    ConfirmationDialogs::SetAutoConfirm(true);
    std::vector<int> pressedAt;
    // The dialog is opened between two frames of a running world, so shownAt is the frame just
    // finished and the answer belongs to the next one.
    f.world.Step();
    r.ShowDialog("更新", true, UIRootHelper::DialogActionDelegate::From([&](bool ok) {
                     if (ok) pressedAt.push_back(platform::Time::frameCount());
                 }));
    const int shownAt = platform::Time::frameCount();
    f.world.Step();
    // Comparing the whole list proves a single press, and ok was true, so the confirm button was
    // used although cancel was on offer.
    EXPECT_EQ(pressedAt, std::vector<int>{shownAt + 1});
    EXPECT_FALSE(f.Shown(r.dialog));

    // A dialog hidden before its turn is not answered.
    r.ShowDialog("again", false,
                 UIRootHelper::DialogActionDelegate::From([&](bool) { pressedAt.push_back(-1); }));
    // ResetAll comes before the next step, so the waiting entry must be dropped: no -1 is recorded
    // and nothing stays pending.
    r.ResetAll();
    f.world.Step();
    EXPECT_EQ(pressedAt.size(), 1u);
    EXPECT_EQ(ConfirmationDialogs::PendingCount(), 0);
}

// A retry dialog that keeps coming back is answered automatically after 1, 2, 4, ... up to 60 s, not every
// frame; another dialog on the same button is answered at once.
TEST(UIRootHelperTest, AutoConfirmOfTheSameDialogBacksOff) {
    Fixture f;
    UIRootHelper& r = *f.root;
    ConfirmationDialogs::SetAutoConfirm(true);
    std::vector<double> pressedAt;
    // A std::function gives the lambda a name it can call from inside its own callback. Each
    // automatic press thus reopens the same dialog while the press is still being handled.
    std::function<void()> showRetry = [&] {
        r.ShowDialog("下载失败，重试", false, UIRootHelper::DialogActionDelegate::From([&](bool) {
                         pressedAt.push_back(platform::Time::unscaledTime());
                         showRetry();  // the retry fails again
                     }));
    };
    showRetry();
    // The eight gaps add up to 183 s, so nine presses fit into 200 s. The doubling would reach 64
    // after 32, but the cap holds it at 60.
    f.Run(200.0);
    ASSERT_GE(pressedAt.size(), 9u);
    const double expectedGaps[] = {1, 2, 4, 8, 16, 32, 60, 60};
    for (std::size_t i = 0; i < std::size(expectedGaps); ++i)
        EXPECT_NEAR(pressedAt[i + 1] - pressedAt[i], expectedGaps[i], 0.15) << "gap " << i;
    // Each reopening must replace the waiting entry; otherwise the list would grow with the number
    // of retries.
    EXPECT_LE(ConfirmationDialogs::PendingCount(), 1);

    const double before = platform::Time::unscaledTime();
    r.ShowDialog("别的对话框", false, UIRootHelper::DialogActionDelegate::From([&](bool) {
                     pressedAt.push_back(platform::Time::unscaledTime());
                 }));
    // Taken after the dialog is shown and before the step, so the check counts just the presses
    // made in that one frame. The retry dialog was still in its 60 s wait, which the different
    // text must not inherit.
    const std::size_t count = pressedAt.size();
    f.world.Step();
    ASSERT_EQ(pressedAt.size(), count + 1) << "a different dialog does not wait";
    EXPECT_NEAR(pressedAt.back() - before, 0.1, 0.05);
}

// Without auto-confirm nothing answers the dialogs; the list still holds only the open ones.
TEST(UIRootHelperTest, ClosedDialogsLeaveTheList) {
    // The changing number makes each text different, and SetActive closes the dialog without going
    // through the helper, so the list has to notice by itself that the dialog is gone. One entry
    // may remain, since no frame runs after the last close.
    Fixture f;
    UIRootHelper& r = *f.root;
    for (int i = 0; i < 100; ++i) {
        r.ShowDialog("第" + std::to_string(i) + "个", false, {});
        f.world.Step();
        r.dialog.Get()->SetActive(false);  // closed by the player
    }
    EXPECT_LE(ConfirmationDialogs::PendingCount(), 1);
}

// Looks names up in the registry as scripts do, so renaming or dropping a registration fails here
// even when the C++ still builds.
TEST(UIRootHelperTest, ScriptsSeeTheOperationsAndLayers) {
    const auto* type = platform::TypeRegistry::Instance().Find("UIRootHelper");
    ASSERT_NE(type, nullptr);
    for (const char* m : {"SetGlobalInput", "ShowDialog", "ShowTips", "ShowWaitings", "CloseWaitings",
                          "CreateLoadingMask", "ResetAll"})
        EXPECT_FALSE(type->FindMethods(m).empty()) << m;
    for (const char* p : {"MainCanvas", "MainCamera", "LoadingMaskCanvas", "TouchEffect", "InputActive"}) {
        ASSERT_NE(type->FindProperty(p), nullptr) << p;
        EXPECT_TRUE(type->FindProperty(p)->IsScriptVisible()) << p;
    }
    // The dialog reference has to be serialized for the template to fill it in, yet scripts reach
    // it only through the operations.
    EXPECT_FALSE(type->FindProperty("dialog")->IsScriptVisible());
    EXPECT_TRUE(type->FindProperty("dialog")->IsSerialized());
}

}  // namespace
