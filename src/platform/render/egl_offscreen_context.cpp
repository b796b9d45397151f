// EGL on Mesa's surfaceless platform: a GLES 3 context with no display and no surface.
#include <EGL/egl.h>
#include <EGL/eglext.h>

#include "platform/render/render_context.h"

namespace platform {
namespace {

// Init acquires the display, then a config, then a context, and makes that context current; the
// destructor undoes whatever part was reached. With no surface bound, drawing has to go to
// framebuffer objects.
class EglOffscreenContext final : public RenderContext {
public:
    ~EglOffscreenContext() override {
        if (m_Display == EGL_NO_DISPLAY) return;
        // The context is unbound first, because EGL defers destroying a context that is still
        // current.
        eglMakeCurrent(m_Display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
        if (m_Context != EGL_NO_CONTEXT) eglDestroyContext(m_Display, m_Context);
        // No eglTerminate: Mesa unloads its driver there and leaks what the driver allocated; the display is
        // the process's for its whole life anyway (a later renderer initialises the same one again).
        eglReleaseThread();
    }

    Status Init() {
        // Must run straight after the failing call, since eglGetError reports only the most recent
        // EGL call on this thread.
        auto fail = [&](const std::string& what) {
            return Status::Error("offscreen rendering: " + what + " (EGL error 0x" + Hex(eglGetError()) +
                                 ")");
        };
        // An extension entry point, so it is looked up at run time and may be absent.
        auto getPlatformDisplay =
            reinterpret_cast<PFNEGLGETPLATFORMDISPLAYEXTPROC>(eglGetProcAddress("eglGetPlatformDisplayEXT"));
        if (!getPlatformDisplay) return fail("eglGetPlatformDisplayEXT is missing");
        m_Display = getPlatformDisplay(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
        if (m_Display == EGL_NO_DISPLAY) return fail("no surfaceless EGL display");
        if (!eglInitialize(m_Display, nullptr, nullptr)) {
            // An uninitialised display must not reach the destructor's EGL calls; resetting it
            // makes the destructor return early.
            m_Display = EGL_NO_DISPLAY;
            return fail("eglInitialize failed");
        }
        if (!eglBindAPI(EGL_OPENGL_ES_API)) return fail("eglBindAPI failed");
        const EGLint configAttribs[] = {EGL_RENDERABLE_TYPE, EGL_OPENGL_ES3_BIT, EGL_SURFACE_TYPE,
                                        EGL_PBUFFER_BIT, EGL_NONE};
        EGLConfig config = nullptr;
        EGLint count = 0;
        // eglChooseConfig succeeds even when nothing matches, so the count has to be checked as
        // well.
        if (!eglChooseConfig(m_Display, configAttribs, &config, 1, &count) || count < 1) {
            // Surfaceless displays may offer configs without a surface type.
            const EGLint anyAttribs[] = {EGL_RENDERABLE_TYPE, EGL_OPENGL_ES3_BIT, EGL_NONE};
            if (!eglChooseConfig(m_Display, anyAttribs, &config, 1, &count) || count < 1)
                return fail("no GLES 3 config");
        }
        const EGLint contextAttribs[] = {EGL_CONTEXT_MAJOR_VERSION, 3, EGL_NONE};
        m_Context = eglCreateContext(m_Display, config, EGL_NO_CONTEXT, contextAttribs);
        if (m_Context == EGL_NO_CONTEXT) return fail("eglCreateContext failed");
        if (!eglMakeCurrent(m_Display, EGL_NO_SURFACE, EGL_NO_SURFACE, m_Context))
            return fail("eglMakeCurrent failed");
        return Status::Ok();
    }

    bool hasWindow() const override { return false; }
    void Present(unsigned, int, int) override {}
    bool PollEvents(int*, int*) override { return true; }

private:
    // Writes the low 16 bits as four digits, highest first: 0x3003 gives "3003".
    static std::string Hex(EGLint v) {
        static const char* digits = "0123456789abcdef";
        std::string s;
        for (int shift = 12; shift >= 0; shift -= 4) s += digits[(v >> shift) & 0xf];
        return s;
    }

    EGLDisplay m_Display = EGL_NO_DISPLAY;
    EGLContext m_Context = EGL_NO_CONTEXT;
};

}  // namespace

Result<std::unique_ptr<RenderContext>> RenderContext::CreateOffscreen() {
    auto ctx = std::make_unique<EglOffscreenContext>();
    // On failure the half-built context is destroyed on return, which releases what Init had
    // already acquired.
    if (Status s = ctx->Init(); !s) return s;
    return std::unique_ptr<RenderContext>(std::move(ctx));
}

}  // namespace platform
