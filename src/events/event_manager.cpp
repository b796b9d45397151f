/*
 * Supplies the scripts' service with its log prefix and registers it through the shared template.
 */
#include "events/event_manager.h"

#include "events/named_event_service_registration.h"

EventManager::EventManager() : NamedEventService("EventManager::") {}
EventManager::~EventManager() = default;

void RegisterEventManagerTypes() {
    RegisterNamedEventService<EventManager>("EventManager");
}
