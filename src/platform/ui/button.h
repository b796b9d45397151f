#pragma once
// A push button: click listeners run when the user clicks it.
#include "platform/ui/event.h"
#include "platform/ui/event_handlers.h"
#include "platform/ui/selectable.h"

namespace platform {

class Button : public Selectable, public IPointerClickHandler {
public:
    using ButtonClickedEvent = Event<>;

    Button() = default;
    Button& operator=(const Button& o);

    ButtonClickedEvent& onClick() { return m_OnClick; }
    const ButtonClickedEvent& onClick() const { return m_OnClick; }

    // What a user click does: the listeners run only while the button can be used. Returns whether they ran.
    // (onClick().Invoke() runs them unconditionally.)
    bool Click();
    // A left click from the event system.
    void OnPointerClick(const PointerEventData& eventData) override;

private:
    ButtonClickedEvent m_OnClick;
};

}  // namespace platform
