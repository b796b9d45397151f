#pragma once
// An on/off switch; value-changed listeners hear every change of isOn.
#include <vector>

#include "platform/core/ref.h"
#include "platform/ui/event.h"
#include "platform/ui/event_handlers.h"
#include "platform/ui/selectable.h"

namespace platform {

class ToggleGroup;

class Toggle : public Selectable, public IPointerClickHandler {
public:
    using ToggleEvent = Event<bool>;

    Toggle() = default;
    Toggle& operator=(const Toggle& o);

    bool isOn() const { return m_IsOn; }
    void SetIsOn(bool on) { Set(on, true); }
    void SetIsOnWithoutNotify(bool on) { Set(on, false); }
    // At most one toggle of an active group is on; without allowSwitchOff one always is.
    ToggleGroup* group() const { return m_Group.Get(); }
    void SetGroup(ToggleGroup* group);

    ToggleEvent& onValueChanged() { return m_OnValueChanged; }
    const ToggleEvent& onValueChanged() const { return m_OnValueChanged; }

    // What a user click does: flips isOn while the toggle can be used. Returns whether it did.
    bool Click();
    void OnPointerClick(const PointerEventData& eventData) override;

    void OnEnable() override;
    void OnDisable() override;

private:
    void Set(bool on, bool notify);

    bool m_IsOn = false;
    Ref<ToggleGroup> m_Group;
    ToggleEvent m_OnValueChanged;
};

class ToggleGroup : public Behaviour {
public:
    ToggleGroup() = default;
    ToggleGroup& operator=(const ToggleGroup& o);

    bool allowSwitchOff() const { return m_AllowSwitchOff; }
    void SetAllowSwitchOff(bool value) { m_AllowSwitchOff = value; }

    bool AnyTogglesOn() const;
    // The registered toggles that are on.
    std::vector<Toggle*> ActiveToggles() const;
    void SetAllTogglesOff(bool sendCallback = true);

    // Toggles register while they are enabled with this group set.
    void RegisterToggle(Toggle& toggle);
    void UnregisterToggle(Toggle& toggle);
    // Turns every other registered toggle off.
    void NotifyToggleOn(Toggle& toggle, bool sendCallback = true);

private:
    bool m_AllowSwitchOff = false;
    std::vector<Ref<Toggle>> m_Toggles;
};

}  // namespace platform
