#pragma once
// Stand-in for the shell's named-event dispatcher until it lands (src/events): the same name and the
// operations the network service uses. Listeners are (target, method name) pairs resolved through a
// per-class table of named handlers; Broadcast queues from any thread, Update delivers on the main thread.
// It lives in its own namespace so that it can never clash with the real class at link time.
#include <any>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <typeindex>
#include <vector>

#include "platform/core/object.h"
#include "platform/core/ref.h"

namespace net_standin {

using EventArgs = std::vector<std::any>;

class EventDispatcher {
public:
    using Method = std::function<void(platform::Object& target, const EventArgs& args)>;

    static EventDispatcher& instance();

    // The public method `name` of class T, for AddListener to resolve.
    template <class T>
    static void DefineMethod(const std::string& name, std::function<void(T&, const EventArgs&)> method) {
        DefineMethod(std::type_index(typeid(T)), name,
                     [method](platform::Object& target, const EventArgs& args) {
                         method(static_cast<T&>(target), args);
                     });
    }
    static void DefineMethod(std::type_index type, const std::string& name, Method method);

    bool AddListener(const std::string& eventName, platform::Object* obj, const std::string& funcname);
    bool RemoveListener(const std::string& eventName, platform::Object* obj, const std::string& funcname);
    bool RemoveListener(platform::Object* obj);
    // Queued delivery; any thread.
    void Broadcast(const std::string& eventName, EventArgs args);
    // Main thread, once per frame: delivers what was queued before this call.
    void Update();
    void Cleanup();

private:
    struct Pair {
        platform::Ref<platform::Object> obj;
        std::type_index type;
        std::string funcname;
        Method method;
    };
    struct EventObj {
        Pair info;
        std::shared_ptr<const EventArgs> args;
    };

    std::recursive_mutex m_Lock;  // the listener map's lock
    std::map<std::string, std::vector<Pair>> m_Events;
    std::deque<EventObj> m_FiredEvents;
    std::deque<EventObj> m_DoingEvents;
};

}  // namespace net_standin

using net_standin::EventArgs;
using net_standin::EventDispatcher;
