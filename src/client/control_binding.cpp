/*
 * Connects a button or toggle to a component method that is looked up by name at the moment of the
 * event. Awake subscribes to the control on the same object, the listener goes through Invoke, and
 * OnDestroy removes the subscription again. m_OnToggle, set in Awake, decides both which event to
 * leave and whether the method receives an argument.
 */
#include "client/control_binding.h"

#include "platform/core/log.h"
#include "platform/core/scene_object.h"
#include "platform/reflect/type_builder.h"
#include "platform/reflect/type_registry.h"
#include "platform/ui/button.h"
#include "platform/ui/toggle.h"

// Copies just the configured fields. m_Listener and m_OnToggle describe the subscription this
// object made itself; taken from the source, they would make OnDestroy remove the wrong listener.
ControlBinding& ControlBinding::operator=(const ControlBinding& o) {
    platform::Behaviour::operator=(o);
    target = o.target;
    method = o.method;
    return *this;
}

void ControlBinding::Awake() {
    // The listeners hold a Ref instead of a bare this, so an event that arrives after the
    // component is gone finds null and does nothing.
    platform::Ref<ControlBinding> self(this);
    if (auto* button = GetComponent<platform::Button>()) {
        m_Listener = button->onClick().AddListener([self] {
            if (ControlBinding* b = self.Get()) b->Invoke();
        });
    } else if (auto* toggle = GetComponent<platform::Toggle>()) {
        m_OnToggle = true;
        m_Listener = toggle->onValueChanged().AddListener([self](bool isOn) {
            if (ControlBinding* b = self.Get()) b->Invoke(isOn);
        });
    } else {
        platform::Log::Warning("ControlBinding on " + sceneObject().name() + ": no button or toggle to bind");
    }
}

void ControlBinding::OnDestroy() {
    // Zero means that Awake found no control or never ran.
    if (!m_Listener) return;
    if (m_OnToggle) {
        if (auto* toggle = GetComponent<platform::Toggle>())
            toggle->onValueChanged().RemoveListener(m_Listener);
    } else if (auto* button = GetComponent<platform::Button>()) {
        button->onClick().RemoveListener(m_Listener);
    }
}

bool ControlBinding::Invoke(bool isOn) const {
    platform::Component* t = target.Get();
    const platform::TypeInfo* info = t ? platform::TypeRegistry::Instance().TypeOf(t) : nullptr;
    // A null target leaves info null, so a missing target and an unknown method name both end
    // here.
    if (!info || info->FindMethods(method).empty()) {
        platform::Log::Error("ControlBinding on " + sceneObject().name() + ": no method \"" + method +
                             "\" to call");
        return false;
    }
    // For a button, isOn is ignored and the method is called without arguments.
    if (m_OnToggle) {
        const platform::Value args[] = {platform::Value(isOn)};
        info->Call(t, method, args);
    } else {
        info->Call(t, method, {});
    }
    return true;
}

void RegisterControlBindingTypes() {
    using namespace platform;
    Register<ControlBinding>("ControlBinding")
        .Base<Behaviour>()
        .Doc(
            "Calls a component's method by name when the button on this object is clicked or its toggle "
            "changes.")
        .Field("target", &ControlBinding::target)
        .Field("method", &ControlBinding::method);
}
