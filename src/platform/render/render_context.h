#pragma once
// Where GL draws: an EGL surfaceless context (no display, no GPU needed) or an SDL2 window. Both draw the
// frame into the renderer's own framebuffer; a window then shows it, so both read back the same pixels.
#include <functional>
#include <memory>
#include <string>

#include "platform/core/status.h"

namespace platform {

class RenderContext {
public:
    virtual ~RenderContext() = default;

    // An error when no context can be made (no Mesa EGL, no display for a window).
    static Result<std::unique_ptr<RenderContext>> CreateOffscreen();
    static Result<std::unique_ptr<RenderContext>> CreateWindow(const std::string& title, int width,
                                                               int height);

    virtual bool hasWindow() const = 0;
    // The GL_RENDERER and GL_VERSION strings, for the log.
    std::string description() const;
    // Shows the frame bound as the read framebuffer (window only).
    virtual void Present(unsigned readFramebuffer, int width, int height) = 0;
    // Window events since the last call. False once the window was asked to close; *width and *height take
    // a new size after a resize.
    virtual bool PollEvents(int* width, int* height) = 0;

    // Receives every window event (an SDL_Event) PollEvents takes, for the input queue.
    using EventSink = std::function<void(const void* sdlEvent)>;
    void SetEventSink(EventSink sink) { m_EventSink = std::move(sink); }

protected:
    EventSink m_EventSink;
};

}  // namespace platform
