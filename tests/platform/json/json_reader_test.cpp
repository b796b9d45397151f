/*
 * Feeds texts to JsonReader::Parse and checks what comes back. A table pairs bad texts with the
 * expected line, column, key path and reason, and a loop runs each text through both the plain and
 * the ordered document type, which must agree. The other tests pin the exact error sentence, the
 * optional error pointer, and the clean reason text for an exception the library throws after
 * parsing. The tests share nothing but the constant table, so they can run in any order.
 */
#include "platform/json/json_reader.h"

#include <gtest/gtest.h>

namespace {

using platform::JsonReader;

struct Case {
    const char* name;
    const char* text;
    std::size_t line;
    // Counted from 1, at the character where reading stopped: 1e400 under screen.width fills
    // columns 22 to 26, so 26. Text that ends early points one past its end, 11 characters giving
    // 12.
    std::size_t column;
    // Path of the value being read, with array indexes from 0: after "[1, 2" two elements are
    // done, so the place is a[2].
    const char* key;
    const char* reason;  // a part of the reason
};

// Every way the library can refuse a text comes back as an Error, never as its exception, and says where.
const Case kRefused[] = {
    {"overflow at top level", "99999009e9000000000000000", 1, 25, "", "number overflow parsing '99999009e9"},
    {"overflow under a key", "{\"screen\": {\"width\": 1e400}}", 1, 26, "screen.width", "number overflow"},
    {"overflow in an array", "{\"a\": [1, 2, -1e999]}", 1, 19, "a[2]", "number overflow"},
    {"overflow after an object in an array", "{\"o\": [{\"x\": 1}, {\"y\": 1e400}]}", 1, 28, "o[1].y",
     "number overflow"},
    {"syntax error on a later line", "{\n  \"a\": 1,\n  \"b\": tru\n}", 3, 11, "b", "invalid literal"},
    {"truncated", "{\"a\": [1, 2", 1, 12, "a[2]", "unexpected end of input"},
    {"empty", "", 1, 1, "", "unexpected end of input"},
    {"bad escape", "{\"k\": \"\\x\"}", 1, 9, "k", "forbidden character after backslash"},
    {"bad UTF-8", "{\"k\": \"\xff\"}", 1, 8, "k", "invalid string"},
    {"trailing text", "{} x", 1, 4, "", "expected end of input"},
};

TEST(JsonReader, RefusesEveryBadTextWithItsPlace) {
    for (const Case& c : kRefused) {
        SCOPED_TRACE(c.name);
        JsonReader::Error error;
        EXPECT_FALSE(JsonReader::Parse<nlohmann::json>(c.text, &error));
        EXPECT_EQ(error.line, c.line);
        EXPECT_EQ(error.column, c.column);
        EXPECT_EQ(error.key, c.key);
        EXPECT_NE(error.reason.find(c.reason), std::string::npos) << error.reason;
        EXPECT_EQ(error.reason.find("json.exception"), std::string::npos) << error.reason;
        // The ordered document type used by scene files reads the same way.
        JsonReader::Error ordered;
        EXPECT_FALSE(JsonReader::Parse<nlohmann::ordered_json>(c.text, &ordered));
        // ToString carries the position, key and reason, so one comparison covers them all.
        EXPECT_EQ(ordered.ToString(), error.ToString());
    }
}

TEST(JsonReader, ErrorTextNamesPositionKeyAndReason) {
    JsonReader::Error error;
    ASSERT_FALSE(JsonReader::Parse<nlohmann::json>("{\"screen\": {\"width\": 1e400}}", &error));
    EXPECT_EQ(error.ToString(), "line 1, column 26, key screen.width: number overflow parsing '1e400'");
    // A caller that wants no details may pass null, even when parsing fails.
    EXPECT_FALSE(JsonReader::Parse<nlohmann::json>("[", nullptr));
}

TEST(JsonReader, ReadsGoodTextAndStripsLibraryPrefixes) {
    auto doc = JsonReader::Parse<nlohmann::json>("{\"a\": [1, 2.5, \"x\"], \"b\": 1e300}", nullptr);
    ASSERT_TRUE(doc);
    EXPECT_EQ((*doc)["a"][2], "x");
    try {
        (void)(*doc)["a"].get<std::string>();
        // Without this, a get that did not throw would pass unnoticed.
        FAIL() << "no type error";
    } catch (const nlohmann::json::exception& e) {
        EXPECT_EQ(JsonReader::Reason(e), "type must be string, but is array");
    }
}

}  // namespace
