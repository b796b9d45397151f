/*
 * Answers the hit test of a panel by refusing points inside either target's screen rectangle. The
 * rectangles are worked out anew at each test, so moving targets are followed.
 */
#include "anim/click_penetrate_panel.h"

#include "platform/core/rect_transform.h"
#include "platform/reflect/type_builder.h"
#include "platform/ui/ui_raycaster.h"

using namespace platform;

ClickPenetratePanel& ClickPenetratePanel::operator=(const ClickPenetratePanel& o) {
    Graphic::operator=(o);
    target1 = o.target1;
    target2 = o.target2;
    return *this;
}

bool ClickPenetratePanel::IsRaycastLocationValid(const Vector2& p, const Camera*) const {
    RectTransform* a = target1.Get();
    RectTransform* b = target2.Get();
    if (!a && !b) return true;
    // A missing target counts as not containing the point, so one target alone still makes its
    // hole.
    auto inside = [&](RectTransform* rt) { return rt && UIRaycaster::ScreenRect(*rt).Contains(p); };
    // Overlapping targets simply form one joined hole.
    return !inside(a) && !inside(b);
}

void RegisterClickPenetratePanelTypes() {
    Register<ClickPenetratePanel>("ClickPenetratePanel")
        .Base<Graphic>()
        .Doc("A panel that lets clicks through the rectangles of its two targets.")
        .Field("target1", &ClickPenetratePanel::target1)
        .Field("target2", &ClickPenetratePanel::target2);
}
