#include "platform/core/log.h"

#include <execinfo.h>

#include <atomic>
#include <cstdio>
#include <memory>
#include <vector>

namespace platform {
namespace {

struct HookEntry {
    std::uint64_t id;
    Log::Hook hook;
};

// Hooks are copied on write so that a hook may log (or add hooks) without deadlocking.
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
        case LogType::Log: return "Log";
        case LogType::Warning: return "Warning";
        case LogType::Error: return "Error";
        case LogType::Assert: return "Assert";
        case LogType::Exception: return "Exception";
    }
    return "Log";
}

void Log::Write(LogType type, std::string_view message, std::string_view stackTrace) {
    if (static_cast<int>(type) >= g_consoleLevel.load(std::memory_order_relaxed)) {
        std::lock_guard lock(g_consoleMutex);
        std::fprintf(stderr, "[%s] %.*s\n", LogTypeName(type), static_cast<int>(message.size()), message.data());
        if (!stackTrace.empty() && type != LogType::Log && type != LogType::Warning)
            std::fprintf(stderr, "%.*s\n", static_cast<int>(stackTrace.size()), stackTrace.data());
    }
    std::shared_ptr<const std::vector<HookEntry>> hooks;
    {
        std::lock_guard lock(Table().mutex);
        hooks = Table().hooks;
    }
    for (const auto& entry : *hooks) entry.hook(message, stackTrace, type);
}

std::uint64_t Log::AddHook(Hook hook) {
    auto& t = Table();
    std::lock_guard lock(t.mutex);
    auto next = std::make_shared<std::vector<HookEntry>>(*t.hooks);
    const auto id = t.nextId++;
    next->push_back({id, std::move(hook)});
    t.hooks = std::move(next);
    return id;
}

void Log::RemoveHook(std::uint64_t id) {
    auto& t = Table();
    std::lock_guard lock(t.mutex);
    auto next = std::make_shared<std::vector<HookEntry>>();
    for (const auto& e : *t.hooks)
        if (e.id != id) next->push_back(e);
    t.hooks = std::move(next);
}

void Log::SetConsoleLevel(int minLevel) { g_consoleLevel.store(minLevel, std::memory_order_relaxed); }
int Log::ConsoleLevel() { return g_consoleLevel.load(std::memory_order_relaxed); }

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
