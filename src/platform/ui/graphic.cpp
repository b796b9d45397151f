/*
 * Answers a drawn element's questions about its surroundings: which canvas it belongs to, how
 * opaque it ends up and whether pointer rays stop at it. Canvas and groups are looked up from the
 * transform on each call, so moving the element to another parent needs no notification here.
 */
#include "platform/ui/graphic.h"

#include "platform/core/rect_transform.h"
#include "platform/graphics/material.h"
#include "platform/reflect/type_builder.h"
#include "platform/ui/canvas.h"
#include "platform/ui/canvas_group.h"

namespace platform {

Graphic& Graphic::operator=(const Graphic& o) {
    Behaviour::operator=(o);
    m_Color = o.m_Color;
    m_RaycastTarget = o.m_RaycastTarget;
    // Both graphics then refer to the same material; it is not duplicated.
    m_Material = o.m_Material;
    return *this;
}

Material* Graphic::material() const {
    return m_Material.Get();
}

void Graphic::SetMaterial(Material* material) {
    m_Material = Ref<Material>(material);
}

RectTransform* Graphic::rectTransform() const {
    return sceneObject().rectTransform();
}

Canvas* Graphic::canvas() const {
    return Canvas::Find(transform());
}

float Graphic::EffectiveAlpha() const {
    // An own alpha of 0.5 under groups that come to 0.5 gives 0.25.
    return m_Color.a * CanvasGroup::GroupAlpha(transform());
}

bool Graphic::IsRaycastable() const {
    // The cheap local tests come first, so the groups are consulted only for an active raycast
    // target.
    return isActiveAndEnabled() && m_RaycastTarget && CanvasGroup::GroupBlocksRaycasts(transform());
}

void RegisterGraphicTypes() {
    Register<Graphic>("Graphic")
        .Base<Behaviour>()
        .Property("material", &Graphic::material, &Graphic::SetMaterial)
        .Method("SetMaterialDirty", &Graphic::SetMaterialDirty)
        .NoFactory()
        .Doc("Base of drawn UI elements: colour and whether pointer rays stop at it.")
        .Property("color", &Graphic::color, &Graphic::SetColor)
        .Serialized()
        .Property("raycastTarget", &Graphic::raycastTarget, &Graphic::SetRaycastTarget)
        .Serialized()
        .Property("rectTransform", &Graphic::rectTransform)
        .Property("canvas", &Graphic::canvas);
}

}  // namespace platform
