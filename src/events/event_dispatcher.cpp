#include "events/event_dispatcher.h"

#include "platform/reflect/type_builder.h"
#include "shell/singleton_registration.h"

EventDispatcher::EventDispatcher() : m_Core("EventSystem::") {}
EventDispatcher::~EventDispatcher() = default;

void EventDispatcher::Update() {
    m_Core.Update();
}

void EventDispatcher::OnDestroy() {
    m_Core.Cleanup();
}

GS_REGISTRATION {
    using platform::Object;
    using platform::ValueList;
    auto b = platform::Register<EventDispatcher>("EventDispatcher");
    b.Base<platform::Behaviour>();
    RegisterSingletonMembers(b);
    b.Method("AddListener", &EventDispatcher::AddListener, {"eventName", "obj", "funcname"})
        .Method("RemoveListener",
                platform::Overload<bool(const std::string&, Object*, const std::string&)>(
                    &EventDispatcher::RemoveListener),
                {"eventName", "obj", "funcname"})
        .Method("RemoveListener", platform::Overload<bool(Object*)>(&EventDispatcher::RemoveListener),
                {"obj"})
        .Method("Broadcast", &EventDispatcher::Broadcast, {"eventName", {"args", ValueList{}}})
        .Method("BroadcastFast", &EventDispatcher::BroadcastFast, {"eventName", {"args", ValueList{}}})
        .Method("Cleanup", &EventDispatcher::Cleanup);
}
