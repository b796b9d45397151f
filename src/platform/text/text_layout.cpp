/*
 * Connects Text components to the generator. Each component has one cached layout, found by
 * instance id and made again when its text or settings differ from those it was made with. The
 * canvas builder draws from that layout, or from a temporary one when a provider gives another
 * anchor for a single line. Preferred sizes are measured with temporary generators, so asking for
 * them leaves the cached layout as it was.
 */
#include "platform/text/text_layout.h"

#include <map>

#include "platform/core/rect_transform.h"
#include "platform/graphics/texture_2d.h"
#include "platform/reflect/type_builder.h"
#include "platform/render/canvas_renderer.h"
#include "platform/render/ui_mesh.h"
#include "platform/text/font.h"
#include "platform/ui/canvas.h"
#include "platform/ui/text.h"

namespace platform {
namespace {

// The text and settings are copies of what the generator was last given, for comparing with the
// component's present state.
struct Entry {
    Ref<Text> owner;
    TextGenerator generator;
    std::string text;
    TextGenerationSettings settings;
    bool valid = false;
};

// Adding or erasing other entries does not move an element of a std::map, so a generator reference
// handed out stays valid until its own entry is erased.
std::map<int, Entry>& Cache() {
    static std::map<int, Entry> cache;
    return cache;
}

// A new settings field that affects layout must be compared here too, or changing it would leave
// the old layout in use. Colour counts because the quads carry it.
bool Same(const TextGenerationSettings& a, const TextGenerationSettings& b) {
    return a.font == b.font && a.fontSize == b.fontSize && a.fontStyle == b.fontStyle &&
           a.lineSpacing == b.lineSpacing && a.richText == b.richText && a.textAnchor == b.textAnchor &&
           a.horizontalOverflow == b.horizontalOverflow && a.verticalOverflow == b.verticalOverflow &&
           a.resizeTextForBestFit == b.resizeTextForBestFit && a.resizeTextMinSize == b.resizeTextMinSize &&
           a.resizeTextMaxSize == b.resizeTextMaxSize && a.generationExtents == b.generationExtents &&
           a.pivot == b.pivot && a.scaleFactor == b.scaleFactor && a.color.r == b.color.r &&
           a.color.g == b.color.g && a.color.b == b.color.b && a.color.a == b.color.a;
}

TextGenerator& Layout(Text& text, const TextGenerationSettings& s) {
    auto& cache = Cache();
    // 256 is when sweeping starts, not a limit: entries with a living owner stay.
    if (cache.size() > 256) TextLayout::Collect();
    Entry& e = cache[text.GetInstanceID()];
    // The owner is compared as well as the id, so an entry left by another object under the same
    // id is not reused.
    if (!e.valid || e.owner.Get() != &text || e.text != text.text() || !Same(e.settings, s)) {
        e.owner = Ref<Text>(&text);
        e.text = text.text();
        e.settings = s;
        e.valid = true;
        e.generator.Populate(e.text, s);
    }
    return e.generator;
}

TextLayout::SingleLineAnchor& SingleLine() {
    static TextLayout::SingleLineAnchor provider;
    return provider;
}

void BuildText(Graphic& g, UiMesh& mesh) {
    auto& text = static_cast<Text&>(g);
    TextGenerator* gen = &Layout(text, TextLayout::GetGenerationSettings(text));
    // Declared outside the condition because `gen` may point to it during the drawing loop.
    TextGenerator single;
    // An empty provider is skipped. The second layout differs only in its anchor, and the cached
    // one keeps the component's own.
    if (gen->lineCount() == 1 && SingleLine())
        if (auto anchor = SingleLine()(text)) {
            TextGenerationSettings s = TextLayout::GetGenerationSettings(text);
            s.textAnchor = *anchor;
            single.Populate(text.text(), s);
            gen = &single;
        }
    for (const GlyphQuad& q : gen->quads()) {
        // Set for each quad, since glyphs of one text can lie on different atlas pages.
        mesh.state().texture = q.page;
        Vector3 corners[4];
        Vector2 uvs[4];
        for (int i = 0; i < 4; ++i) {
            const Vertex v = q.Corner(i);
            corners[i] = v.position, uvs[i] = v.uv;
        }
        mesh.Quad(corners, uvs, q.color);
    }
}

}  // namespace

TextGenerationSettings TextLayout::GetGenerationSettings(const Text& text, const Vector2& extents) {
    TextGenerationSettings s;
    // Null when the component has no font or one of another type, and Layout in the generator then
    // takes the built-in font.
    s.font = dynamic_cast<Font*>(text.font());
    s.fontSize = text.fontSize();
    s.fontStyle = text.fontStyle();
    s.lineSpacing = text.lineSpacing();
    s.richText = text.supportRichText();
    s.textAnchor = text.alignment();
    s.horizontalOverflow = text.horizontalOverflow();
    s.verticalOverflow = text.verticalOverflow();
    s.resizeTextForBestFit = text.resizeTextForBestFit();
    s.resizeTextMinSize = text.resizeTextMinSize();
    s.resizeTextMaxSize = text.resizeTextMaxSize();
    s.generationExtents = extents;
    s.color = text.color();
    // Without a rect transform or canvas, the defaults stay: a centred pivot and one pixel per
    // unit.
    if (const RectTransform* rt = text.rectTransform()) s.pivot = rt->pivot();
    if (const Canvas* c = text.canvas()) s.scaleFactor = c->scaleFactor();
    return s;
}

TextGenerationSettings TextLayout::GetGenerationSettings(const Text& text) {
    const RectTransform* rt = text.rectTransform();
    const Rect r = rt ? rt->rect() : Rect();
    return GetGenerationSettings(text, {r.width, r.height});
}

TextGenerator& TextLayout::Cached(Text& text) {
    return Layout(text, GetGenerationSettings(text));
}

// Measuring would overwrite the lines and characters of a cached generator and clear its quads,
// hence the local one. Nothing is kept, so each call lays the text out anew.
float TextLayout::PreferredWidth(Text& text) {
    TextGenerator gen;
    return gen.GetPreferredWidth(text.text(), GetGenerationSettings(text));
}

float TextLayout::PreferredHeight(Text& text) {
    TextGenerator gen;
    return gen.GetPreferredHeight(text.text(), GetGenerationSettings(text));
}

void TextLayout::SetSingleLineAnchor(SingleLineAnchor provider) {
    SingleLine() = std::move(provider);
}

// erase returns the next entry, so the iterator advances only when nothing was removed.
void TextLayout::Collect() {
    auto& cache = Cache();
    for (auto it = cache.begin(); it != cache.end();) {
        if (!it->second.owner.Get())
            it = cache.erase(it);
        else
            ++it;
    }
}

// BuildText casts its Graphic to Text without a check, so it must be registered for that type
// only.
void RegisterTextLayoutTypes() {
    CanvasRenderer::RegisterBuilder(typeid(Text), &BuildText);
}

}  // namespace platform
