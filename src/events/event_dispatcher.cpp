/*
 * Supplies this service's log prefix and registers it through the shared template; dispatching
 * happens in the base class.
 */
#include "events/event_dispatcher.h"

#include "events/named_event_service_registration.h"

EventDispatcher::EventDispatcher() : NamedEventService("EventSystem::") {}
EventDispatcher::~EventDispatcher() = default;

void RegisterEventDispatcherTypes() {
    RegisterNamedEventService<EventDispatcher>("EventDispatcher");
}
