/*
 * Builds the log text naming the GL renderer and version, with "?" where GL returns no string.
 */
#include "platform/render/render_context.h"

#include "platform/render/gl.h"

namespace platform {

std::string RenderContext::description() const {
    auto str = [](GLenum name) {
        const auto* s = reinterpret_cast<const char*>(glGetString(name));
        return std::string(s ? s : "?");
    };
    return str(GL_RENDERER) + ", " + str(GL_VERSION);
}

}  // namespace platform
