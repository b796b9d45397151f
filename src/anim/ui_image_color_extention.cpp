/*
 * Lets scripts switch an image's solid-colour mode by finding the component on the image's own
 * object; a null image or one without the component is left as it is.
 */
#include "anim/ui_image_color_extention.h"

#include "platform/core/scene_object.h"
#include "platform/reflect/type_builder.h"
#include "platform/ui/image.h"
#include "ui/ui_image_solid_color.h"

void UIImageColorExtention::SetSolidColor(platform::Image* image, bool active) {
    if (!image) return;
    if (auto* solid = image->sceneObject().GetComponent<UIImageSolidColor>()) solid->SetIsSolidColor(active);
}

void RegisterUiImageColorExtentionTypes() {
    platform::Register<UIImageColorExtention>("UIImageColorExtention")
        .Doc("Image extension operations.")
        .StaticMethod("SetSolidColor", &UIImageColorExtention::SetSolidColor, {"image", "active"});
}
