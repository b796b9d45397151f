#pragma once
// A font face (TTF, OTF or a face of a TTC) read through FreeType and shaped with HarfBuzz, with glyph
// atlases per size and style that grow on demand and go with the font. A glyph the face lacks is looked up
// along the fallback chain; one no font has draws the face's missing-glyph box (logged once), never nothing.
#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "platform/core/object.h"
#include "platform/core/status.h"
#include "platform/math/rect.h"
#include "platform/ui/text.h"

namespace platform {

class GlyphAtlas;
class Texture2D;

class Font : public Object {
public:
    struct Glyph {
        Rect uv;         // in the atlas page
        float left = 0;  // bitmap offset from the pen, pixels
        float top = 0;   // bitmap top above the baseline
        float width = 0;
        float height = 0;
        Texture2D* page = nullptr;
    };

    ~Font() override;
    // An error (naming the font) when the bytes are not a font FreeType reads.
    static Result<std::unique_ptr<Font>> Load(std::vector<std::uint8_t> bytes, std::string name,
                                              int faceIndex);
    static Result<std::unique_ptr<Font>> LoadFile(const std::string& path, int faceIndex);
    // The built-in font (the packaged CJK face), loaded on first use; null (logged once) when missing.
    static Font* Default();
    // Frees the built-in font (tests, shutdown).
    static void ReleaseDefault();

    // Fonts asked, in order, for glyphs this one lacks (the built-in font is always asked last).
    void SetFallbacks(std::vector<Font*> fonts);

    bool HasGlyph(std::uint32_t codepoint) const;
    // Metrics at a pixel size.
    float Ascender(int size) const;
    float Descender(int size) const;  // negative below the baseline
    float LineHeight(int size) const;

    // The atlas glyph for a glyph index at a size and style (rasterised on first use). Asked once per glyph
    // laid out: consecutive glyphs are mostly of one size and style, found in that atlas's table inline.
    const Glyph* GetGlyph(std::uint32_t glyphIndex, int size, FontStyle style) {
        if (m_LastTable && size == m_LastSize && style == m_LastStyle)
            if (const Glyph* g = m_LastTable->Find(glyphIndex)) return g;
        return GetGlyphSlow(glyphIndex, size, style);
    }

    // Shapes codepoints with HarfBuzz at a size: glyph indices, advances and offsets (pixels), and the
    // cluster (index into `text`) of each glyph.
    struct Shaped {
        std::uint32_t glyph;
        float advance;
        float xOffset;
        float yOffset;
        std::uint32_t cluster;
    };
    void Shape(std::span<const std::uint32_t> text, int size, std::vector<Shaped>& out);

    // The font that has the glyph: this one, a fallback or the built-in font; this one when none has it
    // (its missing-glyph box is drawn, and it is logged once). Asked once per character laid out, so the
    // recent answers sit in a small table in front of the full lookup.
    Font* Resolve(std::uint32_t codepoint) {
        const ResolvedSlot& slot = m_Recent[codepoint & (kRecentSlots - 1)];
        return slot.font && slot.codepoint == codepoint ? slot.font : ResolveSlow(codepoint);
    }

    int atlasPageCount() const;

private:
    // An atlas's glyphs by glyph index, in blocks of 256 made as a block's first glyph is rasterised.
    class GlyphTable {
    public:
        const Glyph* Find(std::uint32_t index) const {
            const std::size_t block = index >> 8;
            return block < m_Blocks.size() && m_Blocks[block] ? (*m_Blocks[block])[index & 0xff] : nullptr;
        }
        void Add(std::uint32_t index, const Glyph* glyph);

    private:
        std::vector<std::unique_ptr<std::array<const Glyph*, 256>>> m_Blocks;
    };
    struct ResolvedSlot {
        std::uint32_t codepoint = 0xFFFFFFFFu;  // none
        Font* font = nullptr;
    };
    static constexpr std::size_t kRecentSlots = 1024;

    Font() = default;
    Font* ResolveSlow(std::uint32_t codepoint);
    const Glyph* GetGlyphSlow(std::uint32_t glyphIndex, int size, FontStyle style);
    Font* ResolveUncached(std::uint32_t codepoint);
    struct Impl;
    std::unique_ptr<Impl> m_Impl;
    std::vector<Font*> m_Fallbacks;
    std::array<ResolvedSlot, kRecentSlots> m_Recent{};
    const GlyphTable* m_LastTable = nullptr;  // of the atlas last asked
    int m_LastSize = 0;
    FontStyle m_LastStyle = FontStyle::Normal;
};

}  // namespace platform
