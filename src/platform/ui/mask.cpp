/*
 * Registers the two clipping components with the reflection system on top of Behaviour; Mask adds
 * its serialized showMaskGraphic switch, while RectMask2D adds no properties of its own.
 */
#include "platform/ui/mask.h"

#include "platform/reflect/type_builder.h"
#include "platform/ui/rect_mask_2d.h"

void RegisterMaskTypes() {
    using namespace platform;
    Register<Mask>("Mask")
        .Base<Behaviour>()
        .Doc("Clips the elements under its object to the shape of its graphic.")
        .Property("showMaskGraphic", &Mask::showMaskGraphic, &Mask::SetShowMaskGraphic)
        .Serialized();
    Register<RectMask2D>("RectMask2D")
        .Base<Behaviour>()
        .Doc("Clips the elements under its object to its rectangle.");
}
