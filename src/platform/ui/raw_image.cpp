/*
 * Copies and registers a graphic that shows a texture through a uv rectangle; assignment runs the
 * Graphic part first, and afterwards both elements refer to the same texture.
 */
#include "platform/ui/raw_image.h"

#include "platform/reflect/type_builder.h"

namespace platform {

RawImage& RawImage::operator=(const RawImage& o) {
    Graphic::operator=(o);
    m_Texture = o.m_Texture;
    m_UvRect = o.m_UvRect;
    return *this;
}

void RegisterRawImageTypes() {
    Register<RawImage>("RawImage")
        .Base<Graphic>()
        .Doc("A texture drawn in the element's rectangle through a uv rectangle.")
        .Property("texture", &RawImage::texture, &RawImage::SetTexture)
        .Property("uvRect", &RawImage::uvRect, &RawImage::SetUvRect)
        .Serialized();
}

}  // namespace platform
