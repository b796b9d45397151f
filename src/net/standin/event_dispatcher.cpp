/*
 * Delivers named events to methods of platform objects, with queueing and delivery kept apart.
 * DefineMethod fills a table keyed by class and method name, and AddListener copies the matching
 * handler from it into the event's listener list. Broadcast queues one entry per listener in
 * m_FiredEvents; Update moves those to m_DoingEvents and calls the handlers. A method must
 * therefore be defined before a listener names it, and nothing arrives until Update runs.
 */
#include "net/standin/event_dispatcher.h"

#include <exception>

#include "platform/core/log.h"

namespace net_standin {

namespace {
std::mutex g_methodsLock;
// Built on first use, so methods can be defined during static initialisation, whatever the order
// of the source files.
std::map<std::pair<std::type_index, std::string>, EventDispatcher::Method>& Methods() {
    static std::map<std::pair<std::type_index, std::string>, EventDispatcher::Method> methods;
    return methods;
}
}  // namespace

EventDispatcher& EventDispatcher::instance() {
    static EventDispatcher dispatcher;
    return dispatcher;
}

void EventDispatcher::DefineMethod(std::type_index type, const std::string& name, Method method) {
    std::lock_guard lock(g_methodsLock);
    // A second definition replaces the first, but listeners already added keep the handler they
    // copied.
    Methods()[{type, name}] = std::move(method);
}

bool EventDispatcher::AddListener(const std::string& eventName, platform::Object* obj,
                                  const std::string& funcname) {
    // Keeps a target and method at most once per event. The old entry goes even when the lookup
    // below fails.
    RemoveListener(eventName, obj, funcname);
    Method method;
    {
        std::lock_guard lock(g_methodsLock);
        // Looks up the object's exact dynamic class: a method defined for a base class is not
        // found for a derived object. obj must not be null.
        const auto it = Methods().find({std::type_index(typeid(*obj)), funcname});
        if (it != Methods().end()) method = it->second;
    }
    if (!method) {
        platform::Log::Error("EventSystem::AddListener: " + obj->name() + " not found method[" + funcname +
                             "]");
        return false;
    }
    std::lock_guard lock(m_Lock);
    m_Events[eventName].push_back(
        {platform::Ref<platform::Object>(obj), std::type_index(typeid(*obj)), funcname, std::move(method)});
    return true;
}

bool EventDispatcher::RemoveListener(const std::string& eventName, platform::Object* obj,
                                     const std::string& funcname) {
    std::lock_guard lock(m_Lock);
    const auto it = m_Events.find(eventName);
    if (it == m_Events.end()) return false;
    const platform::Ref<platform::Object> target(obj);
    auto& list = it->second;
    for (auto p = list.begin(); p != list.end(); ++p) {
        if (p->obj.SameAs(target) && p->funcname == funcname) {
            // Only the registration goes; events already queued for this pair stay queued.
            list.erase(p);
            return true;
        }
    }
    return false;
}

bool EventDispatcher::RemoveListener(platform::Object* obj) {
    std::lock_guard lock(m_Lock);
    const platform::Ref<platform::Object> target(obj);
    auto same = [&](const Pair& p) { return p.obj.SameAs(target); };
    for (auto& [name, list] : m_Events) std::erase_if(list, same);
    // Unlike the shell's dispatcher, queued events of the target go too: a stand-in must never deliver to
    // a listener that may be gone by then.
    std::erase_if(m_FiredEvents, [&](const EventObj& e) { return same(e.info); });
    // Reached when a handler removes a target during Update. Update walks this queue without the
    // lock, so such calls belong on its thread.
    std::erase_if(m_DoingEvents, [&](const EventObj& e) { return same(e.info); });
    return true;
}

void EventDispatcher::Broadcast(const std::string& eventName, EventArgs args) {
    std::lock_guard lock(m_Lock);
    const auto it = m_Events.find(eventName);
    if (it == m_Events.end()) {
        platform::Log::Warning("EventSystem::Broadcast event(" + eventName + ") not found!");
        return;
    }
    // Targets are weak handles; whether one is still alive is decided on the main thread at delivery.
    auto shared = std::make_shared<const EventArgs>(std::move(args));
    // The listeners are fixed here: one added later does not get this event. All entries share one
    // read-only argument list.
    for (const auto& p : it->second) m_FiredEvents.push_back({p, shared});
}

void EventDispatcher::Update() {
    {
        std::lock_guard lock(m_Lock);
        // Events that handlers broadcast during delivery land in m_FiredEvents again and wait for
        // the next Update, so they cannot keep this one running forever.
        for (auto& e : m_FiredEvents) m_DoingEvents.push_back(std::move(e));
        m_FiredEvents.clear();
    }
    while (!m_DoingEvents.empty()) {
        EventObj e = std::move(m_DoingEvents.front());
        // Popped before the call, since the handler may erase from or clear this queue.
        m_DoingEvents.pop_front();
        platform::Object* target = e.info.obj.Get();
        // The type check protects the static_cast inside the handler that DefineMethod wraps.
        if (target == nullptr || std::type_index(typeid(*target)) != e.info.type) continue;
        try {
            e.info.method(*target, *e.args);
        } catch (const std::exception& ex) {
            platform::Log::Error("EventSystem::Process event=" + e.info.funcname + " \n" + ex.what() + ".");
        }
    }
    std::lock_guard lock(m_Lock);
    for (auto& [name, list] : m_Events) std::erase_if(list, [](const Pair& p) { return !p.obj; });
}

void EventDispatcher::Cleanup() {
    {
        std::lock_guard lock(m_Lock);
        // The method table is left alone, so listeners can be added again without new definitions.
        m_Events.clear();
        m_FiredEvents.clear();
    }
    m_DoingEvents.clear();
}

}  // namespace net_standin
