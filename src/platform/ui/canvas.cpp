/*
 * Settles how canvases nest and keeps their scale settings above zero. Find climbs from a
 * transform to the nearest enabled canvas, and isRootCanvas and rootCanvas build on it, so a
 * disabled canvas is passed over as if absent. Nothing is cached: each query walks the parents
 * again and reflects the current hierarchy.
 */
#include "platform/ui/canvas.h"

#include <algorithm>

#include "platform/core/component_factory.h"
#include "platform/core/transform.h"
#include "platform/reflect/type_builder.h"

namespace platform {

Canvas& Canvas::operator=(const Canvas& o) {
    Behaviour::operator=(o);
    m_RenderMode = o.m_RenderMode;
    m_SortingOrder = o.m_SortingOrder;
    m_OverrideSorting = o.m_OverrideSorting;
    m_PlaneDistance = o.m_PlaneDistance;
    m_ScaleFactor = o.m_ScaleFactor;
    m_ReferencePixelsPerUnit = o.m_ReferencePixelsPerUnit;
    m_WorldCamera = o.m_WorldCamera;
    return *this;
}

void Canvas::SetScaleFactor(float factor) {
    // A zero or negative scale would collapse or mirror every element under the canvas.
    m_ScaleFactor = std::max(factor, 0.0001f);
}

// Zero, negative and tiny values become 0.0001, so the stored value can serve as a divisor.
void Canvas::SetReferencePixelsPerUnit(float value) {
    m_ReferencePixelsPerUnit = std::max(value, 0.0001f);
}

Canvas* Canvas::Find(const Transform& from) {
    for (const Transform* t = &from; t; t = t->parent()) {
        for (Canvas* c : t->GetComponents<Canvas>())
            if (c->isActiveAndEnabled()) return c;
    }
    return nullptr;
}

bool Canvas::isRootCanvas() const {
    // Starts at the parent, because Find also looks at the transform it is given and could return
    // this canvas itself.
    Transform* up = transform().parent();
    return !up || Find(*up) == nullptr;
}

Canvas* Canvas::rootCanvas() {
    // Jumps from canvas to canvas. With enabled canvases A over B over C, a call on C finds B,
    // then A, then nothing, and returns A. With none above, it returns this canvas, even a
    // disabled one.
    Canvas* root = this;
    for (Transform* up = transform().parent(); up;) {
        Canvas* above = Find(*up);
        if (!above) break;
        root = above;
        up = above->transform().parent();
    }
    return root;
}

void RegisterCanvasTypes() {
    RegisterEnum<RenderMode>("RenderMode",
                             {{"ScreenSpaceOverlay", 0}, {"ScreenSpaceCamera", 1}, {"WorldSpace", 2}});
    Register<Canvas>("Canvas")
        .Base<Behaviour>()
        .Doc("Root of a UI tree: how it is drawn and in which order against other canvases.")
        .Property("renderMode", &Canvas::renderMode, &Canvas::SetRenderMode)
        .Serialized()
        .Property("sortingOrder", &Canvas::sortingOrder, &Canvas::SetSortingOrder)
        .Serialized()
        .Property("overrideSorting", &Canvas::overrideSorting, &Canvas::SetOverrideSorting)
        .Serialized()
        .Property("planeDistance", &Canvas::planeDistance, &Canvas::SetPlaneDistance)
        .Serialized()
        .Property("scaleFactor", &Canvas::scaleFactor, &Canvas::SetScaleFactor)
        .Serialized()
        .Property("referencePixelsPerUnit", &Canvas::referencePixelsPerUnit,
                  &Canvas::SetReferencePixelsPerUnit)
        .Serialized()
        .Property("worldCamera", &Canvas::worldCamera, &Canvas::SetWorldCamera)
        .Serialized()
        .Property("isRootCanvas", &Canvas::isRootCanvas)
        .Property("rootCanvas", &Canvas::rootCanvas);
}

}  // namespace platform
