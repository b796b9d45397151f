/*
 * Holds one screen size and DPI for the whole program and lays out the root canvases that fill
 * that screen. The setters change only the stored numbers; FitRootCanvases reads the size and each
 * canvas's scale factor when it is called, so both must be up to date by then. Camera canvases try
 * FitToCamera first and take the overlay placement when it returns false.
 */
#include "platform/ui/canvas_screen.h"

#include "platform/core/object.h"
#include "platform/core/rect_transform.h"
#include "platform/core/world.h"
#include "platform/reflect/type_builder.h"
#include "platform/ui/canvas.h"
#include "platform/ui/event_camera.h"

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
    // Each side is checked alone, so SetSize(0, 720) keeps the old width and still takes the new
    // height.
    if (width >= 1) g_Width = width;
    if (height >= 1) g_Height = height;
}

namespace {

// A screen-space camera canvas fills its camera's view at the canvas's plane distance, facing the camera,
// so one canvas unit covers scaleFactor screen pixels as on an overlay. False without a drawing camera.
bool FitToCamera(Canvas& canvas, RectTransform& rt, const Vector2& size) {
    Behaviour* given = canvas.worldCamera();
    const EventCamera* camera = EventCamera::From(given);
    if (!camera) return false;
    const Transform& eye = given->transform();
    const Vector3 forward = eye.forward();
    const float d = canvas.planeDistance();
    auto onPlane = [&](float x, float y) {
        const Ray ray = camera->ScreenPointToRay({x, y, 0.0f});
        const float along = Vector3::Dot(ray.direction, forward);
        // Stretches the ray until its depth along forward is d, so all points share one flat
        // plane: a dot product of 0.5 means following the ray for 2 * d. Rays sideways to or
        // behind the camera skip the division.
        return ray.origin + ray.direction * (along > 1e-6f ? d / along : d);
    };
    const float cx = static_cast<float>(g_Width) / 2.0f, cy = static_cast<float>(g_Height) / 2.0f;
    const Vector3 centre = onPlane(cx, cy);
    // World length of a one-pixel step to the right on that plane; it scales both axes.
    const float perPixel = Vector3::Distance(onPlane(cx + 1.0f, cy), centre);
    const float s = canvas.scaleFactor() * perPixel;
    rt.SetAnchorMin({0.5f, 0.5f});
    rt.SetAnchorMax({0.5f, 0.5f});
    if (rt.sizeDelta() != size) rt.SetSizeDelta(size);
    rt.SetPivot({0.5f, 0.5f});
    rt.SetLocalScale({s, s, s});
    rt.SetRotation(eye.rotation());
    rt.SetPosition(centre);
    return true;
}

}  // namespace

void CanvasScreen::FitRootCanvases() {
    if (!World::CurrentOrNull()) return;
    for (Canvas* canvas : Object::FindObjectsOfType<Canvas>()) {
        if (!canvas->isActiveAndEnabled() || canvas->renderMode() == RenderMode::WorldSpace ||
            !canvas->isRootCanvas())
            continue;
        auto* rt = dynamic_cast<RectTransform*>(&canvas->transform());
        if (!rt) continue;
        const float s = canvas->scaleFactor();
        // Size times scale gives back pixels: 1920 x 1080 at factor 2 is 960 x 540 units.
        const Vector2 size{static_cast<float>(g_Width) / s, static_cast<float>(g_Height) / s};
        if (canvas->renderMode() == RenderMode::ScreenSpaceCamera && FitToCamera(*canvas, *rt, size))
            continue;
        // Anchors that differ force the rewrite even when the size already matches.
        if (rt->sizeDelta() != size || rt->anchorMin() != rt->anchorMax()) {
            rt->SetAnchorMin({0.5f, 0.5f});
            rt->SetAnchorMax({0.5f, 0.5f});
            rt->SetSizeDelta(size);
        }
        rt->SetPivot({0.5f, 0.5f});
        rt->SetLocalScale({s, s, s});
        rt->SetRotation(Quaternion::identity());
        // With the pivot in the middle, (960, 540) on a 1920 x 1080 screen puts the lower-left
        // corner at the origin.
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
