#include "platform/ui/canvas_screen.h"

#include "platform/core/object.h"
#include "platform/core/rect_transform.h"
#include "platform/core/world.h"
#include "platform/reflect/type_builder.h"
#include "platform/ui/canvas.h"

namespace platform {
namespace {
int g_Width = 1920;
int g_Height = 1080;
float g_Dpi = 0.0f;
}  // namespace

float CanvasScreen::dpi() {
    return g_Dpi;
}
void CanvasScreen::SetDpi(float dpi) {
    g_Dpi = dpi > 0.0f ? dpi : 0.0f;
}

int CanvasScreen::width() {
    return g_Width;
}
int CanvasScreen::height() {
    return g_Height;
}

void CanvasScreen::SetSize(int width, int height) {
    if (width >= 1) g_Width = width;
    if (height >= 1) g_Height = height;
}

void CanvasScreen::FitRootCanvases() {
    if (!World::CurrentOrNull()) return;
    for (Canvas* canvas : Object::FindObjectsOfType<Canvas>()) {
        if (!canvas->isActiveAndEnabled() || canvas->renderMode() == RenderMode::WorldSpace ||
            !canvas->isRootCanvas())
            continue;
        auto* rt = dynamic_cast<RectTransform*>(&canvas->transform());
        if (!rt) continue;
        const float s = canvas->scaleFactor();
        const Vector2 size{static_cast<float>(g_Width) / s, static_cast<float>(g_Height) / s};
        if (rt->sizeDelta() != size || rt->anchorMin() != rt->anchorMax()) {
            rt->SetAnchorMin({0.5f, 0.5f});
            rt->SetAnchorMax({0.5f, 0.5f});
            rt->SetSizeDelta(size);
        }
        rt->SetPivot({0.5f, 0.5f});
        rt->SetLocalScale({s, s, s});
        rt->SetRotation(Quaternion::identity());
        rt->SetPosition({static_cast<float>(g_Width) / 2.0f, static_cast<float>(g_Height) / 2.0f, 0.0f});
    }
}

}  // namespace platform

void RegisterCanvasScreenTypes() {
    using namespace platform;
    Register<CanvasScreen>("CanvasScreen")
        .Static()
        .Doc("The screen the screen-space canvases fill.")
        .StaticProperty("width", &CanvasScreen::width)
        .StaticProperty("height", &CanvasScreen::height);
}
