#include "platform/ui/button.h"

namespace platform {

Button& Button::operator=(const Button& o) {
    Selectable::operator=(o);
    return *this;
}

bool Button::Click() {
    if (!CanBeUsed()) return false;
    m_OnClick.Invoke();
    return true;
}

}  // namespace platform
