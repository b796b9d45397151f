#pragma once
// Base of controls the user acts on (button, slider, toggle).
#include "platform/core/behaviour.h"
#include "platform/core/ref.h"
#include "platform/ui/graphic.h"

namespace platform {

class Selectable : public Behaviour {
public:
    Selectable() = default;
    Selectable& operator=(const Selectable& o);

    bool interactable() const { return m_Interactable; }
    void SetInteractable(bool value) { m_Interactable = value; }
    // The graphic that shows the control's state (and receives its pointer rays).
    Graphic* targetGraphic() const { return m_TargetGraphic.Get(); }
    void SetTargetGraphic(Graphic* graphic) { m_TargetGraphic = Ref<Graphic>(graphic); }

    // interactable, and every canvas group above allows interaction.
    bool IsInteractable() const;
    // Active and enabled and interactable: what a user action needs.
    bool CanBeUsed() const { return isActiveAndEnabled() && IsInteractable(); }

private:
    bool m_Interactable = true;
    Ref<Graphic> m_TargetGraphic;
};

}  // namespace platform
