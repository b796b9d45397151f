#pragma once
// One choice of a radio group: a button that, when clicked, shows its object and hides the others'.
#include "platform/core/behaviour.h"
#include "platform/core/ref.h"
#include "platform/ui/event.h"

class UIToggleGroup;

class UIToggleItem : public platform::Behaviour {
public:
    platform::Ref<platform::SceneObject> objShow;
    platform::Ref<UIToggleGroup> group;
    bool startOn = false;
    platform::Event<> showEvent;

    UIToggleItem& operator=(const UIToggleItem& o);

    void OnClickSelf();
    void ItemShow(bool isShow);
    // Replaces the selection event's listeners with `evt` (nothing when absent).
    void SetEvent(std::function<void()> evt);
    bool isShown() const { return m_Shown; }

protected:
    void Start() override;

private:
    bool m_Shown = false;
};
