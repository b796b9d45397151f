/*
 * Runs click listeners: a left pointer click and a script's Click call both pass through Click,
 * which first asks CanBeUsed.
 */
#include "platform/ui/button.h"
#include "platform/reflect/type_builder.h"

namespace platform {

// Copies only the Selectable part. m_OnClick is left alone, so this button keeps its own
// listeners.
Button& Button::operator=(const Button& o) {
    Selectable::operator=(o);
    return *this;
}

bool Button::Click() {
    if (!CanBeUsed()) return false;
    m_OnClick.Invoke();
    return true;
}

void Button::OnPointerClick(const PointerEventData& eventData) {
    if (eventData.button == PointerEventData::InputButton::Left) Click();
}

void RegisterButtonTypes() {
    Register<Button>("Button")
        .Base<Selectable>()
        .Doc("A push button: click listeners run when the user clicks it.")
        .Property("onClick", Overload<Button::ButtonClickedEvent&()>(&Button::onClick))
        .Method("Click", &Button::Click)
        .Doc("What a user click does: runs the listeners while the button can be used.");
}

}  // namespace platform
