#pragma once
// The service face EventDispatcher and EventManager share: a service singleton over one EventDispatchCore,
// whose log prefix is all that tells the two apart. See EventDispatchCore for the rules.
#include <string>
#include <utility>

#include "events/event_dispatch_core.h"
#include "shell/singleton.h"

template <class T>
class NamedEventService : public Singleton<T> {
public:
    bool AddListener(const std::string& eventName, platform::Object* obj, const std::string& funcname) {
        return m_Core.AddListener(eventName, obj, funcname);
    }
    bool RemoveListener(const std::string& eventName, platform::Object* obj, const std::string& funcname) {
        return m_Core.RemoveListener(eventName, obj, funcname);
    }
    bool RemoveListener(platform::Object* obj) { return m_Core.RemoveListener(obj); }
    // Any thread; delivered on the main thread in the next frame.
    void Broadcast(const std::string& eventName, platform::ValueList args = {}) {
        m_Core.Broadcast(eventName, std::move(args));
    }
    void BroadcastFast(const std::string& eventName, platform::ValueList args = {}) {
        m_Core.BroadcastFast(eventName, std::move(args));
    }
    void Cleanup() { m_Core.Cleanup(); }

    EventDispatchCore& core() { return m_Core; }

protected:
    explicit NamedEventService(std::string logPrefix) : m_Core(std::move(logPrefix)) {}

    void Update() override { m_Core.Update(); }
    void OnDestroy() override { m_Core.Cleanup(); }

private:
    EventDispatchCore m_Core;
};
