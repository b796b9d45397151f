/*
 * Points from a tracked object to a target by placing this element on an ellipse around its
 * parent's centre. Start derives the camera extents and the ellipse's half axes, OnInit supplies
 * the two transforms, and LateUpdate then decides each time whether to hide the pointer or to
 * turn, move and label it. The hiding test uses world units, while the position on the ellipse
 * uses the parent's units.
 */
#include "ui/ui_track_target.h"

#include <cmath>

#include "platform/core/rect_transform.h"
#include "platform/core/scene_object.h"
#include "platform/reflect/type_builder.h"
#include "platform/ui/canvas_screen.h"
#include "platform/ui/image.h"
#include "platform/ui/text.h"
#include "ui/engine_extention.h"

namespace {
constexpr float kCameraHeight = 20.3825f;
}

UITrackTarget& UITrackTarget::operator=(const UITrackTarget& o) {
    Behaviour::operator=(o);
    target = o.target, track = o.track, icon = o.icon, rotateParent = o.rotateParent, enableObj = o.enableObj;
    txtDistance = o.txtDistance, distanceUnit = o.distanceUnit, DepthRatio = o.DepthRatio;
    uiWidth = o.uiWidth, uiHeight = o.uiHeight, cameraWidth = o.cameraWidth, cameraHeight = o.cameraHeight;
    _lastDir = o._lastDir, cameraWidthRatio = o.cameraWidthRatio, cameraHeightRatio = o.cameraHeightRatio;
    notTrackArea = o.notTrackArea;
    return *this;
}

void UITrackTarget::Start() {
    cameraHeight = kCameraHeight;
    // The width follows the screen's aspect ratio: at 1920 by 1080 it is 20.3825 * 1920 / 1080,
    // about 36.24.
    cameraWidth = static_cast<float>(platform::CanvasScreen::width()) * kCameraHeight /
                  static_cast<float>(platform::CanvasScreen::height());
    if (platform::Transform* parent = transform().parent())
        if (auto* rt = dynamic_cast<platform::RectTransform*>(parent)) {
            // Half the parent's size gives the half axes, so the ellipse touches its edges. Under
            // a parent without a RectTransform the existing values stay.
            const platform::Rect r = rt->rect();
            uiWidth = r.width / 2.0f;
            uiHeight = r.height / 2.0f;
        }
}

void UITrackTarget::OnInit(platform::Transform* t, platform::Transform* tr, const std::string& iconPath) {
    // A zero area makes LateUpdate work out the limits from the camera extents.
    OnInit(t, tr, iconPath, {0, 0});
}

void UITrackTarget::OnInit(platform::Transform* t, platform::Transform* tr, const std::string& iconPath,
                           const platform::Vector2& area) {
    target = platform::Ref<platform::Transform>(t);
    track = platform::Ref<platform::Transform>(tr);
    if (platform::Image* i = icon.Get()) EngineExtention::SetSprite(i, iconPath, false);
    // The old distance is blanked so it is not shown for the new target before the next update.
    if (platform::Text* d = txtDistance.Get()) d->SetText("");
    notTrackArea = area;
}

void UITrackTarget::Clear() {
    // With both references empty LateUpdate returns early, leaving the pointer as it was, visible
    // or not.
    target.Reset();
    track.Reset();
}

// Solves x²/w² + y²/h² = 1 together with y = k * x. With w 500, h 300 and direction (5, 3), k is
// 0.6 and d is 180000, so the point is about (353.6, 212.1). The length of dir does not matter,
// and z is ignored.
platform::Vector2 UITrackTarget::GetEllipseLineIntersection(const platform::Vector3& dir) const {
    const float w = uiWidth, h = uiHeight;
    // A vertical direction has no finite slope, so it goes straight to the top or bottom.
    if (dir.x == 0.0f) return {0.0f, dir.y >= 0.0f ? h : -h};
    const float k = dir.y / dir.x;
    const float d = h * h + k * k * w * w;
    // This happens when the ellipse has collapsed; the centre is returned instead of dividing by
    // zero.
    if (d <= 0.0f) return {0, 0};
    float x = std::sqrt(w * w * h * h / d);
    // The root is positive, so the sign of dir.x picks the side; y follows from the slope.
    if (dir.x < 0.0f) x = -x;
    return {x, k * x};
}

void UITrackTarget::LateUpdate() {
    platform::Transform* t = target.Get();
    platform::Transform* tr = track.Get();
    if (!t || !tr) return;
    const platform::Vector3 dir = t->position() - tr->position();
    // Nearly coinciding positions give no usable direction, so the last placement and _lastDir are
    // kept.
    if (dir.sqrMagnitude() < 1e-10f) return;
    _lastDir = dir;
    // Each axis falls back on its own, so an area of (5, 0) fixes the horizontal limit and still
    // derives the vertical one. With the default ratios at 1920 by 1080 the limits are about 21.7
    // and 16.3 either side of the tracked object.
    const float ax = notTrackArea.x != 0.0f ? notTrackArea.x : cameraWidth * cameraWidthRatio;
    const float ay = notTrackArea.y != 0.0f ? notTrackArea.y : cameraHeight * cameraHeightRatio;
    platform::SceneObject* shown = enableObj.Get();
    // Both axes must be within their limits for the pointer to hide; leaving on one side is enough
    // to show it.
    if (std::fabs(dir.x) <= ax && std::fabs(dir.y) <= ay) {
        if (shown) shown->SetActive(false);
        return;
    }
    if (platform::Transform* r = rotateParent.Get()) {
        // Up along the direction in the screen plane.
        const float angle = std::atan2(-dir.x, dir.y) * 180.0f / 3.14159265358979f;
        // A target straight up gives 0 degrees, one to the right -90 and one to the left 90, so
        // the artwork has to point up when unrotated.
        r->SetRotation(platform::Quaternion::Euler({0, 0, angle}));
    }
    const platform::Vector2 p = GetEllipseLineIntersection(dir);
    transform().SetLocalPosition({p.x, p.y, 0});
    if (shown) shown->SetActive(true);
    // The distance includes z, unlike the placement, and is rounded down: an offset of (12, 5, 0)
    // is 13 long, and with DepthRatio 0.5 the text shows 6 and the unit.
    if (platform::Text* d = txtDistance.Get())
        d->SetText(std::to_string(static_cast<long long>(std::floor(dir.magnitude() * DepthRatio))) +
                   distanceUnit);
}

GS_REGISTRATION {
    using namespace platform;
    Register<UITrackTarget>("UITrackTarget")
        .Base<Behaviour>()
        .Doc("An edge-of-screen pointer to an off-screen target.")
        .Field("distanceUnit", &UITrackTarget::distanceUnit)
        .Serialized()
        .Field("DepthRatio", &UITrackTarget::DepthRatio)
        .Serialized()
        .Field("uiWidth", &UITrackTarget::uiWidth)
        .Serialized()
        .Field("uiHeight", &UITrackTarget::uiHeight)
        .Serialized()
        .Field("cameraWidth", &UITrackTarget::cameraWidth)
        .Field("cameraHeight", &UITrackTarget::cameraHeight)
        .Field("cameraWidthRatio", &UITrackTarget::cameraWidthRatio)
        .Serialized()
        .Field("cameraHeightRatio", &UITrackTarget::cameraHeightRatio)
        .Serialized()
        .Field("notTrackArea", &UITrackTarget::notTrackArea)
        .Method("OnInit", Overload<void(Transform*, Transform*, const std::string&)>(&UITrackTarget::OnInit),
                {"_target", "_track", "iconPath"})
        .Method("OnInit",
                Overload<void(Transform*, Transform*, const std::string&, const Vector2&)>(
                    &UITrackTarget::OnInit),
                {"_target", "_track", "iconPath", "_notTrackArea"})
        .Method("Clear", &UITrackTarget::Clear)
        .Method("GetEllipseLineIntersection", &UITrackTarget::GetEllipseLineIntersection, {"dir"});
}
