#include "platform/text/line_breaks.h"

#include <linebreak.h>

#include <algorithm>
#include <mutex>
#include <utility>

// Analysing a whole paragraph costs about a third of shaping it, yet a wrapped text needs only the break
// opportunities just before each point where a line overflows. libunibreak's analysis moves left to right
// and, after a letter or an ideograph, holds no context but that character's class; analysing from such a
// character (or from the text's start) therefore gives the answers the whole-text analysis gives from there
// on. Stretches before the asked position are analysed from the nearest such character and remembered for
// the text (best fit asks the same text at several sizes). The line-breaks test compares this with the
// whole-text analysis.

namespace platform {
namespace {

constexpr char kUnknown = -1;
// How far before the asked position a stretch starts: an ideograph line is cut within it, a Latin word
// takes a few stretches (each costs little more than its characters).
constexpr std::size_t kStretch = 4;
// Past this without a letter or an ideograph to start from, the whole text is analysed once.
constexpr std::size_t kMaxStretch = 64;

void InitOnce() {
    static std::once_flag once;
    std::call_once(once, [] { init_linebreak(); });
}

// Characters after which the analysis keeps nothing but their class (Latin letters, CJK ideographs).
bool StartsClean(std::uint32_t c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= 0x4E00 && c <= 0x9FFF);
}

bool IsRegionalIndicator(std::uint32_t c) {
    return c - 0x1F1E6u <= 0x1F1FFu - 0x1F1E6u;
}

// libunibreak aborts the process on a regional indicator (the letters of flags) and on U+FFFF, its own
// end-of-text mark.
bool Unsafe(std::uint32_t c) {
    return (c == 0xFFFF) | IsRegionalIndicator(c);
}

bool LineMayStartAfter(char b) {
    return b == LINEBREAK_ALLOWBREAK || b == LINEBREAK_MUSTBREAK;
}

}  // namespace

void LineBreaks::Reset(std::span<const std::uint32_t> text) {
    InitOnce();
    m_Text = text;
    bool unsafe = false;  // no early exit: the loop vectorises
    for (std::uint32_t c : text) unsafe |= Unsafe(c);
    if (unsafe) {
        // What the rules see instead: a flag as an ideograph with a combining mark (no break inside it,
        // breaks around it as around an ideograph), a lone indicator as an ideograph, U+FFFF as another
        // noncharacter.
        m_Safe.assign(text.begin(), text.end());
        for (std::size_t i = 0; i < m_Safe.size(); ++i) {
            if (m_Safe[i] == 0xFFFF) {
                m_Safe[i] = 0xFFFE;
            } else if (IsRegionalIndicator(m_Safe[i])) {
                m_Safe[i] = 0x4E00;
                if (i + 1 < m_Safe.size() && IsRegionalIndicator(m_Safe[i + 1])) m_Safe[++i] = 0x0301;
            }
        }
        m_Text = m_Safe;
    }
    m_After.assign(text.size(), kUnknown);
    m_Hidden.clear();
}

void LineBreaks::ResetWithHidden(std::span<const std::uint32_t> text, std::vector<bool> hidden) {
    Reset(text);
    m_Hidden = std::move(hidden);
}

char LineBreaks::After(std::size_t i) {
    if (m_After[i] == kUnknown) Analyse(i);
    return m_After[i];
}

std::size_t LineBreaks::LastStartIn(std::size_t from, std::size_t to) {
    for (std::size_t k = to; k > from; --k)
        if (LineMayStartAfter(After(k - 1))) return k;
    return npos;
}

void LineBreaks::Analyse(std::size_t i) {
    const std::size_t n = m_Text.size();
    if (!m_Hidden.empty()) return AnalyseVisible();
    if (i + 1 == n) {
        m_After[i] = LINEBREAK_MUSTBREAK;
        return;
    }
    // Start where nothing is known yet, at most a stretch back, then back to a clean start.
    std::size_t start = i > kStretch ? i - kStretch : 0;
    while (start < i && m_After[start] != kUnknown) ++start;
    const std::size_t lowest = i > kMaxStretch ? i - kMaxStretch : 0;
    while (start > 0 && !StartsClean(m_Text[start])) {
        if (start == lowest) return AnalyseAll();
        --start;
    }
    // The stretch ends with the character after i: the break after i depends on it.
    const std::size_t len = i + 2 - start;
    m_Scratch.resize(len);
    set_linebreaks_utf32(reinterpret_cast<const utf32_t*>(m_Text.data() + start), len, nullptr,
                         m_Scratch.data());
    // The stretch's own last break is its end, not the text's.
    std::copy(m_Scratch.begin(), m_Scratch.end() - 1, m_After.begin() + static_cast<std::ptrdiff_t>(start));
}

void LineBreaks::AnalyseAll() {
    set_linebreaks_utf32(reinterpret_cast<const utf32_t*>(m_Text.data()), m_Text.size(), nullptr,
                         m_After.data());
}

void LineBreaks::AnalyseVisible() {
    const std::size_t n = m_Text.size();
    std::fill(m_After.begin(), m_After.end(), LINEBREAK_NOBREAK);
    std::vector<std::uint32_t> visible;
    std::vector<std::size_t> visibleIndex;
    for (std::size_t i = 0; i < n; ++i)
        if (!m_Hidden[i]) visible.push_back(m_Text[i]), visibleIndex.push_back(i);
    if (visible.empty()) return;
    m_Scratch.resize(visible.size());
    set_linebreaks_utf32(reinterpret_cast<const utf32_t*>(visible.data()), visible.size(), nullptr,
                         m_Scratch.data());
    for (std::size_t k = 0; k < visible.size(); ++k) m_After[visibleIndex[k]] = m_Scratch[k];
}

}  // namespace platform
