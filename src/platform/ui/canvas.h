#pragma once
// Root of a UI tree: how it is drawn and in which order against other canvases.
#include <cstdint>

#include "platform/core/behaviour.h"
#include "platform/core/ref.h"

namespace platform {

enum class RenderMode : std::int32_t { ScreenSpaceOverlay = 0, ScreenSpaceCamera = 1, WorldSpace = 2 };

class Canvas : public Behaviour {
public:
    Canvas() = default;
    Canvas& operator=(const Canvas& o);

    RenderMode renderMode() const { return m_RenderMode; }
    void SetRenderMode(RenderMode mode) { m_RenderMode = mode; }
    // Draw order among root canvases, or among siblings when overrideSorting is on for a nested one.
    int sortingOrder() const { return m_SortingOrder; }
    void SetSortingOrder(int order) { m_SortingOrder = order; }
    bool overrideSorting() const { return m_OverrideSorting; }
    void SetOverrideSorting(bool value) { m_OverrideSorting = value; }
    float planeDistance() const { return m_PlaneDistance; }
    void SetPlaneDistance(float distance) { m_PlaneDistance = distance; }
    // UI units per screen pixel; set by a scaler or by hand.
    float scaleFactor() const { return m_ScaleFactor; }
    void SetScaleFactor(float factor);
    // Sprite pixels that make one UI unit at pixelsPerUnit 1 of the sprite.
    float referencePixelsPerUnit() const { return m_ReferencePixelsPerUnit; }
    void SetReferencePixelsPerUnit(float value);

    // The camera a screen-space camera canvas is drawn by (a Camera; null draws it like an overlay); for a
    // world-space canvas, the event camera its pointers are raycast through (null: the main camera).
    Behaviour* worldCamera() const { return m_WorldCamera.Get(); }
    void SetWorldCamera(Behaviour* camera) { m_WorldCamera = Ref<Behaviour>(camera); }

    // No enabled canvas above it.
    bool isRootCanvas() const;
    // The top-most enabled canvas of its tree (itself when root).
    Canvas* rootCanvas();

    // The nearest enabled canvas at or above the transform, or null.
    static Canvas* Find(const Transform& from);

private:
    RenderMode m_RenderMode = RenderMode::ScreenSpaceOverlay;
    int m_SortingOrder = 0;
    bool m_OverrideSorting = false;
    float m_PlaneDistance = 100.0f;
    float m_ScaleFactor = 1.0f;
    float m_ReferencePixelsPerUnit = 100.0f;
    Ref<Behaviour> m_WorldCamera;
};

}  // namespace platform
