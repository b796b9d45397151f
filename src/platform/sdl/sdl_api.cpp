/*
 * Opens the SDL2 library at run time and fills a table of function pointers that callers use in
 * place of linked symbols. Load, Loaded and SetLibrary all forward to one process-wide
 * LibraryLoads object, which holds the default library name and Open, the function that builds a
 * table from a name. Open returns a table only when the library opened and each listed symbol
 * resolved, so a new member of Api also needs its own entry in that list.
 */
#include "platform/sdl/sdl_api.h"

#include "platform/core/library_loads.h"

namespace platform::sdl {
namespace {

Result<Api> Open(const std::string& name) {
    // Never unmapped: SDL leaves its threads (audio) and handlers (X11) behind until the process ends.
    Result<SharedLibrary> library = SharedLibrary::Open(name, SharedLibrary::Unload::Never);
    if (!library) return library.status();
    Api api;
    const SharedLibrary& lib = *library;
    // The braced list is built in full before the loop body runs, so each symbol is looked up even
    // after a failure; the status returned is the first failing one in list order.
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
    // The move comes last because `lib` refers to the object inside `library`. The table then owns
    // the handle next to the pointers resolved from it.
    api.library = std::move(*library);
    return api;
}

LibraryLoads<Api>& TheLoads() {
    // Never destroyed: windows and devices made through the table may live in statics whose destructors
    // run at exit in no order relative to this, and the library stays mapped anyway.
    static LibraryLoads<Api>* const loads = new LibraryLoads<Api>(kLibrary, &Open);
    return *loads;
}

}  // namespace

Result<const Api*> Load() {
    return TheLoads().Load();
}

const Api* Loaded() {
    return TheLoads().Loaded();
}

void SetLibrary(std::string library) {
    TheLoads().SetLibrary(std::move(library));
}

}  // namespace platform::sdl
