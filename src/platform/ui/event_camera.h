#pragma once
// What the UI needs of a camera to raycast the canvases it draws (world-space canvases, and screen-space
// ones given a camera). The render layer's Camera implements it; the UI layer sits below render and knows
// cameras only through this.
#include "platform/math/ray.h"
#include "platform/math/vector3.h"

namespace platform {

class Behaviour;

class EventCamera {
public:
    virtual ~EventCamera() = default;
    // Screen pixels from the lower-left corner; z is the distance in front of the camera (negative behind).
    virtual Vector3 WorldToScreenPoint(const Vector3& world) const = 0;
    // The ray from the camera through a screen point.
    virtual Ray ScreenPointToRay(const Vector3& screen) const = 0;
    // Whether the camera draws objects of the layer.
    virtual bool Sees(int layer) const = 0;
    // Cameras draw from the lowest depth to the highest, so a higher one is on top.
    virtual float depth() const = 0;

    // The behaviour as an event camera when it is one that is drawing now (enabled, on an active object).
    static const EventCamera* From(const Behaviour* behaviour);
    // The enabled camera tagged "MainCamera", or null.
    static const EventCamera* Main();
};

}  // namespace platform
