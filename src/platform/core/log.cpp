#include "platform/core/log.h"

#include <execinfo.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstdio>
#include <memory>
#include <vector>

namespace platform {
namespace {

// One hook and the calls of it in flight: RemoveHook waits for those of other threads, so whatever the
// hook refers to may go away as soon as it returns.
struct HookSlot {
    explicit HookSlot(Log::Hook h) : hook(std::move(h)) {}
    Log::Hook hook;
    std::mutex mutex;
    std::condition_variable idle;
    int inFlight = 0;
    bool removed = false;
};

struct HookEntry {
    std::uint64_t id;
    std::shared_ptr<HookSlot> slot;
};

// The hooks this thread is inside (a hook may log, or remove itself).
thread_local std::vector<const HookSlot*> t_calling;

int CallsOnThisThread(const HookSlot* slot) {
    return static_cast<int>(std::count(t_calling.begin(), t_calling.end(), slot));
}

void Call(HookSlot& slot, std::string_view message, std::string_view stackTrace, LogType type) {
    {
        std::lock_guard lock(slot.mutex);
        if (slot.removed) return;
        ++slot.inFlight;
    }
    t_calling.push_back(&slot);
    slot.hook(message, stackTrace, type);
    t_calling.pop_back();
    std::lock_guard lock(slot.mutex);
    if (--slot.inFlight == 0 || slot.removed) slot.idle.notify_all();
}

// Hooks are copied on write and called without the table's lock, so that a hook may log (or add hooks)
// without deadlocking.
struct HookTable {
    std::mutex mutex;
    std::shared_ptr<const std::vector<HookEntry>> hooks = std::make_shared<std::vector<HookEntry>>();
    std::uint64_t nextId = 1;
};

HookTable& Table() {
    static HookTable table;
    return table;
}

std::atomic<int> g_consoleLevel{static_cast<int>(LogType::Warning)};
std::mutex g_consoleMutex;

}  // namespace

const char* LogTypeName(LogType type) {
    switch (type) {
        case LogType::Log:
            return "Log";
        case LogType::Warning:
            return "Warning";
        case LogType::Error:
            return "Error";
        case LogType::Assert:
            return "Assert";
        case LogType::Exception:
            return "Exception";
    }
    return "Log";
}

void Log::Write(LogType type, std::string_view message, std::string_view stackTrace) {
    if (static_cast<int>(type) >= g_consoleLevel.load(std::memory_order_relaxed)) {
        std::lock_guard lock(g_consoleMutex);
        std::fprintf(stderr, "[%s] %.*s\n", LogTypeName(type), static_cast<int>(message.size()),
                     message.data());
        if (!stackTrace.empty() && type != LogType::Log && type != LogType::Warning)
            std::fprintf(stderr, "%.*s\n", static_cast<int>(stackTrace.size()), stackTrace.data());
    }
    std::shared_ptr<const std::vector<HookEntry>> hooks;
    {
        std::lock_guard lock(Table().mutex);
        hooks = Table().hooks;
    }
    for (const auto& entry : *hooks) Call(*entry.slot, message, stackTrace, type);
}

std::uint64_t Log::AddHook(Hook hook) {
    auto& t = Table();
    std::lock_guard lock(t.mutex);
    auto next = std::make_shared<std::vector<HookEntry>>(*t.hooks);
    const auto id = t.nextId++;
    next->push_back({id, std::make_shared<HookSlot>(std::move(hook))});
    t.hooks = std::move(next);
    return id;
}

void Log::RemoveHook(std::uint64_t id) {
    auto& t = Table();
    std::shared_ptr<HookSlot> slot;
    {
        std::lock_guard lock(t.mutex);
        auto next = std::make_shared<std::vector<HookEntry>>();
        for (const auto& e : *t.hooks) {
            if (e.id != id)
                next->push_back(e);
            else
                slot = e.slot;
        }
        t.hooks = std::move(next);
    }
    if (!slot) return;
    // Calls of it on this thread (a hook removing itself) finish after we return; wait for the others.
    const int own = CallsOnThisThread(slot.get());
    std::unique_lock lock(slot->mutex);
    slot->removed = true;
    slot->idle.wait(lock, [&] { return slot->inFlight <= own; });
}

void Log::SetConsoleLevel(int minLevel) {
    g_consoleLevel.store(minLevel, std::memory_order_relaxed);
}
int Log::ConsoleLevel() {
    return g_consoleLevel.load(std::memory_order_relaxed);
}

std::string Log::CaptureStackTrace(int skip) {
    void* frames[32];
    const int n = backtrace(frames, 32);
    char** symbols = backtrace_symbols(frames, n);
    std::string out;
    if (!symbols) return out;
    for (int i = skip; i < n; ++i) {
        out += symbols[i];
        if (i + 1 < n) out += '\n';
    }
    std::free(symbols);
    return out;
}

}  // namespace platform
