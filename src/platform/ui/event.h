#pragma once
// A listener list in the style of UI events: add, remove, remove all, invoke.
//
// An Event is a handle: copies share one listener list (so a script holding `button.onClick` adds to the
// button's own list). Components do not copy their events when they are copied; a copy starts empty.
// Invoke runs the listeners registered when it began, in the order added; listeners added or removed by a
// listener take effect from the next Invoke. A listener that throws is logged and the others still run.
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/core/log.h"

namespace platform {

template <class... Args>
class Event {
public:
    using Listener = std::function<void(Args...)>;
    using ListenerId = std::uint64_t;

    Event() : m_State(std::make_shared<State>()) {}

    // The id removes this listener again; an empty function is not added (returns 0).
    ListenerId AddListener(Listener listener) const {
        if (!listener) return 0;
        const ListenerId id = ++m_State->nextId;
        m_State->listeners.push_back(std::make_shared<Entry>(Entry{id, std::move(listener)}));
        return id;
    }
    bool RemoveListener(ListenerId id) const {
        auto& list = m_State->listeners;
        for (auto it = list.begin(); it != list.end(); ++it) {
            if ((*it)->id == id) {
                list.erase(it);
                return true;
            }
        }
        return false;
    }
    void RemoveAllListeners() const { m_State->listeners.clear(); }
    int GetListenerCount() const { return static_cast<int>(m_State->listeners.size()); }

    void Invoke(Args... args) const {
        if (m_State->listeners.empty()) return;
        // Shared entries keep each function alive while it runs, even if it removes itself.
        const auto snapshot = m_State->listeners;
        for (const auto& entry : snapshot) {
            try {
                entry->fn(args...);
            } catch (const std::exception& e) {
                Log::Exception(std::string("Event listener failed: ") + e.what(), Log::CaptureStackTrace());
            } catch (...) {
                Log::Exception("Event listener failed with an unknown exception", Log::CaptureStackTrace());
            }
        }
    }

    bool SameAs(const Event& other) const { return m_State == other.m_State; }

private:
    struct Entry {
        ListenerId id;
        Listener fn;
    };
    struct State {
        std::vector<std::shared_ptr<Entry>> listeners;
        ListenerId nextId = 0;
    };
    std::shared_ptr<State> m_State;
};

}  // namespace platform
