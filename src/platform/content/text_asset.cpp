/*
 * Builds a named asset by moving in its data and registers the type for reflection, exposing the
 * content as text and its byte count as a signed integer.
 */
#include "platform/content/text_asset.h"

#include "platform/reflect/type_builder.h"

namespace platform {

TextAsset::TextAsset(std::string name, std::string data) : m_Data(std::move(data)) {
    SetName(std::move(name));
}

void RegisterTextAssetTypes() {
    Register<TextAsset>("TextAsset")
        .Base<Object>()
        .Doc("A text or binary entry of a bundle, or a built-in text resource.")
        .Property("text", &TextAsset::text)
        .Property("dataSize", [](const TextAsset& t) { return static_cast<std::int64_t>(t.dataSize()); });
}

}  // namespace platform
