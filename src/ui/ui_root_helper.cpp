/*
 * Drives the input switch and the shared overlays of the UI root, and resets them together.
 * Showing the dialog or a tip stops the overlay's animation, activates it, fills in the text and
 * plays the animation again. Button listeners and the tips timer hold a Ref to this component and
 * look it up when they fire. One pending dialog callback is kept in m_OnDialogAction, which
 * ShowDialog replaces, OnDialogButton calls and ResetAll drops. The overlay references are checked
 * before use, so a missing one is skipped.
 */
#include "ui/ui_root_helper.h"

#include <vector>

#include "events/timer_manager.h"
#include "map/input/scene_input_controller.h"
#include "platform/core/log.h"
#include "platform/core/scene_object.h"
#include "platform/reflect/type_builder.h"
#include "platform/reflect/type_registry.h"
#include "shell/logger.h"
#include "ui/confirmation_dialogs.h"

namespace {

// The overlays may carry an authored tween animation; it is reached through its registration so this
// library does not depend on the one that defines it.
void CallTweenAnimation(platform::SceneObject& overlay, const char* method, platform::ValueList args) {
    // The component is looked up by its registered name; an overlay without it, or without type
    // information for it, is simply shown unanimated.
    platform::Component* anim = overlay.GetComponent(std::string("PlayTweenAnimation"));
    if (!anim) return;
    const platform::TypeInfo* type = platform::TypeRegistry::Instance().TypeOf(anim);
    if (!type) return;
    try {
        // A standard exception from the reflected call ends in the log, so the caller still
        // finishes showing or hiding its overlay.
        type->Call(anim, method, args);
    } catch (const std::exception& e) {
        platform::Log::Error(std::string("UIRootHelper: PlayTweenAnimation.") + method +
                             " failed: " + e.what());
    }
}

void StopAnimation(platform::SceneObject& overlay) {
    CallTweenAnimation(overlay, "Stop", {});
}

void PlayAnimation(platform::SceneObject& overlay, bool forward) {
    CallTweenAnimation(overlay, "Play", {platform::Value(forward)});
}

}  // namespace

UIRootHelper::DialogActionDelegate UIRootHelper::DialogActionDelegate::From(std::function<void(bool)> fn) {
    // An empty function becomes an empty delegate, which OnDialogButton skips. Wrapped, it would
    // look callable and throw std::bad_function_call when invoked.
    if (!fn) return {};
    return DialogActionDelegate(platform::Callable::FromFunction([fn](std::span<const platform::Value> args) {
        // A missing argument, or one that is not a Bool, counts as false, the same as cancel.
        fn(!args.empty() && args[0].kind() == platform::ValueKind::Bool && args[0].AsBool());
        return platform::Value();
    }));
}

// The pending dialog callback is not copied. m_InputActive is copied as a plain value, so neither
// the global switch nor the masker changes here.
UIRootHelper& UIRootHelper::operator=(const UIRootHelper& o) {
    platform::Behaviour::operator=(o);
    MainCanvas = o.MainCanvas;
    MainCamera = o.MainCamera;
    LoadingMaskCanvas = o.LoadingMaskCanvas;
    TouchEffect = o.TouchEffect;
    AllInputMasker = o.AllInputMasker;
    waitings = o.waitings;
    tips = o.tips;
    dialog = o.dialog;
    m_TextWaitContent = o.m_TextWaitContent;
    m_TextTipsContent = o.m_TextTipsContent;
    m_TextDialogContent = o.m_TextDialogContent;
    m_BtnConfirm = o.m_BtnConfirm;
    m_BtnCancel = o.m_BtnCancel;
    m_InputActive = o.m_InputActive;
    return *this;
}

// Keeps three things in step: the static switch, the masker, whose visibility is the inverse, and
// m_InputActive. A missing masker does not stop the other two from changing.
void UIRootHelper::SetGlobalInput(bool active) {
    SceneInputController::msInputActive = active;
    if (platform::SceneObject* masker = AllInputMasker.Get()) masker->SetActive(!active);
    m_InputActive = active;
}

void UIRootHelper::OnDialogButton(bool confirm) {
    // Hidden before the callback runs; the other way round, a dialog opened by the callback would
    // be hidden straight away.
    if (platform::SceneObject* d = dialog.Get()) d->SetActive(false);
    // The local copy stays alive while it runs, even when a nested ShowDialog overwrites the
    // member.
    const DialogActionDelegate callback = m_OnDialogAction;  // the callback may show the next dialog
    if (callback) callback(confirm);
}

void UIRootHelper::ShowDialog(const std::string& content, bool withCancel, DialogActionDelegate callback) {
    platform::SceneObject* d = dialog.Get();
    // Without a dialog object the new callback is discarded uncalled, and a callback already
    // pending stays in place.
    if (!d) return;
    StopAnimation(*d);
    d->SetActive(true);
    if (platform::Text* text = m_TextDialogContent.Get())
        text->SetText(content);
    else
        Logger::Warning("UIRootHelper:ShowDialog not found dialog content component!");
    PlayAnimation(*d, true);
    // The listeners reach the callback through this component, so ResetAll (which drops it) also silences a
    // dialog whose buttons are pressed afterwards.
    const platform::Ref<UIRootHelper> self(this);
    if (platform::Button* confirm = m_BtnConfirm.Get()) {
        confirm->sceneObject().SetActive(true);
        // The buttons are reused for each dialog. Without this, the second dialog would have two
        // listeners on the button, and one press would run OnDialogButton twice.
        confirm->onClick().RemoveAllListeners();
        confirm->onClick().AddListener([self] {
            if (UIRootHelper* root = self.Get()) root->OnDialogButton(true);
        });
    }
    if (platform::Button* cancel = m_BtnCancel.Get()) {
        // With withCancel false the button is hidden, also when an earlier dialog had shown it.
        cancel->sceneObject().SetActive(withCancel);
        cancel->onClick().RemoveAllListeners();
        cancel->onClick().AddListener([self] {
            if (UIRootHelper* root = self.Get()) root->OnDialogButton(false);
        });
    }
    // The listeners read this member when a button is pressed, not when they are added, so it can
    // be set after them. An empty callback also replaces the earlier one.
    m_OnDialogAction = std::move(callback);
    // Reported last, once text, buttons and callback are in place. The button passed may be null.
    ConfirmationDialogs::Shown(m_BtnConfirm.Get(), content);
}

void UIRootHelper::ShowTips(const std::string& content, float duration) {
    platform::SceneObject* banner = tips.Get();
    if (!banner) return;
    StopAnimation(*banner);
    TimerManager* timers = TimerManager::instance();
    // Ends the countdown of an earlier tip. With tips of 3 seconds shown at 0 and at 2, the first
    // timer would otherwise hide the second tip at 3 instead of 5.
    timers->StopTimer(GetInstanceID(), kTipsTimerTag);
    banner->SetActive(true);
    if (platform::Text* text = m_TextTipsContent.Get()) text->SetText(content);
    PlayAnimation(*banner, true);
    const platform::Ref<UIRootHelper> self(this);
    timers->StartTimer(
        GetInstanceID(),
        [self](int) {
            // Component and banner are both looked up on expiry, since either may be gone by then.
            if (UIRootHelper* root = self.Get())
                if (platform::SceneObject* b = root->tips.Get()) b->SetActive(false);
        },
        kTipsTimerTag, duration);
}

// No timer is started here: the panel stays until CloseWaitings or ResetAll hides it.
void UIRootHelper::ShowWaitings(const std::string& content) {
    platform::SceneObject* panel = waitings.Get();
    if (!panel) return;
    if (platform::Text* text = m_TextWaitContent.Get()) text->SetText(content);
    panel->SetActive(true);
    PlayAnimation(*panel, false);
}

void UIRootHelper::CloseWaitings() {
    // Comes before the panel check, so input returns even when there is no waiting panel.
    SetGlobalInput(true);
    if (platform::SceneObject* panel = waitings.Get()) panel->SetActive(false);
}

platform::SceneObject* UIRootHelper::CreateLoadingMask() {
    platform::Transform* layer = LoadingMaskCanvas.Get();
    platform::SceneObject* masker = AllInputMasker.Get();
    if (!layer || !masker) return nullptr;
    platform::SceneObject* mask = platform::Object::Instantiate(*masker, layer);
    // The masker is inactive while input is on, so the copy is activated explicitly instead of
    // relying on the state of its template.
    if (mask) mask->SetActive(true);
    return mask;
}

void UIRootHelper::ResetAll() {
    SetGlobalInput(true);
    if (platform::SceneObject* panel = waitings.Get()) panel->SetActive(false);
    if (platform::SceneObject* banner = tips.Get()) {
        StopAnimation(*banner);
        banner->SetActive(false);
    }
    if (platform::SceneObject* d = dialog.Get()) {
        // The callback is dropped without being called, so its owner gets no false for cancel.
        m_OnDialogAction = {};
        d->SetActive(false);
    }
    if (platform::RectTransform* canvas = MainCanvas.Get()) {
        // Children are collected before any is destroyed, because each removal shifts the indices.
        // With children A, B and C, destroying index 0 and then index 1 would remove A and C and
        // leave B.
        std::vector<platform::Ref<platform::SceneObject>> children;
        for (int i = 0; i < canvas->childCount(); ++i)
            children.emplace_back(&canvas->GetChild(i)->sceneObject());
        for (auto& child : children) platform::Object::DestroyImmediate(child.Get());
    }
}

void RegisterUiRootHelperTypes() {
    using platform::Ref;
    // The delegate type is registered ahead of the class whose ShowDialog takes it as a parameter.
    platform::RegisterDelegate<UIRootHelper::DialogActionDelegate>("UIRootHelper.DialogActionDelegate",
                                                                   {"confirm"});
    auto b = platform::Register<UIRootHelper>("UIRootHelper");
    b.Base<platform::Behaviour>()
        .Field("MainCanvas", &UIRootHelper::MainCanvas)
        .Field("MainCamera", &UIRootHelper::MainCamera)
        .Field("LoadingMaskCanvas", &UIRootHelper::LoadingMaskCanvas)
        .Field("TouchEffect", &UIRootHelper::TouchEffect)
        .Field("AllInputMasker", &UIRootHelper::AllInputMasker)
        .Hidden()
        .Field("waitings", &UIRootHelper::waitings)
        .Hidden()
        .Field("tips", &UIRootHelper::tips)
        .Hidden()
        .Field("dialog", &UIRootHelper::dialog)
        .Hidden()
        .Field("m_TextWaitContent", &UIRootHelper::m_TextWaitContent)
        .Hidden()
        .Field("m_TextTipsContent", &UIRootHelper::m_TextTipsContent)
        .Hidden()
        .Field("m_TextDialogContent", &UIRootHelper::m_TextDialogContent)
        .Hidden()
        .Field("m_BtnConfirm", &UIRootHelper::m_BtnConfirm)
        .Hidden()
        .Field("m_BtnCancel", &UIRootHelper::m_BtnCancel)
        .Hidden()
        .Property("InputActive", &UIRootHelper::InputActive)
        .Method("SetGlobalInput", &UIRootHelper::SetGlobalInput, {"active"})
        .Method("ShowDialog", &UIRootHelper::ShowDialog,
                {"content", "withCancel", {"callback", platform::Value()}})
        .Method("ShowTips", &UIRootHelper::ShowTips, {"content", {"duration", 3.0f}})
        .Method("ShowWaitings", &UIRootHelper::ShowWaitings, {"content"})
        .Method("CloseWaitings", &UIRootHelper::CloseWaitings)
        .Method("CreateLoadingMask", &UIRootHelper::CreateLoadingMask)
        .Method("ResetAll", &UIRootHelper::ResetAll);
}
