/*
 * Turns UTF-8 text into placed lines, characters and glyph quads. Prepare decodes the text, reads
 * its tags and resets the break finder, and it must run before Layout, which works from those
 * members. Layout shapes runs of equal font, size and style, cuts lines by the summed advances,
 * measures them and then places them, working in pixels and storing results in the text's units.
 * Populate may run Layout many times on one Prepare to find the best size, and the preferred-size
 * calls run it without quads.
 */
#include "platform/text/text_generator.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "platform/text/font.h"
#include "platform/text/rich_text.h"

namespace platform {
namespace {

// The characters that may hang past the right edge: they never force a line cut and do not count
// in a line's width at its end.
bool IsSpace(std::uint32_t c) {
    return c == ' ' || c == '\t' || c == 0x3000;
}

// Tags can only add to the base style: a bold base stays bold outside <b>.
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
    DecodeInto(s, out);
    return out;
}

// No code point takes less than one byte, so the byte count is a large enough size to write into
// by index; the surplus is cut off at the end.
void TextGenerator::DecodeInto(const std::string& s, std::vector<std::uint32_t>& out) {
    out.resize(s.size());
    std::size_t o = 0;
    for (std::size_t i = 0; i < s.size();) {
        const auto c = static_cast<unsigned char>(s[i]);
        if (c < 0x80) {
            out[o++] = c;
            ++i;
            continue;
        }
        // The lead byte's high bits give the length, and 0 marks a byte that cannot start a
        // sequence. For E2 82 AC, n is 3 and cp goes from 2 to 130 to 8364, which is U+20AC.
        int n = (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 0;
        std::uint32_t cp = n == 2 ? c & 0x1f : n == 3 ? c & 0x0f : c & 0x07;
        bool ok = n > 0 && i + n <= s.size();
        for (int k = 1; ok && k < n; ++k) {
            const auto cc = static_cast<unsigned char>(s[i + k]);
            if ((cc >> 6) != 2) ok = false;
            cp = (cp << 6) | (cc & 0x3f);
        }
        // Only one byte is skipped, so decoding resumes at the very next one. A text ending in E2
        // 82 gives two U+FFFD, one for each byte.
        if (!ok) {
            out[o++] = 0xFFFD;
            ++i;
            continue;
        }
        out[o++] = cp;
        i += n;
    }
    out.resize(o);
}

// The reverse of DecodeInto: the low bits go out in groups of six behind a lead byte that tells
// the length, so 0x20AC becomes E2 82 AC.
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

// An empty m_Rich is how Layout knows a text is plain, so the tag parser is skipped when there is
// no '<'. m_Breaks looks at m_Cps while Layout runs, so m_Cps must not change before the next
// Prepare.
void TextGenerator::Prepare(const std::string& text, const TextGenerationSettings& s) {
    DecodeInto(text, m_Cps);
    const bool tagged = s.richText && std::find(m_Cps.begin(), m_Cps.end(), '<') != m_Cps.end();
    if (tagged) {
        m_Rich = RichText::Parse(m_Cps, Color32(s.color), true);
        std::vector<bool> hidden(m_Rich.size());
        for (std::size_t i = 0; i < m_Rich.size(); ++i) hidden[i] = m_Rich[i].hidden;
        m_Breaks.ResetWithHidden(m_Cps, std::move(hidden));
    } else {
        m_Rich.clear();
        m_Breaks.Reset(m_Cps);
    }
}

// `size` is in the text's units and replaces s.fontSize. With `emit` false everything except the
// quads is computed, which is enough for measuring. m_Fits tells Populate whether the text stayed
// inside the box.
bool TextGenerator::Layout(const TextGenerationSettings& s, int size, bool emit) {
    Font* base = s.font ? s.font : Font::Default();
    m_Quads.clear();
    m_Chars.clear();
    m_Lines.clear();
    m_Visible = 0;
    m_Fits = true;
    if (!base) return false;
    const std::vector<std::uint32_t>& cps = m_Cps;
    const std::vector<RichChar>& rich = m_Rich;
    const bool plain = rich.empty();
    const Color32 baseColor(s.color);
    const FontStyle plainStyle = StyleOf(s.fontStyle, RichChar{});
    const float scale = s.scaleFactor > 0 ? s.scaleFactor : 1.0f;  // pixels per unit
    // Size 14 at scale 1.5 is shaped at 21 pixels; the lower bound keeps tiny scales from giving
    // size 0.
    const int px = std::max(1, static_cast<int>(std::lround(size * scale)));
    const std::size_t n = cps.size();

    // Shape runs of one font, size and style.
    std::vector<CharLayout>& chars = m_Work;
    chars.resize(n);  // each is cleared in the pass that fills it
    for (std::size_t i = 0; i < n; ++i) {
        CharLayout& c = chars[i];
        // The buffer is reused and shaping adds to advance and glyphCount, so old values must go
        // first. Newlines and hidden characters stay in this state: no font, no glyphs, no width.
        c = {};
        if (cps[i] == '\n') continue;
        if (plain) {
            c.font = base->Resolve(cps[i]);
            c.size = px;
            c.style = plainStyle;
            continue;
        }
        if (rich[i].hidden) continue;
        c.font = base->Resolve(cps[i]);
        // A tag's size follows the best-fit size in proportion: <size=28> in a text of font size
        // 14 tried at 7 gives 28 * 7 / 14 = 14 units.
        c.size = rich[i].size > 0 ? std::max(1, static_cast<int>(std::lround(rich[i].size * scale * size /
                                                                             std::max(1, s.fontSize))))
                                  : px;
        c.style = StyleOf(s.fontStyle, rich[i]);
    }
    m_Glyphs.clear();
    for (std::size_t i = 0; i < n;) {
        if (!chars[i].font) {
            ++i;
            continue;
        }
        // [i, j) holds the run's characters and those without a glyph among them; without such gaps the
        // text itself is shaped, no copy.
        std::size_t j = i, count = 0, last = i;
        while (j < n &&
               (!chars[j].font || (chars[j].font == chars[i].font && chars[j].size == chars[i].size &&
                                   chars[j].style == chars[i].style))) {
            if (chars[j].font) ++count, last = j;
            ++j;
        }
        // `last` is the last character with a font, so gaps at the run's end do not force a copy.
        // With characters 0 to 2 and 4 visible and 3 hidden, count is 4 but the stretch is 5 long;
        // the run is copied and m_RunIndex leads cluster 3 back to character 4.
        const bool contiguous = count == last - i + 1;
        if (!contiguous) {
            m_Run.clear();
            m_RunIndex.clear();
            for (std::size_t k = i; k < j; ++k)
                if (chars[k].font) m_Run.push_back(cps[k]), m_RunIndex.push_back(k);
        }
        chars[i].font->Shape(contiguous ? std::span<const std::uint32_t>(cps.data() + i, count)
                                        : std::span<const std::uint32_t>(m_Run),
                             chars[i].size, m_Shaped);
        // Taken before the run's glyphs are appended, so firstGlyph is right for the joined list.
        const auto offset = static_cast<std::uint32_t>(m_Glyphs.size());
        for (std::uint32_t k = 0; k < m_Shaped.size(); ++k) {
            const Font::Shaped& g = m_Shaped[k];
            // The whole advance of a cluster goes to the character it is indexed by. Other
            // characters merged into it, as in a ligature, keep zero width and no glyphs.
            CharLayout& c = chars[contiguous ? i + g.cluster : m_RunIndex[g.cluster]];
            c.advance += g.advance;
            if (c.glyphCount == 0) c.firstGlyph = offset + k;
            ++c.glyphCount;
        }
        // One run (the usual case) hands its glyphs over without a copy.
        if (m_Glyphs.empty())
            m_Glyphs.swap(m_Shaped);
        else
            m_Glyphs.insert(m_Glyphs.end(), m_Shaped.begin(), m_Shaped.end());
        i = j;
    }
    const std::vector<Font::Shaped>& glyphs = m_Glyphs;

    // Lines: [first, end) character ranges, cut at the last break opportunity before the overflow.
    const bool wrap = s.horizontalOverflow == HorizontalWrapMode::Wrap;
    const float width = s.generationExtents.x * scale;
    std::vector<LineGeom>& geom = m_Geom;
    geom.clear();
    std::size_t start = 0;
    float x = 0;
    for (std::size_t i = 0; i < n; ++i) {
        if (cps[i] == '\n') {
            // The newline belongs to the line it ends. As the rest is always pushed after the
            // loop, a text ending in a newline gets an empty last line, and an empty text still
            // has one line.
            geom.push_back({start, i + 1});
            start = i + 1, x = 0;
            continue;
        }
        const float a = chars[i].advance;
        // x > 0 keeps a character wider than the box on its line instead of cutting an empty one.
        // With advances of 10 and width 50, "aaa bbb" overflows at index 5; the last start is 4,
        // so the line is [0, 4) and the new one begins with x = 10.
        if (wrap && x + a > width + 0.01f && x > 0 && !IsSpace(cps[i])) {
            std::size_t cut = m_Breaks.LastStartIn(start, i);
            // With no break opportunity in the line, the word is split right before the
            // overflowing character.
            if (cut == LineBreaks::npos) cut = i;
            geom.push_back({start, cut});
            start = cut;
            x = 0;
            // The characters from the cut up to i move to the new line, so their widths are
            // counted again there.
            for (std::size_t k = start; k < i; ++k) x += chars[k].advance;
        }
        x += a;
    }
    geom.push_back({start, n});

    // Line metrics and vertical placement.
    const float ascender = base->Ascender(px), lineHeight = base->LineHeight(px) * s.lineSpacing;
    float total = 0;
    for (LineGeom& g : geom) {
        // Starting from px means a smaller tag size never lowers a line, while a larger one makes
        // the whole line taller.
        int maxSize = px;
        for (std::size_t i = g.first; i < g.end; ++i) {
            if (chars[i].font) maxSize = std::max(maxSize, chars[i].size);
            g.width += chars[i].advance;
        }
        // Trailing spaces hang past the edge.
        for (std::size_t i = g.end; i > g.first && (IsSpace(cps[i - 1]) || cps[i - 1] == '\n'); --i)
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
    // The anchor's value counts along rows of three: 5 gives col 2 and row 1, the right edge at
    // middle height.
    const int col = anchor % 3, row = anchor / 3;
    // The origin is the pivot and y grows upwards. A box of 100 by 40 with pivot 0.5, 0.5 has left
    // = -50 and top = 20.
    const float left = -s.pivot.x * W, top = (1.0f - s.pivot.y) * H;
    const bool truncate = s.verticalOverflow == VerticalWrapMode::Truncate;
    std::size_t shownLines = geom.size();
    if (truncate) {
        // Only whole lines are kept, and counting stops at the first that does not fit. With H =
        // 40 and lines of 16, two are shown, as the third would reach 48.
        float h = 0;
        shownLines = 0;
        for (const auto& g : geom) {
            if (h + g.height > H + 0.01f) break;
            h += g.height;
            ++shownLines;
        }
        if (shownLines < geom.size()) m_Fits = false;
    }
    float shownHeight = 0;
    for (std::size_t l = 0; l < shownLines; ++l) shownHeight += geom[l].height;
    // Truncated text is aligned by its shown lines only. Overflowing text uses its full height, so
    // a block taller than the box sticks out evenly on both sides when centred.
    float y = top - (row == 0   ? 0.0f
                     : row == 1 ? (H - (truncate ? shownHeight : total)) * 0.5f
                                : H - (truncate ? shownHeight : total));
    y = std::round(y);

    // Multiplying by the inverse: this loop runs once per character and glyph.
    const float inv = 1.0f / scale;
    // One entry more than there are characters, for the position after the last.
    m_Chars.assign(n + 1, {});
    m_Lines.reserve(geom.size());
    if (emit) m_Quads.reserve(glyphs.size());
    // Lines cut off by truncation are still placed, so m_Lines and m_Chars cover the whole text;
    // only the quads and m_Visible leave them out.
    for (std::size_t l = 0; l < geom.size(); ++l) {
        const LineGeom& g = geom[l];
        float penX = left + (col == 0 ? 0.0f : col == 1 ? (W - g.width) * 0.5f : W - g.width);
        penX = std::round(penX);
        m_Lines.push_back(
            {static_cast<int>(g.first), static_cast<int>(std::lround(g.height / scale)), y / scale});
        const bool shown = l < shownLines;
        if (shown) m_Visible += static_cast<int>(g.end - g.first);
        // y is the line's top, so the baseline lies one ascent below it. It is rounded to whole
        // pixels before the change to units.
        const float baseline = std::round(y - g.ascent);
        for (std::size_t i = g.first; i < g.end; ++i) {
            const CharLayout& c = chars[i];
            m_Chars[i] = {{penX * inv, y * inv}, c.advance * inv};
            if (shown && emit && c.font) {
                const Color32 color = plain ? baseColor : rich[i].color;
                float gx = penX;
                for (std::uint32_t k = 0; k < c.glyphCount; ++k) {
                    const Font::Shaped& sg = glyphs[c.firstGlyph + k];
                    const Font::Glyph* glyph = c.font->GetGlyph(sg.glyph, c.size, c.style);
                    // A glyph without an atlas page gives no quad, but its advance below still
                    // moves the ones after it.
                    if (glyph && glyph->page) {
                        const float x0 = (gx + sg.xOffset + glyph->left) * inv;
                        const float y1 = (baseline + sg.yOffset + glyph->top) * inv;
                        const float x1 = x0 + glyph->width * inv, y0 = y1 - glyph->height * inv;
                        const Rect& uv = glyph->uv;
                        m_Quads.push_back({x0, y0, x1, y1, uv.x, uv.y, uv.x + uv.width, uv.y + uv.height,
                                           color, glyph->page});
                    }
                    gx += sg.advance;
                }
            }
            penX += c.advance;
        }
        y -= g.height;
    }
    // The end-of-text position.
    if (!geom.empty()) {
        const auto& lastLine = m_Lines.back();
        float endX = m_Chars.size() > 1 && n > 0 ? m_Chars[n - 1].cursorPos.x + m_Chars[n - 1].charWidth
                                                 : left / scale;
        m_Chars[n] = {{endX, lastLine.topY}, 0.0f};
    }
    if (!truncate) m_Visible = static_cast<int>(n);
    if (wrap && shownLines == geom.size()) {
        // Fits horizontally by construction, unless one unbreakable word is wider than the box.
        for (const auto& g : geom)
            if (g.width > W + 0.5f) m_Fits = false;
    } else if (!wrap) {
        if (maxWidth > W + 0.5f) m_Fits = false;
    }
    return true;
}

// Best fit is a binary search that starts from the lower bound, which is also the answer when no
// size fits. With bounds 10 and 40 it tries 25 first, then 33 if that fits or 17 if not.
bool TextGenerator::Populate(const std::string& text, const TextGenerationSettings& s) {
    Prepare(text, s);
    int size = s.fontSize;
    if (s.resizeTextForBestFit) {
        // The largest size between the bounds at which everything fits.
        int lo = std::max(1, s.resizeTextMinSize), hi = std::max(lo, s.resizeTextMaxSize), best = lo;
        TextGenerationSettings probe = s;
        // Height only clears m_Fits when truncating, so the probes truncate whatever the caller
        // asked for; the final Layout uses the caller's own mode.
        probe.verticalOverflow = VerticalWrapMode::Truncate;
        while (lo <= hi) {
            const int mid = (lo + hi) / 2;
            if (!Layout(probe, mid, false)) return false;
            if (m_Fits)
                best = mid, lo = mid + 1;
            else
                hi = mid - 1;
        }
        size = best;
    }
    m_SizeUsed = size;
    return Layout(s, size, true);
}

// Without wrapping only newlines end a line, so the widest one gives the result. It is measured at
// fontSize, leaving best fit aside, and replaces this generator's last layout.
float TextGenerator::GetPreferredWidth(const std::string& text, const TextGenerationSettings& settings) {
    TextGenerationSettings s = settings;
    s.horizontalOverflow = HorizontalWrapMode::Overflow;
    s.verticalOverflow = VerticalWrapMode::Overflow;
    Prepare(text, s);
    Layout(s, s.fontSize, false);
    return m_PreferredWidth;
}

// The horizontal mode is kept, so a wrapping text is measured with its lines cut at the extents'
// width.
float TextGenerator::GetPreferredHeight(const std::string& text, const TextGenerationSettings& settings) {
    TextGenerationSettings s = settings;
    s.verticalOverflow = VerticalWrapMode::Overflow;
    Prepare(text, s);
    Layout(s, s.fontSize, false);
    return m_PreferredHeight;
}

}  // namespace platform
