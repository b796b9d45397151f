/*
 * Runs tables of short texts through the blank test and the trimming functions, with the two ends
 * trimmed separately where the caller names the characters.
 */
#include "platform/core/string_util.h"

#include <gtest/gtest.h>

namespace {

TEST(StringUtilTest, BlankAndTrimmed) {
    // The NUL row gives its length, because a view made from the literal alone would end before
    // the zero byte.
    struct Case {
        const char* name;
        std::string_view text;
        bool blank;
        std::string_view whitespaceTrimmed;
    } cases[] = {
        {"empty", "", true, ""},
        {"every white space character", " \t\n\v\f\r", true, ""},
        {"word", "abc", false, "abc"},
        {"word padded", " \t abc \r\n", false, "abc"},
        {"inner space kept", "  a b  ", false, "a b"},
        {"nul is not space", std::string_view("\0", 1), false, std::string_view("\0", 1)},
        {"high bytes are not space", " \xe4\xbd\xa0 ", false, "\xe4\xbd\xa0"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(platform::IsBlank(c.text), c.blank) << c.name;
        EXPECT_EQ(platform::TrimWhitespace(c.text), c.whitespaceTrimmed) << c.name;
    }
}

TEST(StringUtilTest, TrimsOnlyTheGivenCharactersAtOneEnd) {
    // The characters form a set, not a sequence: with space and tab given, trimming the front of "
    // \tv \t" drops both in turn and stops at v, leaving "v \t". An empty set trims nothing.
    struct Case {
        const char* name;
        std::string_view text;
        std::string_view chars;
        std::string_view leading;
        std::string_view trailing;
    } cases[] = {
        {"line end", "key\r\n", "\r\n", "key\r\n", "key"},
        {"tab and space", " \tv \t", " \t", "v \t", " \tv"},
        {"nothing to trim", "v", " ", "v", "v"},
        {"all trimmed", "   ", " ", "", ""},
        {"no characters", " v ", "", " v ", " v "},
        {"other white space stays", "\v v \f", " ", "\v v \f", "\v v \f"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(platform::TrimLeading(c.text, c.chars), c.leading) << c.name;
        EXPECT_EQ(platform::TrimTrailing(c.text, c.chars), c.trailing) << c.name;
    }
}

}  // namespace
