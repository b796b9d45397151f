#pragma once
// Binds the button or toggle on its object to a registered method of a component, by name, so a scene file
// says which control calls which operation: a button calls `method` with no arguments on each click, a
// toggle calls it with the new isOn on each change.
//
//   { "type": "ControlBinding", "fields": { "target": { "$ref": "Update", "component": "UpdateScene" },
//                                           "method": "ClearCache" } }
#include <cstdint>
#include <string>

#include "platform/core/behaviour.h"
#include "platform/core/component.h"
#include "platform/core/ref.h"

class ControlBinding : public platform::Behaviour {
public:
    platform::Ref<platform::Component> target;
    std::string method;

    ControlBinding() = default;
    ControlBinding& operator=(const ControlBinding& o);

    // Calls the bound method as the control would (with isOn for toggles); false when the target is gone or
    // has no such method (logged).
    bool Invoke(bool isOn = false) const;

protected:
    void Awake() override;
    void OnDestroy() override;

private:
    std::uint64_t m_Listener = 0;
    bool m_OnToggle = false;
};
