#pragma once
// A listener list in the style of UI events: add, remove, remove all, invoke.
//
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

    Event() = default;
    // Listeners belong to one event; a copied component starts with none (like runtime listeners).
    Event(const Event&) {}
    Event& operator=(const Event&) { return *this; }

    // The id removes this listener again; an empty function is not added (returns 0).
    ListenerId AddListener(Listener listener) {
        if (!listener) return 0;
        const ListenerId id = ++m_NextId;
        m_Listeners.push_back(std::make_shared<Entry>(Entry{id, std::move(listener)}));
        return id;
    }
    bool RemoveListener(ListenerId id) {
        for (auto it = m_Listeners.begin(); it != m_Listeners.end(); ++it) {
            if ((*it)->id == id) {
                m_Listeners.erase(it);
                return true;
            }
        }
        return false;
    }
    void RemoveAllListeners() { m_Listeners.clear(); }
    int GetListenerCount() const { return static_cast<int>(m_Listeners.size()); }

    void Invoke(Args... args) const {
        if (m_Listeners.empty()) return;
        // Shared entries keep each function alive while it runs, even if it removes itself.
        const auto snapshot = m_Listeners;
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

private:
    struct Entry {
        ListenerId id;
        Listener fn;
    };
    std::vector<std::shared_ptr<Entry>> m_Listeners;
    ListenerId m_NextId = 0;
};

}  // namespace platform
