#pragma once
// UAX #14 break opportunities of a text, as libunibreak finds them for the whole text, but asked of it only
// where a line is cut. Character indices are those of the text given to Reset.
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace platform {

class LineBreaks {
public:
    static constexpr std::size_t npos = static_cast<std::size_t>(-1);

    // A new text, analysed on demand (the span must stay valid until the next Reset).
    void Reset(std::span<const std::uint32_t> text);
    // A new text whose `hidden` characters (rich-text tags) are not part of what the rules see: analysed
    // whole on the first question; a hidden character allows no break after it.
    void ResetWithHidden(std::span<const std::uint32_t> text, std::vector<bool> hidden);

    // The break after character i: LINEBREAK_MUSTBREAK, _ALLOWBREAK or _NOBREAK (the last character's is
    // MUSTBREAK, as for libunibreak).
    char After(std::size_t i);
    // The last k in (from, to] where a line may start (a break is allowed or mandatory after k - 1), or npos.
    std::size_t LastStartIn(std::size_t from, std::size_t to);

private:
    // Finds the break after i and those of a stretch before it.
    void Analyse(std::size_t i);
    void AnalyseAll();
    void AnalyseVisible();

    std::span<const std::uint32_t> m_Text;  // what libunibreak is given: the text or m_Safe
    std::vector<std::uint32_t> m_Safe;
    std::vector<char> m_After;  // kUnknown until analysed
    std::vector<char> m_Scratch;
    std::vector<bool> m_Hidden;  // empty for a text without tags
};

}  // namespace platform
