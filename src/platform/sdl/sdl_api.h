#pragma once
// The SDL2 functions the engine calls, resolved from the library opened at the first need rather than
// linked: SDL2 and what it pulls in (X11, Wayland, PulseAudio, D-Bus, systemd, ...) cost about 12 ms at
// every start of a program that most often draws no window and opens no sound device. The window, its
// input translator and the audio device share one table; SDL_Init's state lives in the one library.
#include <SDL.h>

#include <string>

#include "platform/core/shared_library.h"
#include "platform/core/status.h"

namespace platform::sdl {

// The run-time library of the -dev package the build compiles against.
inline constexpr const char* kLibrary = "libSDL2-2.0.so.0";

struct Api {
    decltype(&::SDL_InitSubSystem) InitSubSystem = nullptr;
    decltype(&::SDL_QuitSubSystem) QuitSubSystem = nullptr;
    decltype(&::SDL_GetError) GetError = nullptr;
    // The window and its GL context.
    decltype(&::SDL_GL_SetAttribute) GL_SetAttribute = nullptr;
    decltype(&::SDL_CreateWindow) CreateWindow = nullptr;
    decltype(&::SDL_DestroyWindow) DestroyWindow = nullptr;
    decltype(&::SDL_GL_CreateContext) GL_CreateContext = nullptr;
    decltype(&::SDL_GL_DeleteContext) GL_DeleteContext = nullptr;
    decltype(&::SDL_GL_MakeCurrent) GL_MakeCurrent = nullptr;
    decltype(&::SDL_GL_SetSwapInterval) GL_SetSwapInterval = nullptr;
    decltype(&::SDL_GL_GetDrawableSize) GL_GetDrawableSize = nullptr;
    decltype(&::SDL_GL_SwapWindow) GL_SwapWindow = nullptr;
    decltype(&::SDL_GetDisplayDPI) GetDisplayDPI = nullptr;
    decltype(&::SDL_GetWindowDisplayIndex) GetWindowDisplayIndex = nullptr;
    decltype(&::SDL_PollEvent) PollEvent = nullptr;
    // The input translator.
    decltype(&::SDL_GetWindowFromID) GetWindowFromID = nullptr;
    decltype(&::SDL_GetWindowSize) GetWindowSize = nullptr;
    decltype(&::SDL_GetModState) GetModState = nullptr;
    decltype(&::SDL_GetMouseState) GetMouseState = nullptr;
    // The audio device.
    decltype(&::SDL_OpenAudioDevice) OpenAudioDevice = nullptr;
    decltype(&::SDL_PauseAudioDevice) PauseAudioDevice = nullptr;
    decltype(&::SDL_CloseAudioDevice) CloseAudioDevice = nullptr;

    SharedLibrary library;
};

// The table, the library opened and resolved at the first call (once per process and library name, any
// thread), waiting for a load under way. The error says what could not be loaded
// ("libSDL2-2.0.so.0: <why>") and is kept, so later calls answer the same at once.
Result<const Api*> Load();

// The first table Load gave, else null; never loads and never waits. For code that runs only once a
// window or a device exists (closing it, translating its events): no table means neither exists.
const Api* Loaded();

// Which library Load opens from now on (kLibrary unless changed): tests name one that does not exist.
void SetLibrary(std::string library);

}  // namespace platform::sdl
