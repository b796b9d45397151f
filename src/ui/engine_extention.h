#pragma once
// Extension operations on images, sprite renderers and texts: sprites by path (the last request wins),
// pivots, resource-reference keys and the delayed punctuation fix of a text.
#include <string>

#include "platform/math/vector2.h"

namespace platform {
class Component;
class Image;
class SpriteRenderer;
class Text;
}  // namespace platform

class EngineExtention {
public:
    static void SetReferenceName(platform::Component* obj, const std::string& key);
    static std::string GetReferenceName(platform::Component* obj);
    // "file" (a sprite file) or "atlas:name"; empty clears and disables the image.
    static void SetSprite(platform::Image* image, const std::string& path, bool withNativePivot = false);
    static void SetSprite(platform::SpriteRenderer* renderer, const std::string& path);
    static void SetWebSprite(platform::Image* image, const std::string& path);
    static void SetNativePivot(platform::Image* image);
    static void SetPivot(platform::Image* image, const platform::Vector2& pixelPivot);
    // Hides the text, assigns it and fixes its line starts 0.5 s of real time later.
    static void SetText(platform::Text* text, const std::string& str);
    static void SetEnumeratorText(platform::Text* text, const std::string& str);
    // Whether a code point matches \p{P} other than 《 “ (.
    static bool IsBreakPunctuation(std::uint32_t codepoint);
};
