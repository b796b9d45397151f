/*
 * Registers a named-event service type for reflection, with its singleton members and dispatch
 * methods. Scripts may leave out args when broadcasting, as an empty list is its default, and both
 * RemoveListener overloads appear under one name.
 */
#pragma once
// What scripts see of a named-event service:  RegisterNamedEventService<EventDispatcher>("EventDispatcher");
#include <string>

#include "events/named_event_service.h"
#include "platform/reflect/type_builder.h"
#include "shell/singleton_registration.h"

template <class T>
void RegisterNamedEventService(const char* name) {
    using platform::Object;
    using platform::ValueList;
    auto b = platform::Register<T>(name);
    // The template keyword is required because the type of b depends on T; without it the angle
    // bracket would parse as less-than.
    b.template Base<platform::Behaviour>();
    RegisterSingletonMembers(b);
    b.Method("AddListener", &T::AddListener, {"eventName", "obj", "funcname"})
        .Method("RemoveListener",
                platform::Overload<bool(const std::string&, Object*, const std::string&)>(&T::RemoveListener),
                {"eventName", "obj", "funcname"})
        .Method("RemoveListener", platform::Overload<bool(Object*)>(&T::RemoveListener), {"obj"})
        .Method("Broadcast", &T::Broadcast, {"eventName", {"args", ValueList{}}})
        .Method("BroadcastFast", &T::BroadcastFast, {"eventName", {"args", ValueList{}}})
        .Method("Cleanup", &T::Cleanup);
}
