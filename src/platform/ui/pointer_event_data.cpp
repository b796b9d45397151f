/*
 * Describes the pointer notification data and its ray hit to the reflection system, so both can be
 * created and read by name. Plain values are registered as fields; object references go through
 * getters that unwrap the Ref and hand out a bare pointer, which may be null.
 */
#include "platform/ui/pointer_event_data.h"

#include "platform/core/scene_object.h"
#include "platform/reflect/type_builder.h"

void RegisterPointerEventDataTypes() {
    using namespace platform;
    // gameObject has a getter and no setter, and isValid is worked out from that same reference on
    // each read, so a default-constructed result reads as not valid.
    Register<RaycastResult>("RaycastResult")
        .Doc("One hit of a pointer ray.")
        .Constructor<>()
        .Property("gameObject", [](const RaycastResult& r) { return r.gameObject.Get(); })
        .Field("screenPosition", &RaycastResult::screenPosition)
        .Field("sortingOrder", &RaycastResult::sortingOrder)
        .Field("depth", &RaycastResult::depth)
        .Property("isValid", &RaycastResult::isValid);
    // The two raycast getters return copies, so changing a result obtained through them leaves the
    // event's own unchanged.
    Register<PointerEventData>("PointerEventData")
        .Doc("What a pointer or drag notification tells its listeners.")
        .Constructor<>()
        .Field("pointerId", &PointerEventData::pointerId)
        .Field("position", &PointerEventData::position)
        .Field("delta", &PointerEventData::delta)
        .Field("pressPosition", &PointerEventData::pressPosition)
        .Field("scrollDelta", &PointerEventData::scrollDelta)
        .Field("clickCount", &PointerEventData::clickCount)
        .Field("clickTime", &PointerEventData::clickTime)
        .Field("dragging", &PointerEventData::dragging)
        .Field("eligibleForClick", &PointerEventData::eligibleForClick)
        .Field("useDragThreshold", &PointerEventData::useDragThreshold)
        .Property("pointerEnter", &PointerEventData::enterObject)
        .Property("pointerPress", &PointerEventData::pressObject)
        .Property("pointerDrag", &PointerEventData::dragObject)
        .Property("rawPointerPress", [](const PointerEventData& e) { return e.rawPointerPress.Get(); })
        .Property("pointerCurrentRaycast", [](const PointerEventData& e) { return e.pointerCurrentRaycast; })
        .Property("pointerPressRaycast", [](const PointerEventData& e) { return e.pointerPressRaycast; })
        .Method("IsPointerMoving", &PointerEventData::IsPointerMoving);
}
