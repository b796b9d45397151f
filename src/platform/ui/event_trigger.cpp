/*
 * Publishes EventTrigger, its notification kinds and its listener lists to the reflection system.
 * A caller there names a kind, gets that kind's UIEventPointer through Get, and adds or removes
 * listeners on it.
 */
#include "platform/ui/event_trigger.h"

#include "platform/reflect/type_builder.h"

void RegisterEventTriggerTypes() {
    using namespace platform;
    // These numbers repeat the values of EventTriggerType by hand, so a kind added or renumbered
    // in the enum has to be changed here as well. Nothing is registered for 8 to 11, just as in
    // the enum.
    RegisterEnum<EventTriggerType>("EventTriggerType", {{"PointerEnter", 0},
                                                        {"PointerExit", 1},
                                                        {"PointerDown", 2},
                                                        {"PointerUp", 3},
                                                        {"PointerClick", 4},
                                                        {"Drag", 5},
                                                        {"Drop", 6},
                                                        {"Scroll", 7},
                                                        {"InitializePotentialDrag", 12},
                                                        {"BeginDrag", 13},
                                                        {"EndDrag", 14}});
    Register<Event<PointerEventData>>("UIEventPointer")
        .Doc("Listeners of a pointer notification.")
        .Method("AddListener", &Event<PointerEventData>::AddListener, {"listener"})
        .Method("RemoveListener", &Event<PointerEventData>::RemoveListener, {"id"})
        .Method("RemoveAllListeners", &Event<PointerEventData>::RemoveAllListeners)
        .Method("GetListenerCount", &Event<PointerEventData>::GetListenerCount);
    // EventTrigger registers no removal of its own: take the list with Get for the same kind and
    // pass the id to its RemoveListener.
    Register<EventTrigger>("EventTrigger")
        .Base<Behaviour>()
        .Doc("Listeners per pointer notification.")
        .Method("Get", &EventTrigger::Get, {"type"})
        .Doc("The listeners of one kind of notification.")
        .Method("AddListener", &EventTrigger::AddListener, {"type", "listener"});
}
