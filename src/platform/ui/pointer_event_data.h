#pragma once
// What a pointer notification tells its listeners: where the pointer is and was, what it pressed, entered
// and drags, and what its ray hit.
#include "platform/core/ref.h"
#include "platform/core/scene_object.h"
#include "platform/math/vector2.h"
#include "platform/math/vector3.h"

namespace platform {

// One hit of a pointer ray: the object, where, and its place in the draw order (higher is on top).
struct RaycastResult {
    Ref<SceneObject> gameObject;
    Vector2 screenPosition;
    int sortingOrder = 0;
    int depth = 0;
    float distance = 0.0f;

    bool isValid() const { return gameObject.Get() != nullptr; }
};

struct PointerEventData {
    enum class InputButton : int { Left = 0, Right = 1, Middle = 2 };

    int pointerId = -1;
    Vector2 position;
    Vector2 delta;
    Vector2 pressPosition;
    Vector2 scrollDelta;
    InputButton button = InputButton::Left;
    int clickCount = 0;
    float clickTime = 0.0f;
    bool dragging = false;
    bool eligibleForClick = false;
    bool useDragThreshold = true;
    Ref<SceneObject> pointerEnter;
    Ref<SceneObject> pointerPress;     // the object that took the press (down or click handler)
    Ref<SceneObject> lastPress;        // the press before, for click counts
    Ref<SceneObject> rawPointerPress;  // the object the press hit, handler or not
    Ref<SceneObject> pointerDrag;
    RaycastResult pointerCurrentRaycast;
    RaycastResult pointerPressRaycast;

    bool IsPointerMoving() const { return delta.sqrMagnitude() > 0.0f; }
    SceneObject* enterObject() const { return pointerEnter.Get(); }
    SceneObject* pressObject() const { return pointerPress.Get(); }
    SceneObject* dragObject() const { return pointerDrag.Get(); }
    SceneObject* currentObject() const { return pointerCurrentRaycast.gameObject.Get(); }
};

}  // namespace platform
