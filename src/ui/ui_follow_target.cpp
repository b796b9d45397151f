/*
 * Places its own transform after a target on every LateUpdate, in one of two ways. UI mode copies
 * the target's world position plus an offset. The other modes project a world point through the
 * main camera and bring it into the canvas's local space. The canvas is cached, and the last
 * screen point is remembered so that an unchanged one costs no further work.
 */
#include "ui/ui_follow_target.h"

#include "platform/core/rect_transform.h"
#include "platform/core/scene_object.h"
#include "platform/reflect/type_builder.h"
#include "platform/render/camera.h"
#include "platform/ui/canvas.h"

// Only the settings are copied; _canvas and _lastPosition are working state and stay as they are.
UIFollowTarget& UIFollowTarget::operator=(const UIFollowTarget& o) {
    Behaviour::operator=(o);
    targetType = o.targetType;
    target = o.target;
    targetPos = o.targetPos;
    uiRelativeOffset = o.uiRelativeOffset;
    targetRelativeOffset = o.targetRelativeOffset;
    return *this;
}

void UIFollowTarget::LateUpdate() {
    using namespace platform;
    Transform* t = target.Get();
    if (targetType == TargetType::UI) {
        // Both positions are in world space, so neither camera nor canvas is needed, and targetPos
        // and targetRelativeOffset play no part.
        if (t) transform().SetPosition(t->position() + uiRelativeOffset);
        return;
    }
    // ScenePoint goes on without a target because it reads targetPos; after this check t can be
    // dereferenced in Scene mode.
    if (targetType == TargetType::Scene && !t) return;
    Canvas* canvas = _canvas.Get();
    if (!canvas) {
        if (Transform* up = transform().parent()) canvas = Canvas::Find(*up);
        _canvas = Ref<Canvas>(canvas);
    }
    Camera* cam = Camera::main();
    if (!canvas || !cam) return;
    const Vector3 world =
        (targetType == TargetType::Scene ? t->position() : targetPos) + targetRelativeOffset;
    const Vector3 s = cam->WorldToScreenPoint(world);
    const Vector2 screen(s.x, s.y);
    // The limit is on the squared distance, so it stands for 0.00001 pixel: a move of 0.001 pixel
    // gives 0.000001 and is still applied.
    if ((screen - _lastPosition).sqrMagnitude() < 1e-10f) return;
    _lastPosition = screen;
    // Screen-space canvases lie on the screen in pixels, so the point in the canvas's rectangle is the
    // inverse of its transform.
    const Vector3 local = canvas->transform().InverseTransformPoint({screen.x, screen.y, 0});
    transform().SetLocalPosition({local.x + uiRelativeOffset.x, local.y + uiRelativeOffset.y, 0});
}

GS_REGISTRATION {
    using namespace platform;
    Register<UIFollowTarget>("UIFollowTarget")
        .Base<Behaviour>()
        .Doc("A UI element that follows a scene object on the screen.")
        .Enum<UIFollowTarget::TargetType>("TargetType", {{"Scene", 0}, {"UI", 1}, {"ScenePoint", 2}})
        .Field("targetType", &UIFollowTarget::targetType)
        .Serialized()
        .Field("target", &UIFollowTarget::target)
        .Field("targetPos", &UIFollowTarget::targetPos)
        .Serialized()
        .Field("uiRelativeOffset", &UIFollowTarget::uiRelativeOffset)
        .Serialized()
        .Field("targetRelativeOffset", &UIFollowTarget::targetRelativeOffset)
        .Serialized();
}
