#pragma once
// The named-event service the boot object creates; the network service carries its socket-thread
// notifications onto the main thread with it. See EventDispatchCore for the rules.
#include "events/named_event_service.h"

class EventDispatcher : public NamedEventService<EventDispatcher> {
public:
    EventDispatcher();
    ~EventDispatcher() override;
};
