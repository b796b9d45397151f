/*
 * Turns handler callbacks into calls on listener lists, one list per kind of notification. Each
 * On... override passes its kind and the pointer data to Fire, which looks the kind up in m_Events
 * and invokes what it finds. Lists come into being through Get or AddListener, while an incoming
 * notification creates none.
 */
#pragma once
// Listeners per pointer notification, set up on an object without writing a component.
#include <cstdint>
#include <map>

#include "platform/core/behaviour.h"
#include "platform/ui/event.h"
#include "platform/ui/event_handlers.h"

namespace platform {

// The numbers differ from those of PointerEventKind in the event system (Drag is 5 here and 7
// there), so convert between the two by name and not with a cast.
enum class EventTriggerType : std::int32_t {
    PointerEnter = 0,
    PointerExit = 1,
    PointerDown = 2,
    PointerUp = 3,
    PointerClick = 4,
    Drag = 5,
    Drop = 6,
    Scroll = 7,
    InitializePotentialDrag = 12,
    BeginDrag = 13,
    EndDrag = 14,
};

// All eleven handler interfaces are implemented whether or not anyone listens, so finding one of
// them on an object does not show that a listener exists for that kind.
class EventTrigger : public Behaviour,
                     public IPointerEnterHandler,
                     public IPointerExitHandler,
                     public IPointerDownHandler,
                     public IPointerUpHandler,
                     public IPointerClickHandler,
                     public IInitializePotentialDragHandler,
                     public IBeginDragHandler,
                     public IDragHandler,
                     public IEndDragHandler,
                     public IDropHandler,
                     public IScrollHandler {
public:
    using TriggerEvent = Event<PointerEventData>;

    EventTrigger() = default;
    // A copy starts without listeners: they belong to whoever added them.
    EventTrigger& operator=(const EventTrigger& o) {
        // m_Events is left out on purpose: the target takes over the base state and keeps whatever
        // listeners it already had.
        Behaviour::operator=(o);
        return *this;
    }

    // The listeners of one kind (created empty on first use).
    TriggerEvent& Get(EventTriggerType type) { return m_Events[type]; }
    std::uint64_t AddListener(EventTriggerType type, TriggerEvent::Listener listener) {
        // The returned number identifies the listener only within this kind's list, so keep the
        // kind together with it for a later removal.
        return Get(type).AddListener(std::move(listener));
    }

    void OnPointerEnter(const PointerEventData& e) override { Fire(EventTriggerType::PointerEnter, e); }
    void OnPointerExit(const PointerEventData& e) override { Fire(EventTriggerType::PointerExit, e); }
    void OnPointerDown(const PointerEventData& e) override { Fire(EventTriggerType::PointerDown, e); }
    void OnPointerUp(const PointerEventData& e) override { Fire(EventTriggerType::PointerUp, e); }
    void OnPointerClick(const PointerEventData& e) override { Fire(EventTriggerType::PointerClick, e); }
    void OnInitializePotentialDrag(const PointerEventData& e) override {
        Fire(EventTriggerType::InitializePotentialDrag, e);
    }
    void OnBeginDrag(const PointerEventData& e) override { Fire(EventTriggerType::BeginDrag, e); }
    void OnDrag(const PointerEventData& e) override { Fire(EventTriggerType::Drag, e); }
    void OnEndDrag(const PointerEventData& e) override { Fire(EventTriggerType::EndDrag, e); }
    void OnDrop(const PointerEventData& e) override { Fire(EventTriggerType::Drop, e); }
    void OnScroll(const PointerEventData& e) override { Fire(EventTriggerType::Scroll, e); }

private:
    void Fire(EventTriggerType type, const PointerEventData& e) {
        // A lookup with find keeps kinds without listeners out of the map, which operator[] would
        // add. Map entries stay put on insertion, so a listener may subscribe to another kind
        // while this one is being invoked.
        auto it = m_Events.find(type);
        if (it != m_Events.end()) it->second.Invoke(e);
    }
    std::map<EventTriggerType, TriggerEvent> m_Events;
};

}  // namespace platform
