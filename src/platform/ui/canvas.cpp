#include "platform/ui/canvas.h"

#include <algorithm>

#include "platform/core/component_factory.h"
#include "platform/core/transform.h"

namespace platform {

Canvas& Canvas::operator=(const Canvas& o) {
    Behaviour::operator=(o);
    m_RenderMode = o.m_RenderMode;
    m_SortingOrder = o.m_SortingOrder;
    m_OverrideSorting = o.m_OverrideSorting;
    m_PlaneDistance = o.m_PlaneDistance;
    m_ScaleFactor = o.m_ScaleFactor;
    m_ReferencePixelsPerUnit = o.m_ReferencePixelsPerUnit;
    return *this;
}

void Canvas::SetScaleFactor(float factor) {
    // A zero or negative scale would collapse or mirror every element under the canvas.
    m_ScaleFactor = std::max(factor, 0.0001f);
}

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
    Transform* up = transform().parent();
    return !up || Find(*up) == nullptr;
}

Canvas* Canvas::rootCanvas() {
    Canvas* root = this;
    for (Transform* up = transform().parent(); up;) {
        Canvas* above = Find(*up);
        if (!above) break;
        root = above;
        up = above->transform().parent();
    }
    return root;
}

}  // namespace platform
