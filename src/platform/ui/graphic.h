#pragma once
// Base of drawn UI elements (text, image): colour and whether pointer rays stop at it.
#include "platform/core/behaviour.h"
#include "platform/core/ref.h"
#include "platform/math/color.h"
#include "platform/math/vector2.h"

namespace platform {

class Camera;

class Canvas;
class Material;
class RectTransform;

class Graphic : public Behaviour {
public:
    Graphic() = default;
    Graphic& operator=(const Graphic& o);

    Color color() const { return m_Color; }
    void SetColor(const Color& color) { m_Color = color; }
    float alpha() const { return m_Color.a; }
    void SetAlpha(float alpha) { m_Color.a = alpha; }
    // Pointer rays hit this element (when it is active, enabled and its groups block raycasts).
    bool raycastTarget() const { return m_RaycastTarget; }
    // Whether a point inside the rectangle hits this graphic; a graphic with holes (a click-through panel)
    // answers false inside them, and the raycast goes on to what lies below.
    virtual bool IsRaycastLocationValid(const Vector2& screenPoint, const Camera* eventCamera) const {
        (void)screenPoint;
        (void)eventCamera;
        return true;
    }
    void SetRaycastTarget(bool value) { m_RaycastTarget = value; }

    // The material it draws with; null is the default UI material.
    Material* material() const;
    void SetMaterial(Material* material);
    // Tells the renderer the material's values changed (it reads them every frame; kept for scripts).
    void SetMaterialDirty() {}

    // The element's rectangle, or null when its object has a plain transform.
    RectTransform* rectTransform() const;
    // The nearest enabled canvas above, or null.
    Canvas* canvas() const;
    // Colour alpha times the alpha of the canvas groups above.
    float EffectiveAlpha() const;
    // Active, enabled, a raycast target, and every group above blocks raycasts.
    bool IsRaycastable() const;

private:
    Color m_Color{1.0f, 1.0f, 1.0f, 1.0f};
    bool m_RaycastTarget = true;
    Ref<Material> m_Material;
};

}  // namespace platform
