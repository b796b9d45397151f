#include "platform/text/text_generator.h"

#include <linebreak.h>

#include <algorithm>
#include <cmath>
#include <mutex>

#include "platform/text/font.h"
#include "platform/text/rich_text.h"

namespace platform {
namespace {

bool IsSpace(std::uint32_t c) {
    return c == ' ' || c == '\t' || c == 0x3000;
}

FontStyle StyleOf(FontStyle base, const RichChar& r) {
    const bool bold = r.bold || base == FontStyle::Bold || base == FontStyle::BoldAndItalic;
    const bool italic = r.italic || base == FontStyle::Italic || base == FontStyle::BoldAndItalic;
    return bold && italic ? FontStyle::BoldAndItalic
           : bold         ? FontStyle::Bold
           : italic       ? FontStyle::Italic
                          : FontStyle::Normal;
}

}  // namespace

std::vector<std::uint32_t> TextGenerator::Decode(const std::string& s) {
    std::vector<std::uint32_t> out;
    out.reserve(s.size());
    for (std::size_t i = 0; i < s.size();) {
        const auto c = static_cast<unsigned char>(s[i]);
        int n = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 0;
        std::uint32_t cp = n == 1 ? c : n == 2 ? c & 0x1f : n == 3 ? c & 0x0f : c & 0x07;
        bool ok = n > 0 && i + n <= s.size();
        for (int k = 1; ok && k < n; ++k) {
            const auto cc = static_cast<unsigned char>(s[i + k]);
            if ((cc >> 6) != 2) ok = false;
            cp = (cp << 6) | (cc & 0x3f);
        }
        if (!ok) {
            out.push_back(0xFFFD);
            ++i;
            continue;
        }
        out.push_back(cp);
        i += n;
    }
    return out;
}

std::string TextGenerator::Encode(const std::vector<std::uint32_t>& cps) {
    std::string s;
    for (std::uint32_t c : cps) {
        if (c < 0x80) {
            s += static_cast<char>(c);
        } else if (c < 0x800) {
            s += static_cast<char>(0xC0 | (c >> 6));
            s += static_cast<char>(0x80 | (c & 0x3F));
        } else if (c < 0x10000) {
            s += static_cast<char>(0xE0 | (c >> 12));
            s += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            s += static_cast<char>(0x80 | (c & 0x3F));
        } else {
            s += static_cast<char>(0xF0 | (c >> 18));
            s += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
            s += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            s += static_cast<char>(0x80 | (c & 0x3F));
        }
    }
    return s;
}

bool TextGenerator::Layout(const std::vector<std::uint32_t>& cps, const TextGenerationSettings& s, int size,
                           bool emit) {
    Font* base = s.font ? s.font : Font::Default();
    m_Quads.clear();
    m_Chars.clear();
    m_Lines.clear();
    m_Visible = 0;
    m_Fits = true;
    if (!base) return false;
    const float scale = s.scaleFactor > 0 ? s.scaleFactor : 1.0f;  // pixels per unit
    const int px = std::max(1, static_cast<int>(std::lround(size * scale)));
    const auto rich = RichText::Parse(cps, Color32(s.color), s.richText);
    const std::size_t n = cps.size();

    // Shape runs of one font, size and style.
    std::vector<CharLayout>& chars = m_Work;
    chars.assign(n, {});
    for (std::size_t i = 0; i < n; ++i) {
        if (rich[i].hidden || cps[i] == '\n') continue;
        chars[i].font = base->Resolve(cps[i]);
        chars[i].size =
            rich[i].size > 0
                ? std::max(
                      1, static_cast<int>(std::lround(rich[i].size * scale * size / std::max(1, s.fontSize))))
                : px;
        chars[i].style = StyleOf(s.fontStyle, rich[i]);
    }
    std::vector<std::uint32_t>& run = m_Run;
    std::vector<std::size_t>& runIndex = m_RunIndex;
    std::vector<Font::Shaped> shaped;
    std::vector<Font::Shaped> glyphs;
    for (std::size_t i = 0; i < n;) {
        if (!chars[i].font) {
            ++i;
            continue;
        }
        std::size_t j = i;
        run.clear();
        runIndex.clear();
        while (j < n &&
               (!chars[j].font || (chars[j].font == chars[i].font && chars[j].size == chars[i].size &&
                                   chars[j].style == chars[i].style))) {
            if (chars[j].font) {
                run.push_back(cps[j]);
                runIndex.push_back(j);
            }
            ++j;
        }
        chars[i].font->Shape(run, chars[i].size, shaped);
        const auto offset = static_cast<std::uint32_t>(glyphs.size());
        for (std::uint32_t k = 0; k < shaped.size(); ++k) {
            const Font::Shaped& g = shaped[k];
            CharLayout& c = chars[runIndex[g.cluster]];
            c.advance += g.advance;
            if (c.glyphCount == 0) c.firstGlyph = offset + k;
            ++c.glyphCount;
        }
        // One run (the usual case) hands its glyphs over without a copy.
        if (glyphs.empty())
            glyphs.swap(shaped);
        else
            glyphs.insert(glyphs.end(), shaped.begin(), shaped.end());
        i = j;
    }

    // Break opportunities matter only where lines wrap.
    const bool wrap = s.horizontalOverflow == HorizontalWrapMode::Wrap;
    if (wrap && !m_BreaksValid) FindBreaks(cps, rich);
    const std::vector<char>& breakAfter = m_BreakAfter;

    // Lines: [start, end) character ranges.
    const float width = s.generationExtents.x * scale;
    std::vector<std::pair<std::size_t, std::size_t>> lines;
    std::size_t start = 0;
    float x = 0;
    std::size_t lastBreak = std::string::npos;  // a line may start here
    for (std::size_t i = 0; i < n; ++i) {
        if (cps[i] == '\n') {
            lines.push_back({start, i + 1});
            start = i + 1, x = 0, lastBreak = std::string::npos;
            continue;
        }
        const float a = chars[i].advance;
        if (wrap && x + a > width + 0.01f && x > 0 && !IsSpace(cps[i])) {
            std::size_t cut = lastBreak != std::string::npos && lastBreak > start ? lastBreak : i;
            lines.push_back({start, cut});
            start = cut;
            x = 0;
            for (std::size_t k = start; k < i; ++k) x += chars[k].advance;
            lastBreak = std::string::npos;
        }
        x += a;
        if (wrap && (breakAfter[i] == LINEBREAK_ALLOWBREAK || breakAfter[i] == LINEBREAK_MUSTBREAK))
            lastBreak = i + 1;
    }
    lines.push_back({start, n});

    // Line metrics and vertical placement.
    const float ascender = base->Ascender(px), lineHeight = base->LineHeight(px) * s.lineSpacing;
    struct LineGeom {
        float width = 0, height = 0, ascent = 0;
    };
    std::vector<LineGeom> geom(lines.size());
    float total = 0;
    for (std::size_t l = 0; l < lines.size(); ++l) {
        LineGeom& g = geom[l];
        int maxSize = px;
        for (std::size_t i = lines[l].first; i < lines[l].second; ++i) {
            if (chars[i].font) maxSize = std::max(maxSize, chars[i].size);
            g.width += chars[i].advance;
        }
        // Trailing spaces hang past the edge.
        for (std::size_t i = lines[l].second;
             i > lines[l].first && (IsSpace(cps[i - 1]) || cps[i - 1] == '\n'); --i)
            g.width -= chars[i - 1].advance;
        g.height = maxSize == px ? lineHeight : base->LineHeight(maxSize) * s.lineSpacing;
        g.ascent = maxSize == px ? ascender : base->Ascender(maxSize);
        total += g.height;
    }
    float maxWidth = 0;
    for (const auto& g : geom) maxWidth = std::max(maxWidth, g.width);
    m_PreferredWidth = maxWidth / scale;
    m_PreferredHeight = total / scale;

    const float W = s.generationExtents.x * scale, H = s.generationExtents.y * scale;
    const int anchor = static_cast<int>(s.textAnchor);
    const int col = anchor % 3, row = anchor / 3;
    const float left = -s.pivot.x * W, top = (1.0f - s.pivot.y) * H;
    const bool truncate = s.verticalOverflow == VerticalWrapMode::Truncate;
    std::size_t shownLines = lines.size();
    if (truncate) {
        float h = 0;
        shownLines = 0;
        for (const auto& g : geom) {
            if (h + g.height > H + 0.01f) break;
            h += g.height;
            ++shownLines;
        }
        if (shownLines < lines.size()) m_Fits = false;
    }
    if (wrap == false && maxWidth > W + 0.01f) m_Fits = m_Fits && true;
    float shownHeight = 0;
    for (std::size_t l = 0; l < shownLines; ++l) shownHeight += geom[l].height;
    float y = top - (row == 0   ? 0.0f
                     : row == 1 ? (H - (truncate ? shownHeight : total)) * 0.5f
                                : H - (truncate ? shownHeight : total));
    y = std::round(y);

    // Multiplying by the inverse: this loop runs once per character and glyph.
    const float inv = 1.0f / scale;
    m_Chars.assign(n + 1, {});
    if (emit) m_Quads.reserve(n);
    for (std::size_t l = 0; l < lines.size(); ++l) {
        const LineGeom& g = geom[l];
        float penX = left + (col == 0 ? 0.0f : col == 1 ? (W - g.width) * 0.5f : W - g.width);
        penX = std::round(penX);
        m_Lines.push_back(
            {static_cast<int>(lines[l].first), static_cast<int>(std::lround(g.height / scale)), y / scale});
        const bool shown = l < shownLines;
        const float baseline = std::round(y - g.ascent);
        for (std::size_t i = lines[l].first; i < lines[l].second; ++i) {
            m_Chars[i] = {{penX * inv, y * inv}, chars[i].advance * inv};
            if (shown) ++m_Visible;
            if (shown && emit && chars[i].font) {
                float gx = penX;
                for (std::uint32_t k = 0; k < chars[i].glyphCount; ++k) {
                    const Font::Shaped& sg = glyphs[chars[i].firstGlyph + k];
                    const Font::Glyph* glyph =
                        chars[i].font->GetGlyph(sg.glyph, chars[i].size, chars[i].style);
                    if (glyph && glyph->page) {
                        const float x0 = (gx + sg.xOffset + glyph->left) * inv;
                        const float y1 = (baseline + sg.yOffset + glyph->top) * inv;
                        const float x1 = x0 + glyph->width * inv, y0 = y1 - glyph->height * inv;
                        const Rect& uv = glyph->uv;
                        const Color32 c = rich[i].color;
                        GlyphQuad& q = m_Quads.emplace_back();
                        q.v[0] = {{x0, y0, 0}, {uv.x, uv.y}, c};
                        q.v[1] = {{x0, y1, 0}, {uv.x, uv.y + uv.height}, c};
                        q.v[2] = {{x1, y1, 0}, {uv.x + uv.width, uv.y + uv.height}, c};
                        q.v[3] = {{x1, y0, 0}, {uv.x + uv.width, uv.y}, c};
                        q.page = glyph->page;
                    }
                    gx += sg.advance;
                }
            }
            penX += chars[i].advance;
        }
        y -= g.height;
    }
    // The end-of-text position.
    if (!lines.empty()) {
        const auto& lastLine = m_Lines.back();
        float endX = m_Chars.size() > 1 && n > 0 ? m_Chars[n - 1].cursorPos.x + m_Chars[n - 1].charWidth
                                                 : left / scale;
        m_Chars[n] = {{endX, lastLine.topY}, 0.0f};
    }
    if (!truncate) m_Visible = static_cast<int>(n);
    if (wrap && shownLines == lines.size()) {
        // Fits horizontally by construction, unless one unbreakable word is wider than the box.
        for (const auto& g : geom)
            if (g.width > W + 0.5f) m_Fits = false;
    } else if (!wrap) {
        if (maxWidth > W + 0.5f) m_Fits = false;
    }
    return true;
}

void TextGenerator::FindBreaks(const std::vector<std::uint32_t>& cps, const std::vector<RichChar>& rich) {
    static std::once_flag once;
    std::call_once(once, [] { init_linebreak(); });
    const std::size_t n = cps.size();
    m_BreakAfter.assign(n, LINEBREAK_NOBREAK);
    m_BreaksValid = true;
    if (n == 0) return;
    // Tags are not part of the text the rules see.
    if (std::none_of(rich.begin(), rich.end(), [](const RichChar& r) { return r.hidden; })) {
        set_linebreaks_utf32(reinterpret_cast<const utf32_t*>(cps.data()), n, nullptr, m_BreakAfter.data());
        return;
    }
    std::vector<std::uint32_t> visible;
    std::vector<std::size_t> visibleIndex;
    for (std::size_t i = 0; i < n; ++i)
        if (!rich[i].hidden) visible.push_back(cps[i]), visibleIndex.push_back(i);
    std::vector<char> vbreaks(visible.size());
    if (!visible.empty())
        set_linebreaks_utf32(reinterpret_cast<const utf32_t*>(visible.data()), visible.size(), nullptr,
                             vbreaks.data());
    for (std::size_t k = 0; k < visible.size(); ++k) m_BreakAfter[visibleIndex[k]] = vbreaks[k];
}

bool TextGenerator::Populate(const std::string& text, const TextGenerationSettings& s) {
    const auto cps = Decode(text);
    m_BreaksValid = false;
    int size = s.fontSize;
    if (s.resizeTextForBestFit) {
        // The largest size between the bounds at which everything fits.
        int lo = std::max(1, s.resizeTextMinSize), hi = std::max(lo, s.resizeTextMaxSize), best = lo;
        TextGenerationSettings probe = s;
        probe.verticalOverflow = VerticalWrapMode::Truncate;
        while (lo <= hi) {
            const int mid = (lo + hi) / 2;
            if (!Layout(cps, probe, mid, false)) return false;
            if (m_Fits)
                best = mid, lo = mid + 1;
            else
                hi = mid - 1;
        }
        size = best;
    }
    m_SizeUsed = size;
    return Layout(cps, s, size, true);
}

float TextGenerator::GetPreferredWidth(const std::string& text, const TextGenerationSettings& settings) {
    TextGenerationSettings s = settings;
    s.horizontalOverflow = HorizontalWrapMode::Overflow;
    s.verticalOverflow = VerticalWrapMode::Overflow;
    m_BreaksValid = false;
    Layout(Decode(text), s, s.fontSize, false);
    return m_PreferredWidth;
}

float TextGenerator::GetPreferredHeight(const std::string& text, const TextGenerationSettings& settings) {
    TextGenerationSettings s = settings;
    s.verticalOverflow = VerticalWrapMode::Overflow;
    m_BreaksValid = false;
    Layout(Decode(text), s, s.fontSize, false);
    return m_PreferredHeight;
}

}  // namespace platform
