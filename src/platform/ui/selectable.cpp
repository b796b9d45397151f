/*
 * Copies, checks and registers the state shared by user controls: an interactable flag, combined
 * with the answer of the canvas groups, and a target graphic.
 */
#include "platform/ui/selectable.h"

#include "platform/reflect/type_builder.h"
#include "platform/ui/canvas_group.h"

namespace platform {

Selectable& Selectable::operator=(const Selectable& o) {
    Behaviour::operator=(o);
    m_Interactable = o.m_Interactable;
    m_TargetGraphic = o.m_TargetGraphic;
    return *this;
}

bool Selectable::IsInteractable() const {
    // The control's own flag is tested first, so the canvas groups are asked only when it is true;
    // either one being false blocks interaction.
    return m_Interactable && CanvasGroup::GroupInteractable(transform());
}

void RegisterSelectableTypes() {
    Register<Selectable>("Selectable")
        .Base<Behaviour>()
        .NoFactory()
        .Doc("Base of controls the user acts on.")
        .Property("interactable", &Selectable::interactable, &Selectable::SetInteractable)
        .Serialized()
        .Property("targetGraphic", &Selectable::targetGraphic, &Selectable::SetTargetGraphic)
        .Serialized()
        .Method("IsInteractable", &Selectable::IsInteractable);
}

}  // namespace platform
