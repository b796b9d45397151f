#pragma once
// A listener class registered in the type registry, a trace of what it received, and a capture of the
// engine log.
#include <cstdint>
#include <mutex>
#include <stdexcept>
#include <string>
#include <vector>

#include "events/event_dispatcher.h"
#include "events/event_manager.h"
#include "platform/core/log.h"
#include "platform/core/scene_object.h"
#include "platform/core/world.h"
#include "platform/reflect/type_builder.h"
#include "support/log_capture.h"

namespace eventstest {

inline std::vector<std::string>& Trace() {
    static std::vector<std::string> trace;
    return trace;
}

class Listener : public platform::Behaviour {
public:
    std::string label = "?";

    void OnText(const std::string& text) { Trace().push_back(label + ":" + text); }
    void OnPair(int number, const std::string& text) {
        Trace().push_back(label + ":" + std::to_string(number) + text);
    }
    void Fail(const std::string& text) {
        Trace().push_back(label + ":fail " + text);
        throw std::runtime_error("listener broke");
    }
    // Raises "inner" with the same text through the queued broadcast.
    void Raise(const std::string& text) {
        Trace().push_back(label + ":raise " + text);
        EventDispatcher::instance()->Broadcast("inner", {platform::Value(text)});
    }
    // Destroys the listener named by the text at once: inside the frame's delivery it is then marked
    // destroyed but not yet freed.
    void Kill(const std::string& name) {
        Trace().push_back(label + ":kill " + name);
        platform::Object::DestroyImmediate(platform::SceneObject::Find(name));
    }
    // Inside an immediate broadcast: registers itself for "late" and broadcasts it at once (the lock is
    // re-entrant).
    void Reenter(const std::string& text) {
        Trace().push_back(label + ":reenter " + text);
        EventDispatcher::instance()->AddListener("late", this, "OnText");
        EventDispatcher::instance()->BroadcastFast("late", {platform::Value(text + "+")});
    }
};

inline void RegisterListener() {
    static const bool once = [] {
        platform::Register<Listener>("EventsTestListener")
            .Base<platform::Behaviour>()
            .Method("OnText", &Listener::OnText)
            .Method("OnPair", &Listener::OnPair)
            .Method("Fail", &Listener::Fail)
            .Method("Raise", &Listener::Raise)
            .Method("Kill", &Listener::Kill)
            .Method("Reenter", &Listener::Reenter);
        return true;
    }();
    (void)once;
}

using testsupport::LogCapture;

inline Listener* MakeListener(const std::string& label) {
    auto* o = platform::SceneObject::CreateObject(label);
    auto* l = o->AddComponent<Listener>();
    l->label = label;
    return l;
}

}  // namespace eventstest
