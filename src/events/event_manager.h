#pragma once
// The scripts' named-event service, created on first use: the same rules as EventDispatcher with a listener
// table of its own and messages prefixed "EventManager::". See EventDispatchCore.
#include "events/named_event_service.h"

class EventManager : public NamedEventService<EventManager> {
public:
    EventManager();
    ~EventManager() override;
};
