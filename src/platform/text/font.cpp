/*
 * Loads font faces through FreeType, shapes text with HarfBuzz and rasterises glyphs on demand
 * into atlas pages. Text goes through two steps that must use the same font: Shape turns
 * codepoints into glyph indices of this face, and GetGlyphSlow turns such an index into a
 * rectangle on a page. Resolve picks the font for a character beforehand, trying this face, its
 * fallbacks and then the built-in font. Both steps share one face whose pixel size is switched by
 * SetSize, so a method that depends on the size sets it first.
 */
#include "platform/text/font.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_SYNTHESIS_H
#include <hb-ft.h>
#include <hb.h>

#include <array>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <set>
#include <unordered_map>

#include "platform/content/asset_builder.h"
#include "platform/core/log.h"
#include "platform/core/module_path.h"
#include "platform/graphics/texture_2d.h"
#include "platform/reflect/type_builder.h"

namespace platform {
namespace {

constexpr int kPageSize = 512;
// Empty texels kept between glyphs and at the page border, so linear filtering does not pick up a
// neighbour. With pages of 512, the largest glyph stored is 510 pixels on a side.
constexpr int kPadding = 1;

// Initialised once, on first call. A failure leaves the handle null for good, which Load checks
// before it touches a face.
FT_Library Library() {
    static FT_Library lib = [] {
        FT_Library l = nullptr;
        if (FT_Init_FreeType(&l) != 0) Log::Error("FreeType does not initialise; no text is drawn");
        return l;
    }();
    return lib;
}

std::unique_ptr<Font> g_Default;
// Remembers a failed load too, so a missing built-in font is logged once and not looked for again
// at each unresolved character.
bool g_DefaultTried = false;

// One atlas page filled shelf by shelf.
struct Page {
    // Null until the first glyph is placed; GetGlyphSlow takes that as the sign of a fresh page.
    std::unique_ptr<Texture2D> texture;
    int shelfY = kPadding, shelfHeight = 0, x = kPadding;
};

}  // namespace

// The high bits choose the block and the low eight the slot: index 0x1234 goes to block 0x12, slot
// 0x34. New blocks start with null pointers, which Find returns as "not rasterised yet". The table
// does not own the glyphs.
void Font::GlyphTable::Add(std::uint32_t index, const Glyph* glyph) {
    const std::size_t block = index >> 8;
    if (block >= m_Blocks.size()) m_Blocks.resize(block + 1);
    if (!m_Blocks[block]) m_Blocks[block] = std::make_unique<std::array<const Glyph*, 256>>();
    (*m_Blocks[block])[index & 0xff] = glyph;
}

struct Font::Impl {
    struct Atlas {
        std::vector<Page> pages;
        std::unordered_map<std::uint32_t, Glyph> glyphs;  // nodes stay put
        GlyphTable table;                                 // the same glyphs without hashing
    };
    // FreeType reads from this memory without copying it, so it must stay unchanged as long as the
    // face is open. Members are destroyed after the destructor's body, hence after the face is
    // closed.
    std::vector<std::uint8_t> bytes;
    FT_Face face = nullptr;
    hb_font_t* hb = nullptr;
    int currentSize = 0;
    std::map<std::pair<int, int>, Atlas> atlases;  // (size, style)
    std::unordered_map<std::uint32_t, Font*> resolved;
    std::set<std::uint32_t> reportedMissing;

    // The HarfBuzz font holds its own reference to the face and is released first. Either handle
    // may be null when Load gave up halfway.
    ~Impl() {
        if (hb) hb_font_destroy(hb);
        if (face) FT_Done_Face(face);
    }
    void SetSize(int size) {
        if (size == currentSize) return;
        FT_Set_Pixel_Sizes(face, 0, static_cast<FT_UInt>(size > 0 ? size : 1));
        // HarfBuzz caches the scale of the face; without this call the advances would still be
        // those of the previous size.
        hb_ft_font_changed(hb);
        currentSize = size;
    }
};

Font::~Font() = default;

Result<std::unique_ptr<Font>> Font::Load(std::vector<std::uint8_t> bytes, std::string name, int faceIndex) {
    if (!Library()) {
        return Status::Error("font " + name + ": FreeType is not available");
    }
    std::unique_ptr<Font> font(new Font());
    font->m_Impl = std::make_unique<Impl>();
    Impl& im = *font->m_Impl;
    im.bytes = std::move(bytes);
    const FT_Error e = FT_New_Memory_Face(Library(), im.bytes.data(), static_cast<FT_Long>(im.bytes.size()),
                                          faceIndex, &im.face);
    if (e != 0 || !im.face) {
        im.face = nullptr;
        return Status::Error("font " + name + ": not a font FreeType reads (error " + std::to_string(e) +
                             ")");
    }
    if (!FT_IS_SCALABLE(im.face)) {
        return Status::Error("font " + name + ": not a scalable outline font");
    }
    im.hb = hb_ft_font_create_referenced(im.face);
    // Gives the face an active size from the start; 16 differs from the initial currentSize of 0,
    // so the call is not skipped.
    im.SetSize(16);
    font->SetName(std::move(name));
    return font;
}

Result<std::unique_ptr<Font>> Font::LoadFile(const std::string& path, int faceIndex) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        return Status::Error("font " + path + ": cannot be read");
    }
    std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const auto slash = path.find_last_of('/');
    return Load(std::move(bytes), slash == std::string::npos ? path : path.substr(slash + 1), faceIndex);
}

Font* Font::Default() {
    if (g_Default || g_DefaultTried) return g_Default.get();
    g_DefaultTried = true;
    const char* env = std::getenv("GS_FONT_DIR");
    // Installed, the font lies in <prefix>/share/gameshell/fonts beside <prefix>/lib/gameshell; in the build
    // tree at the folder the build copied it to.
    static const int anchor = 0;
    const std::string dir = env && *env
                                ? std::string(env)
                                : FirstExisting(ModuleDirectory(&anchor),
                                                {"../../share/gameshell/fonts/wqy-microhei.ttc",
                                                 std::string(GS_BUILTIN_FONT_DIR) + "/wqy-microhei.ttc"})
                                      .parent_path()
                                      .string();
    if (auto font = LoadFile(dir + "/wqy-microhei.ttc", 0))
        g_Default = std::move(*font);
    else
        Log::Error("the built-in font is missing: " + font.message() + "; texts are not drawn");
    return g_Default.get();
}

void Font::ReleaseDefault() {
    g_Default.reset();
    g_DefaultTried = false;
}

// Both caches hold answers found with the old list, so both are emptied. The fonts are not owned
// and must outlive their use here.
void Font::SetFallbacks(std::vector<Font*> fonts) {
    m_Fallbacks = std::move(fonts);
    m_Impl->resolved.clear();
    m_Recent.fill({});
}

// FreeType returns index 0, the missing-glyph box, for a character the face does not map.
bool Font::HasGlyph(std::uint32_t codepoint) const {
    return FT_Get_Char_Index(m_Impl->face, codepoint) != 0;
}

// Scales font units to pixels without touching the active size: an ascender of 1536 in an em of
// 2048 gives 12 at size 16.
float Font::Ascender(int size) const {
    return static_cast<float>(m_Impl->face->ascender) * size / m_Impl->face->units_per_EM;
}

float Font::Descender(int size) const {
    return static_cast<float>(m_Impl->face->descender) * size / m_Impl->face->units_per_EM;
}

float Font::LineHeight(int size) const {
    return static_cast<float>(m_Impl->face->height) * size / m_Impl->face->units_per_EM;
}

Font* Font::ResolveSlow(std::uint32_t codepoint) {
    Font* f = this;
    // Control characters stay with this font, so a newline or tab is neither searched for nor
    // reported missing.
    if (codepoint >= 0x20) {
        auto& cache = m_Impl->resolved;
        if (auto it = cache.find(codepoint); it != cache.end()) {
            f = it->second;
        } else {
            f = ResolveUncached(codepoint);
            // The fallback list may change; the cache is per font and small (the characters a game shows).
            if (cache.size() < 65536) cache.emplace(codepoint, f);
        }
    }
    // Characters 1024 apart share a slot, for example 0x4E00 and 0x5200; the newer answer replaces
    // the older, and Resolve compares the codepoint before trusting it.
    m_Recent[codepoint & (kRecentSlots - 1)] = {codepoint, f};
    return f;
}

Font* Font::ResolveUncached(std::uint32_t codepoint) {
    if (HasGlyph(codepoint)) return this;
    // Asks HasGlyph rather than Resolve, so a fallback's own fallbacks are not followed and fonts
    // naming each other cannot loop.
    for (Font* f : m_Fallbacks)
        if (f && f->HasGlyph(codepoint)) return f;
    Font* builtin = Default();
    if (builtin && builtin != this && builtin->HasGlyph(codepoint)) return builtin;
    if (m_Impl->reportedMissing.insert(codepoint).second) {
        char hex[16];
        std::snprintf(hex, sizeof(hex), "U+%04X", codepoint);
        Log::Warning("font " + name() + ": no font has the character " + hex + "; drawn as a box");
    }
    return this;
}

// Works with this face alone; fallbacks play no part here. The previous contents of `out` are
// dropped, also for empty text.
void Font::Shape(std::span<const std::uint32_t> text, int size, std::vector<Shaped>& out) {
    out.clear();
    if (text.empty()) return;
    m_Impl->SetSize(size);
    hb_buffer_t* buf = hb_buffer_create();
    hb_buffer_add_utf32(buf, text.data(), static_cast<int>(text.size()), 0, static_cast<int>(text.size()));
    hb_buffer_guess_segment_properties(buf);
    hb_shape(m_Impl->hb, buf, nullptr, 0);
    unsigned n = 0;
    const hb_glyph_info_t* info = hb_buffer_get_glyph_infos(buf, &n);
    const hb_glyph_position_t* pos = hb_buffer_get_glyph_positions(buf, &n);
    out.reserve(n);
    // Positions come in 1/64 pixel, so an advance of 608 becomes 9.5. The arrays belong to the
    // buffer and are copied out before it is destroyed.
    for (unsigned i = 0; i < n; ++i)
        out.push_back({info[i].codepoint, pos[i].x_advance / 64.0f, pos[i].x_offset / 64.0f,
                       pos[i].y_offset / 64.0f, info[i].cluster});
    hb_buffer_destroy(buf);
}

const Font::Glyph* Font::GetGlyphSlow(std::uint32_t glyphIndex, int size, FontStyle style) {
    Impl& im = *m_Impl;
    Impl::Atlas& atlas = im.atlases[{size, static_cast<int>(style)}];
    // Map nodes do not move, so this pointer stays valid as other sizes and styles are added. It
    // is set before the lookup so that the next GetGlyph takes the inline path.
    m_LastTable = &atlas.table;
    m_LastSize = size;
    m_LastStyle = style;
    if (const Glyph* known = atlas.table.Find(glyphIndex)) return known;
    FT_Face face = m_Impl->face;
    m_Impl->SetSize(size);
    Glyph g;
    // Embedded bitmaps are skipped because slanting and emboldening are applied to the outline,
    // before it is rendered.
    if (FT_Load_Glyph(face, glyphIndex, FT_LOAD_NO_BITMAP) == 0) {
        if (style == FontStyle::Italic || style == FontStyle::BoldAndItalic)
            FT_GlyphSlot_Oblique(face->glyph);
        if (style == FontStyle::Bold || style == FontStyle::BoldAndItalic) FT_GlyphSlot_Embolden(face->glyph);
        FT_Render_Glyph(face->glyph, FT_RENDER_MODE_NORMAL);
    }
    const FT_Bitmap& bm = face->glyph->bitmap;
    const int w = static_cast<int>(bm.width), h = static_cast<int>(bm.rows);
    g.left = static_cast<float>(face->glyph->bitmap_left);
    g.top = static_cast<float>(face->glyph->bitmap_top);
    g.width = static_cast<float>(w);
    g.height = static_cast<float>(h);
    // Glyphs without pixels, such as a space, and those too big for a page keep a null page, but
    // are still stored below and not rasterised again.
    if (w > 0 && h > 0 && w + 2 * kPadding <= kPageSize && h + 2 * kPadding <= kPageSize) {
        // Next shelf or next page when this one is full.
        if (atlas.pages.empty()) atlas.pages.emplace_back();
        Page* p = &atlas.pages.back();
        // At x 500 a glyph 20 wide would need 521 of 512 pixels, so it opens a new shelf above the
        // tallest glyph of this one.
        if (p->texture && p->x + w + kPadding > kPageSize) {
            p->shelfY += p->shelfHeight + kPadding;
            p->x = kPadding;
            p->shelfHeight = 0;
        }
        if (p->texture && p->shelfY + h + kPadding > kPageSize) {
            // Growing the vector moves the Page objects but not their textures, so glyphs stored
            // earlier keep valid page pointers.
            atlas.pages.emplace_back();
            p = &atlas.pages.back();
        }
        if (!p->texture) {
            p->texture = std::make_unique<Texture2D>(kPageSize, kPageSize);
            p->texture->SetName(name() + " " + std::to_string(size) + "px page " +
                                std::to_string(atlas.pages.size()));
            // White everywhere: only the alpha carries coverage, so linear filtering keeps the colour.
            for (int y = 0; y < kPageSize; ++y)
                for (int x = 0; x < kPageSize; ++x) p->texture->SetPixel32(x, y, {255, 255, 255, 0});
        }
        // FreeType rows run top-down; pages are addressed from the bottom.
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                // Rows are `pitch` bytes apart, which need not equal the width.
                const std::uint8_t a = bm.buffer[y * bm.pitch + x];
                p->texture->SetPixel32(p->x + x, p->shelfY + (h - 1 - y), {255, 255, 255, a});
            }
        g.uv = Rect(float(p->x) / kPageSize, float(p->shelfY) / kPageSize, float(w) / kPageSize,
                    float(h) / kPageSize);
        g.page = p->texture.get();
        p->x += w + kPadding;
        p->shelfHeight = std::max(p->shelfHeight, h);
    }
    const Glyph* stored = &atlas.glyphs.emplace(glyphIndex, g).first->second;
    atlas.table.Add(glyphIndex, stored);
    return stored;
}

int Font::atlasPageCount() const {
    int n = 0;
    for (const auto& [key, a] : m_Impl->atlases) n += static_cast<int>(a.pages.size());
    return n;
}

void RegisterFontTypes() {
    Register<Font>("Font").Base<Object>().Doc("A font face with its glyph atlases.").NoFactory();
}

// Content fonts (".ttf", ".otf", ".ttc": the first face) fall back to the built-in font for glyphs they lack.
void RegisterFontAssets() {
    RegisterAssetBuilder(ResourceType::Font,
                         [](const std::string& name,
                            const std::vector<std::uint8_t>& bytes) -> Result<std::unique_ptr<Object>> {
                             // Load takes its bytes by value, so the font gets a copy of its own
                             // to read from.
                             auto font = Font::Load(bytes, name, 0);
                             if (!font) return font.status();
                             return std::unique_ptr<Object>(std::move(*font));
                         });
}

}  // namespace platform
