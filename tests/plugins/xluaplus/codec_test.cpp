// The codec library on its own: Value trees, JSON views, save records, and the Lua functions'
// error contract (stack and output left as they were).
#include "xluaplus/codec.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <lua.hpp>
#include <string>

namespace {

using xluaplus::Binary;
using xluaplus::CodecError;
using xluaplus::Value;

// Takes ints so that bytes above 0x7f need no cast at the call site, and builds the string byte by
// byte so that a 0x00 in the middle does not end it.
std::string Bytes(std::initializer_list<int> b) {
    std::string s;
    for (int c : b) s += static_cast<char>(c);
    return s;
}

TEST(CodecTest, ValueTreesRoundTrip) {
    struct Case {
        const char* name;
        Value value;
    };
    const Case cases[] = {
        {"nil", Value()},
        {"bool", Value(false)},
        {"int min", Value(std::numeric_limits<std::int64_t>::min())},
        {"int max", Value(std::numeric_limits<std::int64_t>::max())},
        {"unsigned within range", Value(std::uint64_t{1} << 62)},
        {"float", Value(-0.125)},
        {"infinity", Value(std::numeric_limits<double>::infinity())},
        {"string", Value("text")},
        {"string that is not UTF-8 stays a string", Value(std::string("\xff\xfe"))},
        {"binary", Value(Binary{std::string("\0\xff", 2)})},
        {"empty array", Value(Value::Array{})},
        {"empty map", Value(Value::Map{})},
        {"nil values in containers", Value(Value::Array{Value(), Value(Value::Map{{"k", Value()}})})},
        {"mixed keys", Value(Value::Map{{-7, "neg"}, {0, "zero"}, {"a", Value::Array{1, 2.5, "x"}}})},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Checks the two directions against each other, so it would miss an error that both share;
        // the tests with literal bytes cover that.
        EXPECT_EQ(xluaplus::Decode(xluaplus::Encode(c.value)), c.value);
    }
}

TEST(CodecTest, DecodeAcceptsOtherEncodersForms) {
    // float32, array16 and map16 are never written here but are valid MessagePack from a server.
    EXPECT_EQ(xluaplus::Decode(Bytes({0xca, 0x3f, 0xc0, 0x00, 0x00})), Value(1.5));
    // The two bytes after the type byte are a big-endian count: 0x00 0x02 announces two elements,
    // which are the small integers 1 and 2.
    EXPECT_EQ(xluaplus::Decode(Bytes({0xdc, 0x00, 0x02, 0x01, 0x02})), Value(Value::Array{1, 2}));
    EXPECT_EQ(xluaplus::Decode(Bytes({0xde, 0x00, 0x01, 0xa1, 'k', 0xc3})), Value(Value::Map{{"k", true}}));
    // Raw bytes must come back as Binary, not as a string, even when they happen to be readable
    // text such as "k".
    EXPECT_EQ(xluaplus::Decode(Bytes({0xc4, 0x01, 'k'})), Value(Binary{"k"}));
    // A duplicate key keeps the last value, as a Lua table assignment would.
    EXPECT_EQ(xluaplus::Decode(Bytes({0x82, 0x01, 0x0a, 0x01, 0x0b})), Value(Value::Map{{1, 11}}));
}

TEST(CodecTest, DecodeRejectsWhatLuaCannotHold) {
    struct Case {
        const char* name;
        std::string bytes;
        const char* message;
    };
    // Each input breaks one rule. 0x92 announces two elements but one follows; the first 0xc0 is
    // already a whole value, so two bytes are left over; the big unsigned is 2^63, one more than a
    // signed 64-bit integer can hold.
    const Case cases[] = {
        {"empty", "", "empty data"},
        {"truncated", Bytes({0x92, 0x01}), "truncated data"},
        {"reserved byte", Bytes({0xc1}), "malformed data"},
        {"trailing", Bytes({0xc0, 0xc0, 0xc0}), "2 trailing bytes"},
        {"bool key", Bytes({0x81, 0xc3, 0x01}), "got boolean"},
        {"map key", Bytes({0x81, 0x80, 0x01}), "got map"},
        {"ext", Bytes({0xc7, 0x00, 0x05}), "ext values are not supported"},
        {"big unsigned", Bytes({0xcf, 0x80, 0, 0, 0, 0, 0, 0, 0}), "integer 9223372036854775808 is out of"},
        {"too deep", std::string(101, '\x91') + '\x01', "nesting deeper than 100 levels"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        try {
            xluaplus::Decode(c.bytes);
            ADD_FAILURE() << "no error";
        } catch (const CodecError& e) {
            // Looks for a fragment because the full message may carry more detail; the full text
            // is printed on a mismatch.
            EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << e.what();
        }
    }
    // The limit itself is accepted: 100 arrays around an integer pass, since the innermost scalar
    // does not count as a level.
    EXPECT_NO_THROW(xluaplus::Decode(std::string(100, '\x91') + '\x01'));
}

TEST(CodecTest, EncodeLimitsAndAccessorErrors) {
    Value deep = 1;
    // Each pass wraps the previous value once more, so 101 arrays surround the integer, one above
    // the limit that Decode has too.
    for (int i = 0; i < 101; ++i) deep = Value(Value::Array{deep});
    EXPECT_THROW(xluaplus::Encode(deep), CodecError);
    // The range check sits in the constructor, so an oversized unsigned value fails before there
    // is a tree to encode.
    EXPECT_THROW((void)Value(std::numeric_limits<std::uint64_t>::max()), CodecError);
    try {
        Value("text").AsInt();
        ADD_FAILURE() << "no error";
    } catch (const CodecError& e) {
        EXPECT_STREQ(e.what(), "value is string, not an integer");
    }
    // Find on a value that is not a map answers with a null pointer, whereas AsInt on the wrong
    // kind throws.
    EXPECT_EQ(Value(1).Find("x"), nullptr);
}

TEST(CodecTest, JsonViews) {
    Value v(Value::Map{{"name", "勇者"},
                       {"hp", 99},
                       {"pos", Value::Array{1.5, -2.0}},
                       {3, true},
                       {"raw", Binary{"\x01"}},
                       {"none", Value()}});
    nlohmann::json j = xluaplus::ToJson(v);
    EXPECT_EQ(j["name"], "勇者");
    EXPECT_TRUE(j["hp"].is_number_integer());
    // -2.0 has no fraction but must stay a float in JSON, or a round trip would change its kind.
    EXPECT_TRUE(j["pos"][1].is_number_float());
    EXPECT_EQ(j["3"], true);  // integer keys become their decimal text
    EXPECT_TRUE(j["raw"].is_binary());
    EXPECT_TRUE(j["none"].is_null());

    // Integer 1 and string "1" are distinct keys in a Value but the same text in JSON, so the
    // conversion throws instead of dropping one of the entries.
    EXPECT_THROW(xluaplus::ToJson(Value(Value::Map{{1, "int"}, {"1", "text"}})), CodecError);

    Value back = xluaplus::FromJson(
        nlohmann::json::parse(R"({"a": [1, 2.0, "x", null, false], "b": {"c": 18446744073709}})"));
    EXPECT_EQ(back, Value(Value::Map{{"a", Value::Array{1, 2.0, "x", Value(), false}},
                                     {"b", Value::Map{{"c", std::int64_t{18446744073709}}}}}));
    // This number is 2^64 - 1; the JSON parser keeps it as unsigned, and the conversion to Value
    // has to refuse it.
    EXPECT_THROW(xluaplus::FromJson(nlohmann::json::parse("18446744073709551615")), CodecError);
}

TEST(CodecTest, SaveRecordsAndHash) {
    std::string bytes = xluaplus::EncodeSaveRecord("slot", Value::Map{{"gold", 5}});
    auto [key, value] = xluaplus::DecodeSaveRecord(bytes);
    EXPECT_EQ(key, "slot");
    EXPECT_EQ(value, Value(Value::Map{{"gold", 5}}));
    // Two elements are the right shape, but the first is the integer 1 where the key string
    // belongs. The next check has a string key but no array around it.
    EXPECT_THROW(xluaplus::DecodeSaveRecord(xluaplus::Encode(Value::Array{1, 2})), CodecError);
    EXPECT_THROW(xluaplus::DecodeSaveRecord(xluaplus::Encode(Value("slot"))), CodecError);

    EXPECT_EQ(xluaplus::Sha1Hex("abc"), "a9993e364706816aba3e25717850c26c9cd0d89d");
    EXPECT_EQ(xluaplus::Sha1Hex(""), "da39a3ee5e6b4b0d3255bfef95601890afd80709");
}

TEST(CodecTest, LuaFunctionsLeaveStackAndOutputAsTheyWereOnError) {
    lua_State* L = luaL_newstate();
    luaL_openlibs(L);
    lua_pushinteger(L, 42);  // sentinel

    // The returned table stays on the stack at index 2, above the sentinel, for EncodeLua to read.
    ASSERT_EQ(luaL_dostring(L, "return {a = {1, 2, {f = print}}}"), LUA_OK);
    std::string out = "prefix";
    try {
        // The last argument names the root in error paths: from "msg" the path goes through key a
        // and element 3 to field f.
        xluaplus::EncodeLua(L, -1, out, "msg");
        ADD_FAILURE() << "no error";
    } catch (const CodecError& e) {
        EXPECT_STREQ(e.what(), "cannot encode a function at msg.a[3].f");
    }
    // The elements before the function can be encoded, so this shows that a failed call leaves no
    // partial output behind the existing text.
    EXPECT_EQ(out, "prefix");
    EXPECT_EQ(lua_gettop(L), 2);
    lua_pop(L, 1);

    // The data ends inside the third nested array, while outer containers are still incomplete, so
    // whatever was pushed for them must be gone again.
    EXPECT_THROW(xluaplus::DecodeLua(L, Bytes({0x93, 0x80, 0x91, 0x92, 0x01})), CodecError);
    EXPECT_EQ(lua_gettop(L), 1);
    EXPECT_THROW(xluaplus::DecodeLuaSaveRecord(L, xluaplus::Encode(Value::Array{1, 2})), CodecError);
    EXPECT_EQ(lua_gettop(L), 1);

    // Lua and Value trees agree byte for byte.
    Value v(Value::Map{{"k", Value::Array{1, 2.0, "s"}}, {5, false}});
    // DecodeLua pushes one value, and EncodeLua reads it without popping it, hence the pop after
    // the comparison.
    xluaplus::DecodeLua(L, xluaplus::Encode(v));
    std::string again;
    xluaplus::EncodeLua(L, -1, again);
    EXPECT_EQ(again, xluaplus::Encode(v));
    lua_pop(L, 1);

    EXPECT_EQ(lua_tointeger(L, 1), 42);
    lua_close(L);
}

}  // namespace
