#pragma once
// The function tables of one shared library, each name loaded once per process (LazyLoad): the name to
// load by default, which tests may change to one that does not exist, and the first table that loaded,
// for code that runs only once something made through it exists.
#include <atomic>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <utility>

#include "platform/core/lazy_load.h"
#include "platform/core/status.h"

namespace platform {

template <class Api>
class LibraryLoads {
public:
    using Opener = Result<Api> (*)(const std::string& library);

    LibraryLoads(std::string library, Opener open) : m_Library(std::move(library)), m_Open(open) {}
    LibraryLoads(const LibraryLoads&) = delete;
    LibraryLoads& operator=(const LibraryLoads&) = delete;

    // Starts loading on a worker and returns at once.
    void Preload() { Of(Library()).Start(); }
    void Preload(const std::string& library) { Of(library).Start(); }

    // The table, loading or waiting for the load under way; the error is kept like the table.
    Result<const Api*> Load() { return Load(Library()); }
    Result<const Api*> Load(const std::string& library) {
        const Result<Api>& api = Of(library).Get();
        if (!api) return api.status();
        const Api* none = nullptr;
        m_First.compare_exchange_strong(none, &*api, std::memory_order_acq_rel);
        return &*api;
    }

    // The first table Load gave, else null; never loads, never waits.
    const Api* Loaded() const { return m_First.load(std::memory_order_acquire); }

    // Which library Load and Preload without a name open from now on.
    void SetLibrary(std::string library) {
        std::lock_guard lock(m_Mutex);
        m_Library = std::move(library);
    }
    std::string Library() const {
        std::lock_guard lock(m_Mutex);
        return m_Library;
    }

private:
    LazyLoad<Api>& Of(const std::string& library) {
        std::lock_guard lock(m_Mutex);
        auto& load = m_ByName[library];
        if (!load) load = std::make_unique<LazyLoad<Api>>([open = m_Open, library] { return open(library); });
        return *load;
    }

    mutable std::mutex m_Mutex;
    std::string m_Library;
    Opener m_Open;
    std::atomic<const Api*> m_First{nullptr};
    std::map<std::string, std::unique_ptr<LazyLoad<Api>>> m_ByName;
};

}  // namespace platform
