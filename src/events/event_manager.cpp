#include "events/event_manager.h"

#include "platform/reflect/type_builder.h"
#include "shell/singleton_registration.h"

EventManager::EventManager() : m_Core("EventManager::") {}
EventManager::~EventManager() = default;

void EventManager::Update() {
    m_Core.Update();
}

void EventManager::OnDestroy() {
    m_Core.Cleanup();
}

GS_REGISTRATION {
    using platform::Object;
    using platform::ValueList;
    auto b = platform::Register<EventManager>("EventManager");
    b.Base<platform::Behaviour>();
    RegisterSingletonMembers(b);
    b.Method("AddListener", &EventManager::AddListener, {"eventName", "obj", "funcname"})
        .Method("RemoveListener",
                platform::Overload<bool(const std::string&, Object*, const std::string&)>(
                    &EventManager::RemoveListener),
                {"eventName", "obj", "funcname"})
        .Method("RemoveListener", platform::Overload<bool(Object*)>(&EventManager::RemoveListener), {"obj"})
        .Method("Broadcast", &EventManager::Broadcast, {"eventName", {"args", ValueList{}}})
        .Method("BroadcastFast", &EventManager::BroadcastFast, {"eventName", {"args", ValueList{}}})
        .Method("Cleanup", &EventManager::Cleanup);
}
