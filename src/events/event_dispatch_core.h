#pragma once
// The implementation shared by EventDispatcher and EventManager: named events whose listeners are
// (target object, method name) pairs, the method resolved through the type registry when it registers.
//
// Broadcast queues from any thread; the owner's per-frame Update delivers the queue on the main thread in the
// next frame, without holding the lock. BroadcastFast calls the listeners at once, under the lock.
// The lock (re-entrant) guards the listener table and the queue; a listener called by BroadcastFast may
// register, remove or broadcast again, but must not wait for another thread that needs this dispatcher.
#include <cstddef>
#include <map>
#include <memory>
#include <mutex>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/ref.h"
#include "platform/reflect/value.h"

namespace platform {
class Object;
class MethodInfo;
}  // namespace platform

class EventDispatchCore {
public:
    // "EventSystem::" or "EventManager::", the start of every message this dispatcher logs.
    explicit EventDispatchCore(std::string logPrefix);
    ~EventDispatchCore();
    EventDispatchCore(const EventDispatchCore&) = delete;
    EventDispatchCore& operator=(const EventDispatchCore&) = delete;

    // Main thread. Removes the same pair first, so a pair is listed once (at the end); false, with an error
    // logged, when the target's registered class has no method of that name.
    bool AddListener(const std::string& eventName, platform::Object* obj, const std::string& funcname);
    // The first entry of the event with that target (identity) and method name; false when there is none.
    bool RemoveListener(const std::string& eventName, platform::Object* obj, const std::string& funcname);
    // Every entry of every event with that target; always true.
    bool RemoveListener(platform::Object* obj);

    // Any thread: queued for the next per-frame Update. The listeners are those registered now.
    void Broadcast(const std::string& eventName, platform::ValueList args);
    // At once on the calling thread, under the lock. A listener's failure is logged and the next one runs.
    void BroadcastFast(const std::string& eventName, platform::ValueList args);
    // Forgets every listener and every queued event.
    void Cleanup();

    // Main thread, once per frame: delivers what was queued before this call, then drops the entries whose
    // target is gone.
    void Update();

    // For tests and tools.
    int ListenerCount(std::string_view eventName) const;
    bool HasEvent(std::string_view eventName) const;
    std::size_t QueuedCount() const;

private:
    struct Listener {
        platform::Ref<platform::Object> obj;
        std::string funcname;
        std::vector<const platform::MethodInfo*> method;  // the overloads of that name
    };
    using ListenerPtr = std::shared_ptr<const Listener>;
    struct EventObj {
        ListenerPtr info;
        std::shared_ptr<const platform::ValueList> args;
    };

    // Calls one listener, logging (and containing) what it throws.
    void Call(const Listener& listener, const platform::ValueList& args) const;
    bool RemoveLocked(const std::string& eventName, const platform::Ref<platform::Object>& target,
                      const std::string& funcname);

    const std::string m_Prefix;
    // The listener table; m_Lock is its lock.
    mutable std::recursive_mutex m_Lock;
    std::map<std::string, std::vector<ListenerPtr>, std::less<>> m_Events;
    std::vector<EventObj> m_FiredEvents;
    // Main thread only: the events the current update delivers, from m_DoingPos on.
    std::vector<EventObj> m_DoingEvents;
    std::size_t m_DoingPos = 0;
};
