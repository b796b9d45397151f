/*
 * Registers PointerEventData for reflection under its C++ field names, with a default constructor
 * whose result starts at pointerId -1, no clicks and dragging false.
 */
#include "lua/standin/pointer_event_data.h"

#include "platform/reflect/type_builder.h"

void RegisterPointerEventDataTypes() {
    using namespace platform;
    Register<PointerEventData>("PointerEventData")
        .Doc("What a pointer or drag notification tells its listeners.")
        .Constructor<>()
        .Field("pointerId", &PointerEventData::pointerId)
        .Field("position", &PointerEventData::position)
        .Field("delta", &PointerEventData::delta)
        .Field("pressPosition", &PointerEventData::pressPosition)
        .Field("clickCount", &PointerEventData::clickCount)
        .Field("clickTime", &PointerEventData::clickTime)
        .Field("dragging", &PointerEventData::dragging);
}
