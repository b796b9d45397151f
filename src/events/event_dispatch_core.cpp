/*
 * Keeps a table of named events and their listeners and delivers events either at once or through
 * a queue. Broadcast adds to m_FiredEvents under the lock; Update moves that queue into
 * m_DoingEvents, which belongs to the main thread, and calls the listeners with the lock released.
 * Listener records are immutable and shared, so a queued event keeps its record alive and is still
 * delivered if the listener is removed in the meantime. Dead targets are skipped by Call and
 * pruned from the table at the end of Update.
 */
#include "events/event_dispatch_core.h"

#include <algorithm>
#include <exception>

#include "platform/core/object.h"
#include "platform/reflect/reflect_error.h"
#include "platform/reflect/type_info.h"
#include "platform/reflect/type_registry.h"
#include "shell/logger.h"

using platform::Object;
using platform::Ref;
using platform::ValueList;

EventDispatchCore::EventDispatchCore(std::string logPrefix) : m_Prefix(std::move(logPrefix)) {}

EventDispatchCore::~EventDispatchCore() = default;

namespace {

// The text form of a target in messages: "name (Class)".
std::string Describe(const Object* obj, const platform::TypeInfo* type) {
    if (!obj) return "null";
    return obj->name() + " (" + (type ? type->name : std::string("unregistered class")) + ")";
}

}  // namespace

bool EventDispatchCore::AddListener(const std::string& eventName, Object* obj, const std::string& funcname) {
    RemoveListener(eventName, obj, funcname);
    const platform::TypeInfo* type =
        obj && !obj->IsDestroyed() ? platform::TypeRegistry::Instance().TypeOf(obj) : nullptr;
    std::span<const platform::MethodInfo* const> methods;
    if (type) methods = type->FindMethods(funcname);
    // One test covers a null or destroyed target, a class without type information and an unknown
    // method name, since each leaves methods empty.
    if (methods.empty()) {
        Logger::ErrorFormat(m_Prefix + "AddListener: {0} not found method[{1}]", Describe(obj, type),
                            funcname);
        return false;
    }
    auto listener = std::make_shared<Listener>();
    listener->obj = Ref<Object>(obj);
    listener->funcname = funcname;
    listener->method.assign(methods.begin(), methods.end());
    std::lock_guard lock(m_Lock);
    m_Events[eventName].push_back(std::move(listener));
    return true;
}

// The caller holds m_Lock. An emptied list keeps its key in the table, so HasEvent stays true and
// a later Broadcast of that event returns without a warning.
bool EventDispatchCore::RemoveLocked(const std::string& eventName, const Ref<Object>& target,
                                     const std::string& funcname) {
    auto it = m_Events.find(eventName);
    if (it == m_Events.end()) return false;
    auto& list = it->second;
    for (auto e = list.begin(); e != list.end(); ++e) {
        if ((*e)->obj.SameAs(target) && (*e)->funcname == funcname) {
            list.erase(e);
            return true;
        }
    }
    return false;
}

bool EventDispatchCore::RemoveListener(const std::string& eventName, Object* obj,
                                       const std::string& funcname) {
    // Entries of a destroyed target are not searched for here; the pruning pass in Update drops
    // them.
    if (!obj || obj->IsDestroyed()) return false;
    const Ref<Object> target(obj);
    std::lock_guard lock(m_Lock);
    return RemoveLocked(eventName, target, funcname);
}

bool EventDispatchCore::RemoveListener(Object* obj) {
    if (!obj || obj->IsDestroyed()) return true;
    const Ref<Object> target(obj);
    std::lock_guard lock(m_Lock);
    for (auto& [name, list] : m_Events)
        std::erase_if(list, [&](const ListenerPtr& l) { return l->obj.SameAs(target); });
    return true;
}

void EventDispatchCore::Broadcast(const std::string& eventName, ValueList args) {
    std::unique_lock lock(m_Lock);
    auto it = m_Events.find(eventName);
    if (it == m_Events.end()) {
        lock.unlock();
        Logger::WarningFormat(m_Prefix + "Broadcast event({0}) not found!", eventName);
        return;
    }
    if (it->second.empty()) return;
    // Whether a target still lives is only known on the main thread; delivery skips the dead ones.
    auto shared = std::make_shared<const ValueList>(std::move(args));
    // One queue entry per listener, all sharing one argument list: three listeners make
    // QueuedCount grow by three. A listener added after this point does not get the event.
    for (const ListenerPtr& l : it->second) m_FiredEvents.push_back({l, shared});
}

void EventDispatchCore::BroadcastFast(const std::string& eventName, ValueList args) {
    std::lock_guard lock(m_Lock);
    auto it = m_Events.find(eventName);
    if (it == m_Events.end()) {
        Logger::WarningFormat(m_Prefix + "Broadcast event({0}) not found!", eventName);
        return;
    }
    // A listener may change the list it is called from; the ones registered now are called.
    const std::vector<ListenerPtr> listeners = it->second;
    // The copied pointers keep the records alive, so a listener that an earlier one removes during
    // this pass is still called.
    for (const ListenerPtr& l : listeners) Call(*l, args);
}

void EventDispatchCore::Call(const Listener& listener, const ValueList& args) const {
    Object* target = listener.obj.Get();
    if (!target || target->IsDestroyed()) return;
    try {
        const platform::MethodInfo* method = listener.method.front();
        // A single overload goes straight to Invoke; several are matched against the actual
        // arguments on every call, and a failed match raises the reason as a ReflectError.
        if (listener.method.size() > 1) {
            std::string why;
            method = platform::ResolveOverload(listener.method, args, &why);
            if (!method) throw platform::ReflectError(why);
        }
        method->Invoke(target, args);
    } catch (const std::exception& e) {
        Logger::Error(m_Prefix + "Process event=" + listener.funcname + " \n" + e.what() + ".");
    }
    // Anything else is not a listener's failure (a script error unwinding through us): it goes on up.
}

void EventDispatchCore::Update() {
    {
        std::lock_guard lock(m_Lock);
        // Events are left over when an exception that Call lets through ended an earlier Update.
        // m_DoingPos already stands past the event that threw, so delivery resumes with the next
        // one and the new events line up behind.
        if (m_DoingEvents.empty()) {
            m_DoingEvents.swap(m_FiredEvents);  // the usual case: no copy, and both buffers are reused
        } else {
            for (EventObj& e : m_FiredEvents) m_DoingEvents.push_back(std::move(e));
            m_FiredEvents.clear();
        }
    }
    // A listener may broadcast (into m_FiredEvents, delivered next frame) or clean up (which empties this).
    while (m_DoingPos < m_DoingEvents.size()) {
        // Moved into a local and the position advanced before the call: the listener may run
        // Cleanup, which destroys the vector's elements, and an event whose listener throws is not
        // delivered twice.
        const EventObj e = std::move(m_DoingEvents[m_DoingPos++]);
        Call(*e.info, *e.args);
    }
    m_DoingEvents.clear();
    m_DoingPos = 0;
    std::lock_guard lock(m_Lock);
    for (auto& [name, list] : m_Events) {
        // Walking backwards keeps the indexes still to be visited valid after an erase.
        for (std::size_t i = list.size(); i-- > 0;) {
            Object* target = list[i]->obj.Get();
            if (!target || target->IsDestroyed()) list.erase(list.begin() + static_cast<std::ptrdiff_t>(i));
        }
    }
}

void EventDispatchCore::Cleanup() {
    {
        std::lock_guard lock(m_Lock);
        m_Events.clear();
        m_FiredEvents.clear();
    }
    // Emptying the vector and resetting the position also ends the delivery loop of an Update that
    // is running when a listener calls this.
    m_DoingEvents.clear();
    m_DoingPos = 0;
}

int EventDispatchCore::ListenerCount(std::string_view eventName) const {
    std::lock_guard lock(m_Lock);
    auto it = m_Events.find(eventName);
    return it == m_Events.end() ? 0 : static_cast<int>(it->second.size());
}

bool EventDispatchCore::HasEvent(std::string_view eventName) const {
    std::lock_guard lock(m_Lock);
    return m_Events.find(eventName) != m_Events.end();
}

std::size_t EventDispatchCore::QueuedCount() const {
    std::lock_guard lock(m_Lock);
    return m_FiredEvents.size();
}
