#pragma once
// Lays a text out in a rectangle: rich-text tags, shaping, UAX #14 line breaks, wrapping or overflow,
// truncation, alignment and best fit; gives the glyph quads and the line and character information the text
// components read. Character indices count Unicode code points of the text as given (tags included: their
// characters take no room).
#include <cstdint>
#include <string>
#include <vector>

#include "platform/math/color.h"
#include "platform/math/vector2.h"
#include "platform/render/draw_list.h"
#include "platform/text/font.h"
#include "platform/text/line_breaks.h"
#include "platform/text/rich_text.h"
#include "platform/ui/text.h"

namespace platform {

class Texture2D;

struct TextGenerationSettings {
    Font* font = nullptr;  // null: the built-in font
    int fontSize = 14;
    FontStyle fontStyle = FontStyle::Normal;
    float lineSpacing = 1.0f;
    bool richText = true;
    TextAnchor textAnchor = TextAnchor::UpperLeft;
    HorizontalWrapMode horizontalOverflow = HorizontalWrapMode::Wrap;
    VerticalWrapMode verticalOverflow = VerticalWrapMode::Truncate;
    bool resizeTextForBestFit = false;
    int resizeTextMinSize = 10;
    int resizeTextMaxSize = 40;
    Vector2 generationExtents{100.0f, 100.0f};
    Vector2 pivot{0.5f, 0.5f};
    Color color{1, 1, 1, 1};
    float scaleFactor = 1.0f;  // pixels per unit of the text's rectangle
};

struct UICharInfo {
    Vector2 cursorPos;  // left edge and line top
    float charWidth = 0.0f;
};

struct UILineInfo {
    int startCharIdx = 0;
    int height = 0;
    float topY = 0.0f;
};

// A glyph's rectangle (the text's units) and its atlas rectangle; the quad's vertices are made where a
// mesh takes them, so a layout writes a third of the bytes.
struct GlyphQuad {
    float x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    float u0 = 0, v0 = 0, u1 = 0, v1 = 0;
    Color32 color;
    Texture2D* page = nullptr;

    // Corner 0..3: lower-left, upper-left, upper-right, lower-right.
    Vertex Corner(int i) const {
        const bool right = i >= 2, top = i == 1 || i == 2;
        return {{right ? x1 : x0, top ? y1 : y0, 0}, {right ? u1 : u0, top ? v1 : v0}, color};
    }
};

class TextGenerator {
public:
    // Lays `text` out; false when there is no font.
    bool Populate(const std::string& text, const TextGenerationSettings& settings);

    const std::vector<GlyphQuad>& quads() const { return m_Quads; }
    const std::vector<UICharInfo>& characters() const { return m_Chars; }
    const std::vector<UILineInfo>& lines() const { return m_Lines; }
    int lineCount() const { return static_cast<int>(m_Lines.size()); }
    int characterCount() const { return static_cast<int>(m_Chars.size()); }
    // Characters on lines that fit (all of them with vertical overflow).
    int characterCountVisible() const { return m_Visible; }
    // The font size used (best fit changes it).
    int fontSizeUsedForBestFit() const { return m_SizeUsed; }

    // Unconstrained width and the height at the settings' width.
    float GetPreferredWidth(const std::string& text, const TextGenerationSettings& settings);
    float GetPreferredHeight(const std::string& text, const TextGenerationSettings& settings);
    float preferredWidth() const { return m_PreferredWidth; }
    float preferredHeight() const { return m_PreferredHeight; }

    // UTF-8 to code points (invalid bytes become U+FFFD).
    static std::vector<std::uint32_t> Decode(const std::string& utf8);
    static void DecodeInto(const std::string& utf8, std::vector<std::uint32_t>& out);
    static std::string Encode(const std::vector<std::uint32_t>& codepoints);

private:
    struct CharLayout {
        float advance = 0;
        Font* font = nullptr;
        int size = 0;
        FontStyle style = FontStyle::Normal;
        // Its glyphs in the flat list (HarfBuzz keeps a cluster's glyphs together).
        std::uint32_t firstGlyph = 0;
        std::uint32_t glyphCount = 0;
    };

    // Decodes the text, reads its tags and forgets the previous text's breaks.
    void Prepare(const std::string& text, const TextGenerationSettings& s);
    bool Layout(const TextGenerationSettings& s, int size, bool emit);

    // The text being laid out, its rich-text attributes (empty when it has no tags: every character then
    // has the settings' colour, size and style) and its break opportunities.
    std::vector<std::uint32_t> m_Cps;
    std::vector<RichChar> m_Rich;
    LineBreaks m_Breaks;
    // Working buffers kept between calls, so laying out again allocates nothing.
    std::vector<CharLayout> m_Work;
    std::vector<std::uint32_t> m_Run;
    std::vector<std::size_t> m_RunIndex;
    std::vector<Font::Shaped> m_Shaped;
    std::vector<Font::Shaped> m_Glyphs;
    struct LineGeom {
        std::size_t first = 0, end = 0;  // [first, end) characters
        float width = 0, height = 0, ascent = 0;
    };
    std::vector<LineGeom> m_Geom;

    std::vector<GlyphQuad> m_Quads;
    std::vector<UICharInfo> m_Chars;
    std::vector<UILineInfo> m_Lines;
    int m_Visible = 0;
    int m_SizeUsed = 0;
    float m_PreferredWidth = 0.0f;
    float m_PreferredHeight = 0.0f;
    bool m_Fits = true;
};

}  // namespace platform
