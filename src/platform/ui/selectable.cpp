#include "platform/ui/selectable.h"

#include "platform/ui/canvas_group.h"

namespace platform {

Selectable& Selectable::operator=(const Selectable& o) {
    Behaviour::operator=(o);
    m_Interactable = o.m_Interactable;
    m_TargetGraphic = o.m_TargetGraphic;
    return *this;
}

bool Selectable::IsInteractable() const {
    return m_Interactable && CanvasGroup::GroupInteractable(transform());
}

}  // namespace platform
