#pragma once
// The text module's link to the UI: the generation settings of a Text component for its rectangle, its last
// layout (what the canvas drew, kept per component), and the canvas builder that draws texts.
#include <functional>
#include <optional>

#include "platform/text/text_generator.h"

namespace platform {

class Text;

class TextLayout {
public:
    // The component's settings for its current rectangle (the canvas's scale factor as pixels per unit).
    static TextGenerationSettings GetGenerationSettings(const Text& text, const Vector2& extents);
    static TextGenerationSettings GetGenerationSettings(const Text& text);
    // The generator holding the component's last layout (laid out now when it has none or the text
    // changed); what "cachedTextGenerator" reads.
    static TextGenerator& Cached(Text& text);
    static float PreferredWidth(Text& text);
    static float PreferredHeight(Text& text);
    // Texts whose layout has exactly one line are drawn again with the anchor this returns (when it returns
    // one): the shell's single-line alignment component answers here.
    using SingleLineAnchor = std::function<std::optional<TextAnchor>(Text& text)>;
    static void SetSingleLineAnchor(SingleLineAnchor provider);

    // Forgets the layouts of destroyed components.
    static void Collect();
};

}  // namespace platform
