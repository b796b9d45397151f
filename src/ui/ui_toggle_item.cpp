/*
 * Turns a button click into a selection: through the group when there is one, otherwise by showing
 * just this item. Start wires the button and joins the group; OnClickSelf is the common path for
 * real clicks and for startOn.
 */
#include "ui/ui_toggle_item.h"

#include "platform/core/scene_object.h"
#include "platform/reflect/type_builder.h"
#include "platform/ui/button.h"
#include "ui/ui_toggle_group.h"

// Listeners of showEvent and the shown state are not copied.
UIToggleItem& UIToggleItem::operator=(const UIToggleItem& o) {
    Behaviour::operator=(o);
    objShow = o.objShow;
    group = o.group;
    startOn = o.startOn;
    return *this;
}

void UIToggleItem::Start() {
    auto* button = GetComponent<platform::Button>();
    if (!button) button = sceneObject().AddComponent<platform::Button>();
    // The button can outlive this component, so its listener checks a Ref instead of capturing
    // this.
    const platform::Ref<UIToggleItem> self(this);
    button->onClick().AddListener([self] {
        if (UIToggleItem* item = self.Get()) item->OnClickSelf();
    });
    if (UIToggleGroup* g = group.Get()) g->RegisterItem(this);
    // This comes last, so the initial selection acts on a group that already lists the item.
    if (startOn) OnClickSelf();
}

void UIToggleItem::OnClickSelf() {
    if (UIToggleGroup* g = group.Get())
        g->OnClickToggle(this);
    else
        ItemShow(true);
    // The event fires after the switch, so listeners already see the new state. It fires again
    // when a selected item is clicked.
    showEvent.Invoke();
}

void UIToggleItem::ItemShow(bool isShow) {
    // The state is recorded even when there is no object to switch.
    m_Shown = isShow;
    if (platform::SceneObject* o = objShow.Get()) o->SetActive(isShow);
}

void UIToggleItem::SetEvent(std::function<void()> evt) {
    if (!evt) return;
    showEvent.RemoveAllListeners();
    showEvent.AddListener(std::move(evt));
}

GS_REGISTRATION {
    using namespace platform;
    Register<UIToggleItem>("UIToggleItem")
        .Base<Behaviour>()
        .Doc("One choice of a radio group.")
        .Field("startOn", &UIToggleItem::startOn)
        .Serialized()
        .Method("OnClickSelf", &UIToggleItem::OnClickSelf)
        .Method("ItemShow", &UIToggleItem::ItemShow, {"isShow"})
        .Method("SetEvent", &UIToggleItem::SetEvent, {"evt"});
}
