#pragma once
// The component on the persistent UI root: references to the UI layers and to the four overlays that exist
// once for the whole application (input blocker, waiting panel, tips banner, message dialog), and the
// operations that show, hide and reset them. Every reference may be missing; each operation skips what it
// cannot reach. Main thread only.
#include <functional>
#include <string>

#include "platform/core/behaviour.h"
#include "platform/core/rect_transform.h"
#include "platform/core/ref.h"
#include "platform/reflect/delegate.h"
#include "platform/ui/button.h"
#include "platform/ui/text.h"

class UIRootHelper : public platform::Behaviour {
public:
    // Called with true when the confirm button closed the dialog, false for the cancel button.
    struct DialogActionDelegate : platform::Delegate<void(bool confirm)> {
        using Delegate::Delegate;
        DialogActionDelegate() = default;
        // A host callback.
        static DialogActionDelegate From(std::function<void(bool)> fn);
    };

    UIRootHelper() = default;
    UIRootHelper& operator=(const UIRootHelper& o);

    // Layers (script-visible).
    platform::Ref<platform::RectTransform> MainCanvas;  // windows of the scripts; emptied by ResetAll
    // The UI camera, used to turn screen points into canvas points. The engine layer has no camera component
    // yet, so this holds whichever component stands for it.
    platform::Ref<platform::Component> MainCamera;
    platform::Ref<platform::Transform> LoadingMaskCanvas;  // loading masks are created under it
    platform::Ref<platform::Transform> TouchEffect;        // touch effects of the scripts

    // Overlays, authored on the "UIRoot" template.
    platform::Ref<platform::SceneObject> AllInputMasker;  // shown while global input is off; mask template
    platform::Ref<platform::SceneObject> waitings;
    platform::Ref<platform::SceneObject> tips;
    platform::Ref<platform::SceneObject> dialog;
    platform::Ref<platform::Text> m_TextWaitContent;
    platform::Ref<platform::Text> m_TextTipsContent;
    platform::Ref<platform::Text> m_TextDialogContent;
    platform::Ref<platform::Button> m_BtnConfirm;
    platform::Ref<platform::Button> m_BtnCancel;

    bool InputActive() const { return m_InputActive; }
    // Sets SceneInputController.msInputActive, shows AllInputMasker exactly when input is off.
    void SetGlobalInput(bool active);
    // One dialog: a second call replaces the text and both buttons' listeners, so the earlier callback is
    // never called. Each button hides the dialog, then calls the callback with true (confirm) or false.
    void ShowDialog(const std::string& content, bool withCancel, DialogActionDelegate callback = {});
    // Shows the banner for `duration` seconds (scaled time); a new tip restarts the countdown.
    void ShowTips(const std::string& content, float duration = 3.0f);
    // Does not block input; CloseWaitings switches input back on.
    void ShowWaitings(const std::string& content);
    void CloseWaitings();
    // A copy of AllInputMasker under LoadingMaskCanvas, active; the caller owns and destroys it. Null when
    // either is missing.
    platform::SceneObject* CreateLoadingMask();
    // Input on, waiting panel, tips and dialog hidden (the dialog's callback dropped), MainCanvas emptied.
    void ResetAll();

    // The callback of the dialog shown last, until a button or ResetAll clears it.
    const DialogActionDelegate& PendingDialogAction() const { return m_OnDialogAction; }

    // Tag of the tips timer in the timer service (keyed by this component's instance id).
    static constexpr int kTipsTimerTag = 0;

private:
    void OnDialogButton(bool confirm);

    bool m_InputActive = true;
    DialogActionDelegate m_OnDialogAction;
};
