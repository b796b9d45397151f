// The canvas point of a pointer: screen-space canvases place their world coordinates on screen pixels (see
// CanvasScreen), so the main canvas's inverse transform turns a screen point into its local point. The UI
// camera has nothing to add to that until cameras convert screen points themselves.
#include "map/drag_adsorption_screen.h"

#include <cmath>

#include "lua/lua_host_links.h"
#include "platform/core/log.h"
#include "platform/reflect/type_builder.h"
#include "platform/tween/transform_tweens.h"
#include "platform/tween/tween_manager.h"
#include "ui/ui_root_helper.h"

using platform::Vector2;

void DragAdsorptionScreen::Start() {
    // The link may be unset, and the cast gives null for an object of another type. Either way
    // m_Root stays empty, drags are ignored and Snap only logs.
    if (LuaHostLinks::uiRoot)
        m_Root = platform::Ref<UIRootHelper>(dynamic_cast<UIRootHelper*>(LuaHostLinks::uiRoot()));
    rectTrn = platform::Ref<platform::RectTransform>(dynamic_cast<platform::RectTransform*>(&transform()));
    Snap();
}

Vector2 DragAdsorptionScreen::CanvasPoint(const Vector2& screen) const {
    UIRootHelper* r = m_Root.Get();
    platform::RectTransform* canvas = r ? r->MainCanvas.Get() : nullptr;
    if (!canvas) return {0, 0};
    const platform::Vector3 local = canvas->InverseTransformPoint({screen.x, screen.y, 0});
    // Keeps infinities and NaN out of the anchored position, which OnDrag computes from this
    // point.
    if (!std::isfinite(local.x) || !std::isfinite(local.y)) return {0, 0};
    return {local.x, local.y};
}

void DragAdsorptionScreen::OnBeginDrag(const platform::PointerEventData& eventData) {
    platform::RectTransform* rt = rectTrn.Get();
    if (!m_Root || !rt) return;
    m_IsDrag = true;
    const Vector2 p = CanvasPoint(eventData.position);
    // Keeping the offset stops the element from jumping to the pointer. Grabbed at (90, 45) while
    // anchored at (100, 50), the offset is (10, 5), so a pointer at (190, 45) puts it at (200,
    // 50). With a root but no canvas both points are (0, 0) and the element stays put.
    startDragOffset = rt->anchoredPosition() - p;
}

void DragAdsorptionScreen::OnDrag(const platform::PointerEventData& eventData) {
    platform::RectTransform* rt = rectTrn.Get();
    if (!m_Root || !rt) return;
    rt->SetAnchoredPosition(CanvasPoint(eventData.position) + startDragOffset);
}

void DragAdsorptionScreen::OnEndDrag(const platform::PointerEventData&) {
    // isDrag() still reports true while Snap runs; the flag is cleared even when Snap returns
    // early.
    Snap();
    m_IsDrag = false;
}

void DragAdsorptionScreen::Snap() {
    UIRootHelper* r = m_Root.Get();
    platform::RectTransform* rt = rectTrn.Get();
    platform::RectTransform* canvas = r ? r->MainCanvas.Get() : nullptr;
    if (!canvas || !rt) {
        // This warning also covers a root that is present but has no MainCanvas. Both warnings can
        // come from one call.
        if (!canvas) platform::Log::Warning("找不到root");
        if (!rt) platform::Log::Warning("找不到RectTranform");
        return;
    }
    // With both directions off the element stays where it was dropped.
    if (!leftOrRightAdsorption && !topOrBomAdsorption) return;
    const float W = canvas->rect().width, H = canvas->rect().height;
    const float w = rt->rect().width, h = rt->rect().height;
    Vector2 p = rt->anchoredPosition();
    bool horizontal = leftOrRightAdsorption;
    // Compares the gaps to the side and to the top or bottom, each relative to the canvas size. On
    // 1920 x 1080, (600, 300) gives 360 / 240 = 1.5, below 1.78, so it goes to the side; (600,
    // 400) gives 360 / 140 = 2.57 and goes to the top.
    if (leftOrRightAdsorption && topOrBomAdsorption)
        horizontal = (W / 2 - std::fabs(p.x)) / (H / 2 - std::fabs(p.y)) <= W / H;
    // The formulas take p as the element's centre measured from the canvas centre. For W 1920 and
    // w 100 the targets are -910 and 910. An x of 0 goes left, a y of 0 goes up; the other
    // coordinate is kept.
    if (horizontal)
        p.x = p.x <= 0 ? (w - W) / 2 : (W - w) / 2;
    else
        p.y = p.y >= 0 ? (H - h) / 2 : (h - H) / 2;
    MoveTo(p);
}

// Relies on Snap having checked rectTrn. Both branches end a running tween first, or it would go
// on pulling the element to its old target. once is cleared only here, so if the snap in Start
// finds no canvas, the first one that succeeds is still immediate.
void DragAdsorptionScreen::MoveTo(const Vector2& target) {
    platform::RectTransform* rt = rectTrn.Get();
    if (once || !endDragPlayAnim) {
        platform::TweenManager::Instance().Kill(rt);
        rt->SetAnchoredPosition(target);
    } else {
        platform::TweenManager::Instance().Kill(rt);
        platform::TransformTweens::DOAnchorPos(*rt, target, animTime).SetEase(animEase);
    }
    once = false;
}

GS_REGISTRATION {
    using namespace platform;
    Register<DragAdsorptionScreen>("DragAdsorptionScreen")
        .Base<Behaviour>()
        .Doc("A dragged UI element that snaps to the nearest screen edge when let go.")
        .Field("leftOrRightAdsorption", &DragAdsorptionScreen::leftOrRightAdsorption)
        .Serialized()
        .Field("topOrBomAdsorption", &DragAdsorptionScreen::topOrBomAdsorption)
        .Serialized()
        .Field("endDragPlayAnim", &DragAdsorptionScreen::endDragPlayAnim)
        .Serialized()
        .Field("animTime", &DragAdsorptionScreen::animTime)
        .Serialized()
        .Field("animEase", &DragAdsorptionScreen::animEase)
        .Serialized()
        .Property("isDrag", &DragAdsorptionScreen::isDrag)
        .Method("OnBeginDrag", &DragAdsorptionScreen::OnBeginDrag, {"eventData"})
        .Method("OnDrag", &DragAdsorptionScreen::OnDrag, {"eventData"})
        .Method("OnEndDrag", &DragAdsorptionScreen::OnEndDrag, {"eventData"});
}
