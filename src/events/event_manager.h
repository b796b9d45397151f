#pragma once
// The scripts' named-event service, created on first use: the same rules as EventDispatcher with a listener
// table of its own and messages prefixed "EventManager::". See EventDispatchCore.
#include <string>

#include "events/event_dispatch_core.h"
#include "shell/singleton.h"

class EventManager : public Singleton<EventManager> {
public:
    EventManager();
    ~EventManager() override;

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
    void Update() override;
    void OnDestroy() override;

private:
    EventDispatchCore m_Core;
};
