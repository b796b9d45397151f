/*
 * Implements on/off switches and the groups that switch the others off when one goes on. Toggles
 * join their group's list when enabled and leave it when disabled, so disabled ones take no part
 * in the group's decisions. Toggle::Set updates the flag first, then lets the group switch the
 * others off or turn down the change, and notifies its own listeners last.
 */
#include "platform/ui/toggle.h"

#include <algorithm>
#include "platform/reflect/type_builder.h"

namespace platform {

// Copies the group reference without joining the group's list; SetGroup and OnEnable do the
// joining.
Toggle& Toggle::operator=(const Toggle& o) {
    Selectable::operator=(o);
    m_IsOn = o.m_IsOn;
    m_Group = o.m_Group;
    return *this;
}

void Toggle::SetGroup(ToggleGroup* group) {
    if (ToggleGroup* old = m_Group.Get()) old->UnregisterToggle(*this);
    m_Group = Ref<ToggleGroup>(group);
    // An inactive toggle only remembers its group; OnEnable registers it later.
    if (group && isActiveAndEnabled()) {
        group->RegisterToggle(*this);
        if (m_IsOn) group->NotifyToggleOn(*this);
    }
}

void Toggle::OnEnable() {
    if (ToggleGroup* g = m_Group.Get()) {
        g->RegisterToggle(*this);
        if (m_IsOn) g->NotifyToggleOn(*this);
    }
}

void Toggle::OnDisable() {
    // m_Group is kept, so enabling the toggle again rejoins the same group.
    if (ToggleGroup* g = m_Group.Get()) g->UnregisterToggle(*this);
}

void Toggle::Set(bool on, bool notify) {
    if (m_IsOn == on) return;
    // Written before the group is told, so AnyTogglesOn already finds this toggle while the others
    // are being switched off.
    m_IsOn = on;
    ToggleGroup* g = m_Group.Get();
    if (g && g->isActiveAndEnabled() && isActiveAndEnabled()) {
        // A group that may not be empty keeps its last toggle on.
        if (m_IsOn || (!g->AnyTogglesOn() && !g->allowSwitchOff())) {
            m_IsOn = true;
            g->NotifyToggleOn(*this, notify);
        }
    }
    // When the group has put its last toggle back on, m_IsOn differs from the requested false and
    // no callback is sent.
    if (notify && m_IsOn == on) m_OnValueChanged.Invoke(m_IsOn);
}

bool Toggle::Click() {
    if (!CanBeUsed()) return false;
    SetIsOn(!m_IsOn);
    // Reports that the click was accepted; isOn can still be unchanged when the group keeps its
    // last toggle on.
    return true;
}

// m_Toggles is not copied, because membership comes from toggles registering themselves.
ToggleGroup& ToggleGroup::operator=(const ToggleGroup& o) {
    Behaviour::operator=(o);
    m_AllowSwitchOff = o.m_AllowSwitchOff;
    return *this;
}

bool ToggleGroup::AnyTogglesOn() const {
    return std::any_of(m_Toggles.begin(), m_Toggles.end(), [](const Ref<Toggle>& t) {
        const Toggle* toggle = t.Get();
        return toggle && toggle->isOn();
    });
}

std::vector<Toggle*> ToggleGroup::ActiveToggles() const {
    std::vector<Toggle*> out;
    for (const auto& t : m_Toggles)
        if (Toggle* toggle = t.Get(); toggle && toggle->isOn()) out.push_back(toggle);
    return out;
}

void ToggleGroup::SetAllTogglesOff(bool sendCallback) {
    const bool allow = m_AllowSwitchOff;
    // With switching off disallowed, an active group's last toggle would turn itself back on in
    // Toggle::Set, so the rule is lifted for the loop and restored after it.
    m_AllowSwitchOff = true;
    // Walks a copy, since callbacks may register or unregister toggles and so change m_Toggles
    // during the loop.
    for (const auto& t : std::vector<Ref<Toggle>>(m_Toggles)) {
        if (Toggle* toggle = t.Get()) {
            if (sendCallback)
                toggle->SetIsOn(false);
            else
                toggle->SetIsOnWithoutNotify(false);
        }
    }
    m_AllowSwitchOff = allow;
}

void ToggleGroup::RegisterToggle(Toggle& toggle) {
    const Ref<Toggle> ref(&toggle);
    // Registering twice adds nothing, so SetGroup and OnEnable may both call this.
    if (std::find(m_Toggles.begin(), m_Toggles.end(), ref) == m_Toggles.end()) m_Toggles.push_back(ref);
}

void ToggleGroup::UnregisterToggle(Toggle& toggle) {
    const Ref<Toggle> ref(&toggle);
    // Also sweeps out references whose toggle is gone.
    std::erase_if(m_Toggles, [&](const Ref<Toggle>& t) { return t == ref || !t; });
}

void ToggleGroup::NotifyToggleOn(Toggle& toggle, bool sendCallback) {
    for (const auto& t : std::vector<Ref<Toggle>>(m_Toggles)) {
        Toggle* other = t.Get();
        if (!other || other == &toggle) continue;
        if (sendCallback)
            other->SetIsOn(false);
        else
            other->SetIsOnWithoutNotify(false);
    }
}

void Toggle::OnPointerClick(const PointerEventData& eventData) {
    if (eventData.button == PointerEventData::InputButton::Left) Click();
}

void RegisterToggleTypes() {
    Register<Toggle>("Toggle")
        .Base<Selectable>()
        .Doc("An on/off switch.")
        .Property("isOn", &Toggle::isOn, &Toggle::SetIsOn)
        .Serialized()
        .Property("group", &Toggle::group, &Toggle::SetGroup)
        .Serialized()
        .Property("onValueChanged", Overload<Toggle::ToggleEvent&()>(&Toggle::onValueChanged))
        .Method("SetIsOnWithoutNotify", &Toggle::SetIsOnWithoutNotify, {"value"})
        .Method("Click", &Toggle::Click)
        .Doc("What a user click does: flips isOn while the toggle can be used.");
    Register<ToggleGroup>("ToggleGroup")
        .Base<Behaviour>()
        .Doc("At most one of its toggles is on.")
        .Property("allowSwitchOff", &ToggleGroup::allowSwitchOff, &ToggleGroup::SetAllowSwitchOff)
        .Serialized()
        .Method("AnyTogglesOn", &ToggleGroup::AnyTogglesOn)
        .Method("ActiveToggles", &ToggleGroup::ActiveToggles)
        .Method("SetAllTogglesOff", &ToggleGroup::SetAllTogglesOff, Params{{"sendCallback", true}})
        .Method("NotifyToggleOn", &ToggleGroup::NotifyToggleOn, {"toggle", {"sendCallback", true}})
        .Method("RegisterToggle", &ToggleGroup::RegisterToggle, {"toggle"})
        .Method("UnregisterToggle", &ToggleGroup::UnregisterToggle, {"toggle"});
}

}  // namespace platform
