// An SDL2 window with a GLES 3 context. SDL2 is opened here, when the first window is made (platform/sdl).
#include <cstdlib>

#include "platform/render/gl.h"
#include "platform/render/render_context.h"
#include "platform/sdl/sdl_api.h"
#include "platform/ui/canvas_screen.h"

namespace platform {
namespace {

// Owns the window, its GL context and one use of SDL's video subsystem. Init may stop at any step,
// and the destructor undoes only the steps that succeeded.
class SdlWindowContext final : public RenderContext {
public:
    // Teardown runs in reverse order of creation, since the context depends on the window and the
    // window on the video subsystem. If SDL never loaded, m_Sdl is null but so are the handles,
    // and it is not dereferenced.
    ~SdlWindowContext() override {
        if (m_Context) m_Sdl->GL_DeleteContext(m_Context);
        if (m_Window) m_Sdl->DestroyWindow(m_Window);
        if (m_Inited) m_Sdl->QuitSubSystem(SDL_INIT_VIDEO);
    }

    Status Init(const std::string& title, int width, int height) {
        auto fail = [&](const std::string& what) { return Status::Error("window: " + what); };
        const char* display = std::getenv("DISPLAY");
        const char* wayland = std::getenv("WAYLAND_DISPLAY");
        // Checked before SDL is loaded, so a machine without a display gets this message and not a
        // loader or driver error. A variable that is set but empty counts as missing.
        if ((!display || !*display) && (!wayland || !*wayland))
            return fail("no display (DISPLAY is not set); use --render offscreen to draw without one");
        Result<const sdl::Api*> loaded = sdl::Load();
        if (!loaded) return fail("cannot load SDL2: " + loaded.message());
        m_Sdl = *loaded;
        const sdl::Api& sdl = *m_Sdl;
        if (sdl.InitSubSystem(SDL_INIT_VIDEO) != 0)
            return fail(std::string("cannot open the display: ") + sdl.GetError());
        m_Inited = true;
        // These attributes must be set before the window is created, as SDL picks the window's
        // pixel format and the context version from them.
        sdl.GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_ES);
        sdl.GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
        sdl.GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 0);
        m_Window = sdl.CreateWindow(title.c_str(), SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED, width,
                                    height, SDL_WINDOW_OPENGL | SDL_WINDOW_RESIZABLE);
        if (!m_Window) return fail(std::string("cannot create the window: ") + sdl.GetError());
        m_Context = sdl.GL_CreateContext(m_Window);
        if (!m_Context) return fail(std::string("cannot create a GLES 3 context: ") + sdl.GetError());
        sdl.GL_MakeCurrent(m_Window, m_Context);
        // Zero turns off waiting for vertical sync, so the buffer swap does not hold the frame
        // loop to the display's refresh rate.
        sdl.GL_SetSwapInterval(0);
        // Physical-size canvases need the display's density; a display that does not say keeps it unknown.
        float dpi = 0.0f;
        if (sdl.GetDisplayDPI(sdl.GetWindowDisplayIndex(m_Window), &dpi, nullptr, nullptr) == 0)
            CanvasScreen::SetDpi(dpi);
        return Status::Ok();
    }

    bool hasWindow() const override { return true; }

    // Stretches the whole frame over the window, so a 1280x720 frame fills a 2560x1440 drawable at
    // twice the size; a different aspect ratio distorts it. The drawable size is asked for each
    // time because the user can resize the window, and on high-density displays it differs from
    // the window size.
    void Present(unsigned readFramebuffer, int width, int height) override {
        int ww = 0, wh = 0;
        m_Sdl->GL_GetDrawableSize(m_Window, &ww, &wh);
        glBindFramebuffer(GL_READ_FRAMEBUFFER, readFramebuffer);
        glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
        glBlitFramebuffer(0, 0, width, height, 0, 0, ww, wh, GL_COLOR_BUFFER_BIT, GL_LINEAR);
        m_Sdl->GL_SwapWindow(m_Window);
    }

    // Empties the queue even after a quit event, so the sink still sees what follows. The sizes
    // are written only on a resize, so callers should fill them beforehand; after several resizes
    // the last one wins. They are in window coordinates, not drawable pixels.
    bool PollEvents(int* width, int* height) override {
        bool open = true;
        SDL_Event e;
        while (m_Sdl->PollEvent(&e)) {
            // The sink gets each event first, including the quit and resize events handled below.
            if (m_EventSink) m_EventSink(&e);
            if (e.type == SDL_QUIT) open = false;
            if (e.type == SDL_WINDOWEVENT && e.window.event == SDL_WINDOWEVENT_CLOSE) open = false;
            if (e.type == SDL_WINDOWEVENT && e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED) {
                if (width) *width = e.window.data1;
                if (height) *height = e.window.data2;
            }
        }
        return open;
    }

private:
    const sdl::Api* m_Sdl = nullptr;  // set before any of the handles below
    bool m_Inited = false;
    SDL_Window* m_Window = nullptr;
    SDL_GLContext m_Context = nullptr;
};

}  // namespace

Result<std::unique_ptr<RenderContext>> RenderContext::CreateWindow(const std::string& title, int width,
                                                                   int height) {
    auto ctx = std::make_unique<SdlWindowContext>();
    // On failure the half-built context is destroyed on return, and its destructor releases
    // whatever Init had opened.
    if (Status s = ctx->Init(title, width, height); !s) return s;
    return std::unique_ptr<RenderContext>(std::move(ctx));
}

}  // namespace platform
