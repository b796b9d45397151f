#include "platform/sdl/sdl_api.h"

#include <atomic>
#include <map>
#include <memory>
#include <mutex>

#include "platform/core/lazy_load.h"

namespace platform::sdl {
namespace {

Result<Api> Open(const std::string& name) {
    // Never unmapped: SDL leaves its threads (audio) and handlers (X11) behind until the process ends.
    Result<SharedLibrary> library = SharedLibrary::Open(name, SharedLibrary::Unload::Never);
    if (!library) return library.status();
    Api api;
    const SharedLibrary& lib = *library;
    for (Status s : {lib.Resolve(api.InitSubSystem, "SDL_InitSubSystem"),
                     lib.Resolve(api.QuitSubSystem, "SDL_QuitSubSystem"),
                     lib.Resolve(api.GetError, "SDL_GetError"),
                     lib.Resolve(api.GL_SetAttribute, "SDL_GL_SetAttribute"),
                     lib.Resolve(api.CreateWindow, "SDL_CreateWindow"),
                     lib.Resolve(api.DestroyWindow, "SDL_DestroyWindow"),
                     lib.Resolve(api.GL_CreateContext, "SDL_GL_CreateContext"),
                     lib.Resolve(api.GL_DeleteContext, "SDL_GL_DeleteContext"),
                     lib.Resolve(api.GL_MakeCurrent, "SDL_GL_MakeCurrent"),
                     lib.Resolve(api.GL_SetSwapInterval, "SDL_GL_SetSwapInterval"),
                     lib.Resolve(api.GL_GetDrawableSize, "SDL_GL_GetDrawableSize"),
                     lib.Resolve(api.GL_SwapWindow, "SDL_GL_SwapWindow"),
                     lib.Resolve(api.GetDisplayDPI, "SDL_GetDisplayDPI"),
                     lib.Resolve(api.GetWindowDisplayIndex, "SDL_GetWindowDisplayIndex"),
                     lib.Resolve(api.PollEvent, "SDL_PollEvent"),
                     lib.Resolve(api.GetWindowFromID, "SDL_GetWindowFromID"),
                     lib.Resolve(api.GetWindowSize, "SDL_GetWindowSize"),
                     lib.Resolve(api.GetModState, "SDL_GetModState"),
                     lib.Resolve(api.GetMouseState, "SDL_GetMouseState"),
                     lib.Resolve(api.OpenAudioDevice, "SDL_OpenAudioDevice"),
                     lib.Resolve(api.PauseAudioDevice, "SDL_PauseAudioDevice"),
                     lib.Resolve(api.CloseAudioDevice, "SDL_CloseAudioDevice")}) {
        if (!s) return s;
    }
    api.library = std::move(*library);
    return api;
}

struct Loads {
    std::mutex mutex;
    std::string library = kLibrary;
    // The first table that loaded: what the window, its devices and its events use, whatever is asked
    // for later.
    std::atomic<const Api*> first{nullptr};
    std::map<std::string, std::unique_ptr<LazyLoad<Api>>> byName;

    LazyLoad<Api>& Current() {
        std::lock_guard lock(mutex);
        auto& load = byName[library];
        if (!load) load = std::make_unique<LazyLoad<Api>>([name = library] { return Open(name); });
        return *load;
    }
};

Loads& TheLoads() {
    // Never destroyed: windows and devices made through the table may live in statics whose destructors
    // run at exit in no order relative to this, and the library stays mapped anyway.
    static Loads* const loads = new Loads;
    return *loads;
}

}  // namespace

Result<const Api*> Load() {
    Loads& loads = TheLoads();
    const Result<Api>& api = loads.Current().Get();
    if (!api) return api.status();
    const Api* none = nullptr;
    loads.first.compare_exchange_strong(none, &*api, std::memory_order_acq_rel);
    return &*api;
}

const Api* Loaded() {
    return TheLoads().first.load(std::memory_order_acquire);
}

void SetLibrary(std::string library) {
    Loads& loads = TheLoads();
    std::lock_guard lock(loads.mutex);
    loads.library = std::move(library);
}

}  // namespace platform::sdl
