// Break opportunities found stretch by stretch must be those of analysing the whole text at once.
#include "platform/text/line_breaks.h"

#include <gtest/gtest.h>
#include <linebreak.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "platform/text/text_generator.h"

namespace platform {
namespace {

// The reference answer: a single libunibreak call over the whole array, which yields one break
// class per character. Both the direct comparison and the hidden-character test measure LineBreaks
// against it.
std::vector<char> WholeText(const std::vector<std::uint32_t>& text) {
    std::vector<char> out(text.size());
    // Empty text returns an empty vector without calling the library, because data() of an empty
    // vector may be null.
    if (!text.empty())
        set_linebreaks_utf32(reinterpret_cast<const utf32_t*>(text.data()), text.size(), nullptr, out.data());
    return out;
}

// Asks every break in the order a layout does (backwards from several points) and then the rest, and
// compares with the whole-text analysis; then the line starts over ranges.
void ExpectSameAsWholeText(const std::vector<std::uint32_t>& text, std::mt19937& rng,
                           const std::string& what) {
    const std::vector<char> expected = WholeText(text);
    const std::size_t n = text.size();
    LineBreaks breaks;
    breaks.Reset(text);
    std::vector<std::size_t> order;
    // Each round asks a run of 1 to 30 characters backwards, then moves down by that run plus a
    // gap of 0 to 39. With n = 100, a run of 10 asks 99 down to 90, and a gap of 25 starts the
    // next run at 64. The run is at least 1 long while at > 0, so the loop ends.
    for (std::size_t at = n; at > 0;) {
        const std::size_t back = std::min<std::size_t>(at, 1 + rng() % 30);
        for (std::size_t i = at; i > at - back; --i) order.push_back(i - 1);
        at -= std::min<std::size_t>(at, back + rng() % 40);
    }
    // Every index is added once more. This fills the gaps, and the ones already asked must give
    // the same answer a second time.
    for (std::size_t i = 0; i < n; ++i) order.push_back(i);
    // Only the last n entries are shuffled; the backwards runs in front of them must keep their
    // order.
    std::shuffle(order.begin() + static_cast<std::ptrdiff_t>(order.size() - n), order.end(), rng);
    // A failed ASSERT leaves this function only, so the caller still goes on to its next text. The
    // casts make a failure print numbers instead of raw characters.
    for (std::size_t i : order)
        ASSERT_EQ(int(breaks.After(i)), int(expected[i])) << what << ": break after character " << i;

    // A second object that has answered no After call, so LastStartIn cannot lean on results
    // already worked out above.
    LineBreaks fresh;
    fresh.Reset(text);
    // With n == 1 the modulo below would be by zero, hence the n > 1 condition.
    for (int q = 0; q < 20 && n > 1; ++q) {
        const std::size_t to = 1 + rng() % (n - 1), from = rng() % to;
        std::size_t want = LineBreaks::npos;
        // A break after character k - 1 means a line starts at k. The search runs down from to and
        // excludes from: for "ab cd" over (0, 4], k = 4 finds no break after 'c', then k = 3 finds
        // the one after the space. With no break in the range, npos stays the expected answer.
        for (std::size_t k = to; k > from && want == LineBreaks::npos; --k)
            if (expected[k - 1] == LINEBREAK_ALLOWBREAK || expected[k - 1] == LINEBREAK_MUSTBREAK) want = k;
        ASSERT_EQ(fresh.LastStartIn(from, to), want)
            << what << ": line start in (" << from << ", " << to << "]";
    }
}

TEST(LineBreaksTest, StretchesAgreeWithTheWholeTextAnalysis) {
    struct Case {
        const char* name;
        std::string text;
    };
    std::string digits;  // no letter or ideograph for a long way: the whole text is analysed
    for (int i = 0; i < 30; ++i) digits += "12,345.67 $8% (9) ";
    std::string mixed;
    for (int i = 0; i < 40; ++i)
        mixed += "登录服务器 Login server 欢迎来到游戏世界，Welcome back, player! 公告。";
    const Case cases[] = {
        {"Latin words", "The quick brown fox jumps over the lazy dog, again and again, until it tires."},
        {"Chinese with punctuation",
         "欢迎来到游戏世界，欢迎来到游戏世界。欢迎来到游戏世界！“引号”（括号）《书名》、顿号"},
        {"mixed Chinese and Latin", mixed},
        {"quotes and brackets before spaces", "say \"hi\"  (there)  [x]  {y}  「z」  \"  (  ) 」 ，  。 ！"},
        {"numbers", "1,234.56 $100 100% -5 +3 1/2 3:45 (2024) 12-34 x2 2x"},
        {"combining marks and joiners",
         "e\u0301e\u0301 a\u0301\u0302 \u0301start x\u200by\u200b z\u2060w a\u200dd"},
        {"hard breaks", "one\ntwo\r\nthree\rfour\u2028five\u0085six\fseven\n\n\n"},
        {"spaces and tabs", "  lead\ttab\t\tend   \u3000ideographic\u3000 \u00a0nbsp\u00a0 end  "},
        {"kana, hangul, emoji", "ひらがなカタカナー々ぁぃ。한국어 텍스트 😀😀👍 ゝゞ"},
        {"long digits and symbols", digits},
        {"one character", "a"},
        {"punctuation only", "，。！？、；：“”（）《》…—-–/\\|"},
    };
    // The fixed seed repeats the draws from run to run. The generator is shared by reference, so
    // adding a case above changes the random texts below.
    std::mt19937 rng(7);
    for (const Case& c : cases) ExpectSameAsWholeText(TextGenerator::Decode(c.text), rng, c.name);

    // Random texts over characters of every break class, letters and ideographs more often.
    const std::vector<std::uint32_t> pool = {
        'a',    'b',    'Z',    0x4E2D, 0x6587, ' ',    ' ',    '(',    0xFF0C, ')',     '"',    0xA0,
        0x3005, 0x30FC, '!',    '/',    ',',    '$',    '%',    '1',    0x5D0,  0x2026,  '-',    0x2010,
        '\t',   0xB4,   0x2014, 0x200B, 0x301,  0x2060, 0xAC00, 0xAC01, 0x1100, 0x1161,  0x11A8, 0xA7,
        0x2028, 0xFFFC, 0x3041, '\r',   '\n',   0x85,   0xE01,  0xE000, 0x200D, 0x1F600, 0x3002, 0x300C,
        0x300D, 0x3000, '.',    ':',    '?',    'e',    'z',    0x9FA5, 0x4E00};
    for (int t = 0; t < 3000; ++t) {
        std::vector<std::uint32_t> text(1 + rng() % 120);
        for (auto& c : text) c = pool[rng() % pool.size()];
        ExpectSameAsWholeText(text, rng, "random text " + std::to_string(t));
    }
}

TEST(LineBreaksTest, HiddenCharactersAreNotSeenAndAllowNoBreak) {
    // "<b>" hidden: "ab cd" seen, the tag's characters never break.
    const auto text = TextGenerator::Decode("ab <b>cd</b> 中文");
    std::vector<bool> hidden(text.size());
    // The indices cover "<b>" at 3 to 5 and "</b>" at 8 to 11, which leaves "ab cd 中文" visible.
    for (std::size_t i : {3u, 4u, 5u, 8u, 9u, 10u, 11u}) hidden[i] = true;
    std::vector<std::uint32_t> visible;
    for (std::size_t i = 0; i < text.size(); ++i)
        if (!hidden[i]) visible.push_back(text[i]);
    const std::vector<char> seen = WholeText(visible);
    LineBreaks breaks;
    breaks.ResetWithHidden(text, hidden);
    // i walks the full text while v advances on visible characters only, so 'c' at index 6 is
    // compared with seen[3].
    for (std::size_t i = 0, v = 0; i < text.size(); ++i) {
        if (hidden[i])
            EXPECT_EQ(breaks.After(i), LINEBREAK_NOBREAK) << "tag character " << i;
        else
            EXPECT_EQ(breaks.After(i), seen[v++]) << "character " << i;
    }
    // The start is 3, where the hidden tag begins, and not 6, where 'c' stands: the tag goes to
    // the new line with its word.
    EXPECT_EQ(breaks.LastStartIn(0, 6), 3u);  // after "ab "
}

// libunibreak aborts on these; the text still gets its breaks.
TEST(LineBreaksTest, FlagsAndNoncharactersDoNotStopTheAnalysis) {
    struct Case {
        const char* name;
        std::string text;
        std::vector<std::size_t> breakAfter;  // where a break is allowed (the last one is the end)
    };
    // Each flag is two code points, so in the second case breaks are expected after 1 and 3 but
    // not inside a pair.
    const std::string cn = "\U0001F1E8\U0001F1F3", jp = "\U0001F1EF\U0001F1F5";
    const Case cases[] = {
        {"flag between ideographs", "中" + cn + "文", {0, 2, 3}},
        {"two flags", cn + jp, {1, 3}},
        {"lone indicator", "中\U0001F1E8", {0, 1}},
        {"flag after a word", "go " + cn, {2, 4}},
        {"noncharacter", "a\uFFFFb c", {3, 4}},
    };
    for (const Case& c : cases) {
        const auto text = TextGenerator::Decode(c.text);
        LineBreaks breaks;
        breaks.Reset(text);
        std::vector<std::size_t> allowed;
        // Asked from the end backwards; inserting at the front keeps the list ascending, as the
        // expected lists are.
        for (std::size_t i = text.size(); i > 0; --i)
            if (breaks.After(i - 1) != LINEBREAK_NOBREAK) allowed.insert(allowed.begin(), i - 1);
        EXPECT_EQ(allowed, c.breakAfter) << c.name;
    }
}

}  // namespace
}  // namespace platform
