// The plug-in loaded with dlopen into a real Lua state, with fake host handlers and "LogPrint".
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <openssl/sha.h>

#include <cstdio>
#include <cstdlib>
#include <lua.hpp>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

#include "xluaplus/codec.h"
#include "xluaplus/xluaplus.h"

namespace {

// The entry points as found by name in the shared library. The handle is not closed anywhere here,
// so the pointers stay valid until the process ends.
struct Plugin {
    void* handle = nullptr;
    luaplus_open_fn open = nullptr;
    luaplus_sethandle_sender_fn setSender = nullptr;
    luaplus_sethandle_saver_fn setSaver = nullptr;
    luaplus_loaddata_fn loadData = nullptr;
    luaplus_recvnetdata_fn recvNetData = nullptr;
    luaplus_close_fn close = nullptr;
};

const Plugin& GetPlugin() {
    // The static makes the first caller load the library and later callers share it. If the lambda
    // throws, the static stays uninitialised and the next call tries again.
    static Plugin p = [] {
        Plugin r;
        // RTLD_NOW resolves the library's undefined symbols at once, so a missing dependency fails
        // here and not in the middle of a test. RTLD_LOCAL keeps its symbols out of the lookups of
        // other libraries.
        r.handle = dlopen(XLUAPLUS_PLUGIN_PATH, RTLD_NOW | RTLD_LOCAL);
        if (r.handle == nullptr) throw std::runtime_error(dlerror());
        auto sym = [&](const char* name) {
            void* f = dlsym(r.handle, name);
            // Stops with the name of the missing export, where a null pointer kept in the struct
            // would crash at its first call without saying which one it was.
            if (f == nullptr) throw std::runtime_error(std::string("missing entry point ") + name);
            return f;
        };
        r.open = reinterpret_cast<luaplus_open_fn>(sym("luaplus_open"));
        r.setSender = reinterpret_cast<luaplus_sethandle_sender_fn>(sym("luaplus_sethandle_sender"));
        r.setSaver = reinterpret_cast<luaplus_sethandle_saver_fn>(sym("luaplus_sethandle_saver"));
        r.loadData = reinterpret_cast<luaplus_loaddata_fn>(sym("luaplus_loaddata"));
        r.recvNetData = reinterpret_cast<luaplus_recvnetdata_fn>(sym("luaplus_recvnetdata"));
        r.close = reinterpret_cast<luaplus_close_fn>(sym("luaplus_close"));
        return r;
    }();
    return p;
}

// One call of the save handler, copied into strings so that it can be inspected after the handler
// has returned.
struct SaveCall {
    std::string key;
    std::string bytes;
    std::string hash;
};
struct LogLine {
    int level;
    std::string text;
};

// The handlers are plain function pointers without a context argument, so what they record has to
// live in globals. SetUp clears them, since they outlast a single test.
std::vector<std::string> s_Sent;
std::vector<SaveCall> s_Saves;
std::vector<LogLine> s_Logs;
// While this is not null, FakeSender throws with this text. It holds a borrowed pointer, so assign
// a string literal or something that lives as long.
const char* s_SenderThrows = nullptr;

void FakeSender(const uint8_t* data, uint32_t len) {
    // Throws before recording, so a failed send leaves s_Sent unchanged.
    if (s_SenderThrows) throw std::runtime_error(s_SenderThrows);
    s_Sent.emplace_back(reinterpret_cast<const char*>(data), len);
}

void FakeSaver(const char* key, const uint8_t* data, uint32_t len, const char* hash) {
    // The key and the hash arrive as NUL-terminated text, while the record comes with a length
    // because it may contain zero bytes.
    s_Saves.push_back({key, std::string(reinterpret_cast<const char*>(data), len), hash});
}

// LogPrint(level, ...) as the host has it: the arguments joined by tabs.
int FakeLogPrint(lua_State* L) {
    LogLine line{static_cast<int>(lua_tointeger(L, 1)), {}};
    for (int i = 2; i <= lua_gettop(L); ++i) {
        if (i > 2) line.text += '\t';
        // luaL_tolstring pushes the text it returns. It is appended before the pop, as the pointer
        // may not outlive its stack slot, and without the pop lua_gettop would grow on each pass
        // and the loop would not end.
        line.text += luaL_tolstring(L, i, nullptr);
        lua_pop(L, 1);
    }
    s_Logs.push_back(line);
    return 0;
}

// Helpers for the test scripts. deep_equal is stricter than ==: it tells 1 from 1.0 and 0.0 from
// -0.0, treats NaN as equal to NaN, and walks both tables so that keys extra on either side are
// found. It keeps no record of visited tables, so its inputs must be free of cycles. nested(n)
// builds n tables counting the root, so nested(1) is one empty table. The counters show that a
// handler ran even when it was given nil.
const char* kPrelude = R"lua(
function deep_equal(a, b, path)
  path = path or "v"
  if type(a) ~= type(b) then return false, path .. ": " .. type(a) .. " vs " .. type(b) end
  if type(a) == "number" then
    if math.type(a) ~= math.type(b) then return false, path .. ": " .. math.type(a) .. " vs " .. math.type(b) end
    if a ~= a then return b ~= b, path .. ": NaN vs " .. tostring(b) end
    if a ~= b then return false, path .. ": " .. tostring(a) .. " vs " .. tostring(b) end
    if math.type(a) == "float" and a == 0 and 1 / a ~= 1 / b then return false, path .. ": sign of zero" end
    return true
  end
  if type(a) ~= "table" then return a == b, path .. ": " .. tostring(a) .. " vs " .. tostring(b) end
  for k, v in pairs(a) do
    local ok, why = deep_equal(v, b[k], path .. "[" .. tostring(k) .. "]")
    if not ok then return false, why end
  end
  for k in pairs(b) do
    if a[k] == nil then return false, path .. ": extra key " .. tostring(k) end
  end
  return true
end
function nested(depth)
  local root = {}
  local t = root
  for i = 2, depth do t.x = {}; t = t.x end
  return root
end
received_count = 0
function OnNetMessage(v) received = v; received_count = received_count + 1 end
loaded_count = 0
function OnLoadData(k, v) loaded_key = k; loaded_value = v; loaded_count = loaded_count + 1 end
)lua";

std::string Hex(const std::string& bytes) {
    std::string out;
    char buf[4];
    // The unsigned type matters: a negative char would be widened to an int and print as ffffffxx
    // instead of two digits. The buffer holds two digits and the terminator.
    for (unsigned char c : bytes) {
        std::snprintf(buf, sizeof buf, "%02x", c);
        out += buf;
    }
    return out;
}

std::string Unhex(const std::string& hex) {
    std::string out;
    // Reads two digits per byte, so "c1" gives one byte 0xc1. Separators are not skipped, and a
    // single digit left at the end is ignored.
    for (std::size_t i = 0; i + 1 < hex.size(); i += 2)
        out += static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16));
    return out;
}

// Gives each test a fresh Lua state with the plug-in opened in it and recording handlers
// installed, while the loaded library is shared between tests.
class PluginTest : public ::testing::Test {
protected:
    void SetUp() override {
        s_Sent.clear();
        s_Saves.clear();
        s_Logs.clear();
        s_SenderThrows = nullptr;
        L = luaL_newstate();
        luaL_openlibs(L);
        lua_pushcfunction(L, FakeLogPrint);
        lua_setglobal(L, "LogPrint");
        P.open(L);
        P.setSender(L, FakeSender);
        P.setSaver(L, FakeSaver);
        // Besides defining the helpers, Run checks that the stack is empty, so it also shows that
        // open and the two setters left nothing behind.
        Run(kPrelude);
    }
    void TearDown() override {
        // The state goes first and the plug-in's own close follows; the memory test ends in the
        // same order.
        lua_close(L);
        P.close();
    }

    // Runs a chunk and requires an empty stack afterwards, so the code must not return values at
    // its top level. A script error is recorded as a failure, but the calling test carries on.
    void Run(const std::string& code) {
        if (luaL_dostring(L, code.c_str()) != LUA_OK) {
            // Copied before the pop, because Lua may free the message once it is off the stack.
            std::string error = lua_tostring(L, -1);
            lua_pop(L, 1);
            ADD_FAILURE() << error << "\nin: " << code;
        }
        ASSERT_EQ(lua_gettop(L), 0);
    }
    // A global that is missing or not a number reads as 0, so a check for 0 cannot tell it from a
    // real zero.
    lua_Integer GlobalInt(const char* name) {
        lua_getglobal(L, name);
        lua_Integer v = lua_tointeger(L, -1);
        lua_pop(L, 1);
        return v;
    }
    std::string GlobalString(const char* name) {
        lua_getglobal(L, name);
        std::size_t n = 0;
        const char* s = lua_tolstring(L, -1, &n);
        // The explicit length keeps embedded zero bytes. A value that is neither a string nor a
        // number gives "<nil>", which is what a failed comparison then prints.
        std::string v = s ? std::string(s, n) : "<nil>";
        lua_pop(L, 1);
        return v;
    }
    // Delivers one message as the host would. The stack check runs for good and bad input alike,
    // so a test that uses this helper also tests that the call is balanced.
    void Recv(const std::string& bytes) {
        P.recvNetData(L, reinterpret_cast<const uint8_t*>(bytes.data()), static_cast<uint32_t>(bytes.size()));
        EXPECT_EQ(lua_gettop(L), 0);
    }
    void Load(const std::string& bytes) {
        P.loadData(L, reinterpret_cast<const uint8_t*>(bytes.data()), static_cast<uint32_t>(bytes.size()));
        EXPECT_EQ(lua_gettop(L), 0);
    }
    // Joined into one text for failure messages, where an unexpected log line often explains why a
    // handler was not called.
    std::string AllLogs() const {
        std::string out;
        for (const auto& l : s_Logs) out += std::to_string(l.level) + ": " + l.text + "\n";
        return out;
    }

    // Binding the reference calls GetPlugin, so a library that cannot be loaded shows up when the
    // fixture is constructed, before SetUp.
    const Plugin& P = GetPlugin();
    lua_State* L = nullptr;
};

// Every value kind, sent by a script and received back by one.
TEST_F(PluginTest, ValuesRoundTripThroughSendAndReceive) {
    struct Case {
        const char* name;
        const char* expr;
    };
    // Each expression is pasted after "value = ", so it must be a single Lua expression. The
    // integers sit around the borders between encoded sizes: 127 and 128, -32 and -33, and
    // 4294967296 and -2147483649, which no longer fit in 32 bits.
    const Case cases[] = {
        {"nil", "nil"},
        {"true", "true"},
        {"false", "false"},
        {"zero", "0"},
        {"fixint", "127"},
        {"uint8", "128"},
        {"uint16", "65535"},
        {"uint32", "4294967296"},
        {"negative fixint", "-32"},
        {"int8", "-33"},
        {"int32", "-2147483649"},
        {"maxinteger", "math.maxinteger"},
        {"mininteger", "math.mininteger"},
        {"float", "1.5"},
        {"integral float stays float", "2.0"},
        {"negative zero", "-0.0"},
        {"huge float", "1e308"},
        {"tiny float", "5e-324"},
        {"infinity", "math.huge"},
        {"minus infinity", "-math.huge"},
        {"nan", "0/0"},
        {"empty string", "''"},
        {"text", "'hello'"},
        {"utf8 text", "'中文テキスト'"},
        {"binary", "'\\0\\255\\254 bytes'"},
        {"long string", "string.rep('x', 70000)"},
        {"empty table", "{}"},
        {"array", "{1, 2, 3}"},
        {"array of mixed kinds", "{1, 'two', 3.0, true, {}}"},
        {"sparse integer keys", "{[1] = 'a', [3] = 'c'}"},
        {"zero and negative keys", "{[0] = 'z', [-5] = 'n', [1] = 'one'}"},
        {"huge integer keys", "{[math.maxinteger] = 1, [math.mininteger] = 2}"},
        {"string keys", "{a = 1, b = 'x', ['with space'] = true}"},
        {"binary key", "{['\\255'] = 1}"},
        {"mixed keys", "{10, 20, n = 2}"},
        {"numeric string key is not an integer key", "{['1'] = 'text one', [1] = 'int one'}"},
        {"nested",
         "{player = {name = '勇者', hp = 99.5, items = {{id = 1, n = 3}, {id = 2, n = 0}}}, flags = {true, "
         "false}}"},
        {"array of arrays", "{{1, 2}, {3, {4, {5}}}}"},
        {"deepest accepted nesting", "nested(100)"},
        {"large map", "(function() local t = {} for i = 1, 2000 do t['k' .. i] = i end return t end)()"},
        {"large array", "(function() local t = {} for i = 1, 5000 do t[i] = i * 0.5 end return t end)()"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        s_Sent.clear();
        // The value stays in a global for the later comparison. received is cleared so that a
        // message that never arrives cannot pass with the result of the previous case.
        Run(std::string("value = ") + c.expr + "; xluaplus.send(value); received_count = 0; received = nil");
        ASSERT_EQ(s_Sent.size(), 1u);
        Recv(s_Sent[0]);
        // Needed for the nil case, where received would equal value even if the handler had not
        // been called.
        EXPECT_EQ(GlobalInt("received_count"), 1) << AllLogs();
        Run("local ok, why = deep_equal(value, received); assert(ok, why)");
    }
    EXPECT_TRUE(s_Logs.empty()) << AllLogs();
}

// The bytes on the wire, pinned: this is the protocol a game server implements.
TEST_F(PluginTest, WireFormat) {
    struct Case {
        const char* name;
        const char* expr;
        const char* hex;
    };
    // The integer row reads 93 for three elements, then cc80 for 128, d0df for -33 and ce00010000
    // for 65536. In the sorted map -1 and 2 come first, then "B" before "a", because byte 0x42 is
    // less than 0x61.
    const Case cases[] = {
        {"nil", "nil", "c0"},
        {"booleans", "{true, false}", "92c3c2"},
        {"small integers", "{0, 127, -1, -32}", "94007fffe0"},
        {"wider integers", "{128, -33, 65536}", "93cc80d0dfce00010000"},
        {"float is always float64", "1.5", "cb3ff8000000000000"},
        {"integral float", "2.0", "cb4000000000000000"},
        {"text is str", "'ab'", "a26162"},
        {"non-UTF-8 bytes are bin", "'\\255'", "c401ff"},
        {"sequence is an array", "{'a', 'b'}", "92a161a162"},
        {"empty table is a map", "{}", "80"},
        {"holes make a map", "{[1] = 1, [3] = 3}", "82010103 03"},
        {"map keys: integers ascending, then strings bytewise", "{b = 1, a = 2, [2] = 3, [-1] = 4, B = 5}",
         "85ff0402 03a14205a16102a16201"},
        {"nil inside an array is a hole, so a map", "{1, nil, 3}", "8201010303"},
        {"the README example", "{cmd = 'move', to = {3, 4}}", "82 a3636d64 a46d6f7665 a2746f 920304"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        s_Sent.clear();
        Run(std::string("xluaplus.send(") + c.expr + ")");
        ASSERT_EQ(s_Sent.size(), 1u);
        std::string want = c.hex;
        // The expected strings may contain spaces to set fields apart, while Hex produces none.
        std::erase(want, ' ');
        EXPECT_EQ(Hex(s_Sent[0]), want);
    }
}

TEST_F(PluginTest, EncodingIsCanonicalWhateverTheInsertionOrder) {
    // Both tables end with the same content, but b is filled in the opposite order and has grown
    // by 100 keys that are then removed, so pairs may visit the two in different orders. The
    // encoder therefore cannot rely on the order of traversal.
    Run(R"lua(
      local a = {}
      a.zeta = 1; a.alpha = {x = 1, y = 2}; a[7] = 'seven'; a[-3] = true
      local b = {}
      b[-3] = true; b[7] = 'seven'; b.alpha = {y = 2, x = 1}; b.zeta = 1
      for i = 1, 100 do b['tmp' .. i] = i end
      for i = 1, 100 do b['tmp' .. i] = nil end
      xluaplus.send(a); xluaplus.send(b)
      xluaplus.save('k', a); xluaplus.save('k', b)
    )lua");
    ASSERT_EQ(s_Sent.size(), 2u);
    EXPECT_EQ(s_Sent[0], s_Sent[1]);
    ASSERT_EQ(s_Saves.size(), 2u);
    EXPECT_EQ(s_Saves[0].bytes, s_Saves[1].bytes);
    // The hash follows from the record bytes, so saving unchanged data again gives the host the
    // same hash.
    EXPECT_EQ(s_Saves[0].hash, s_Saves[1].hash);
}

TEST_F(PluginTest, SaveHandsKeyRecordAndHashToTheHostAndLoadsBack) {
    Run("saved = {gold = 120, name = '存档', bag = {'sword', 'shield'}, ratio = 0.25}; "
        "xluaplus.save('slot1', saved)");
    ASSERT_EQ(s_Saves.size(), 1u);
    // A copy, not a reference: the later saves append to s_Saves, which may move its elements.
    const SaveCall save = s_Saves[0];
    EXPECT_EQ(save.key, "slot1");

    unsigned char md[SHA_DIGEST_LENGTH];
    // Recomputes the digest with OpenSSL over the bytes the host received, so the hash covers the
    // whole record, key included, and not just the value.
    SHA1(reinterpret_cast<const unsigned char*>(save.bytes.data()), save.bytes.size(), md);
    EXPECT_EQ(save.hash, Hex(std::string(reinterpret_cast<const char*>(md), sizeof md)));
    EXPECT_EQ(save.hash.size(), 40u);

    // The record is the array [key, value], readable without Lua.
    auto [key, value] = xluaplus::DecodeSaveRecord(save.bytes);
    EXPECT_EQ(key, "slot1");
    EXPECT_EQ(value.Find("gold")->AsInt(), 120);
    // Index 1 counts from zero on the C++ side, so this is the second element of the Lua list.
    EXPECT_EQ(value.Find("bag")->AsArray().at(1).AsString(), "shield");

    Load(save.bytes);
    EXPECT_EQ(GlobalInt("loaded_count"), 1) << AllLogs();
    EXPECT_EQ(GlobalString("loaded_key"), "slot1");
    Run("local ok, why = deep_equal(saved, loaded_value); assert(ok, why)");

    // Different data, different hash; the same data, the same hash.
    Run("xluaplus.save('slot1', {gold = 121}); xluaplus.save('slot1', {gold = 121}); xluaplus.save('slot2', "
        "nil)");
    // One save from the start of the test and three from the last chunk, so index 3 is the record
    // for slot2.
    ASSERT_EQ(s_Saves.size(), 4u);
    EXPECT_NE(s_Saves[1].hash, save.hash);
    EXPECT_EQ(s_Saves[1].hash, s_Saves[2].hash);
    Load(s_Saves[3].bytes);
    // The counter proves that OnLoadData ran for the nil value; the later check on loaded_value
    // shows that nil replaced the table from the first load.
    EXPECT_EQ(GlobalInt("loaded_count"), 2);
    EXPECT_EQ(GlobalString("loaded_key"), "slot2");
    Run("assert(loaded_value == nil)");
}

TEST_F(PluginTest, UnsupportedValuesRaiseClearLuaErrors) {
    struct Case {
        const char* name;
        const char* code;
        const char* message;
    };
    // Messages name the path from the root "value": plain names use a dot, other keys use
    // brackets. Leaving out the value is an error although an explicit nil may be sent or saved.
    // The last case fails at depth 100 because the record's own array adds a level, making 101.
    const Case cases[] = {
        {"function", "xluaplus.send(print)", "xluaplus.send: cannot encode a function at value"},
        {"nested function", "xluaplus.send({a = {b = {1, print}}})",
         "cannot encode a function at value.a.b[2]"},
        {"function under odd key", "xluaplus.send({['odd key'] = {[5] = print}})",
         "cannot encode a function at value[\"odd key\"][5]"},
        {"thread", "xluaplus.send({co = coroutine.create(print)})", "cannot encode a thread at value.co"},
        {"userdata", "xluaplus.send(io.stdout)", "cannot encode a userdata at value"},
        {"boolean key", "xluaplus.send({[true] = 1})", "cannot use a boolean key at value"},
        {"float key", "xluaplus.send({x = {[1.5] = 1}})", "cannot use the float key 1.5 at value.x"},
        {"table key", "xluaplus.send({[{}] = 1})", "cannot use a table key at value"},
        {"cycle", "local t = {list = {}}; t.list[1] = t; xluaplus.send(t)",
         "cannot encode a table that contains itself at value.list[1]"},
        {"too deep", "xluaplus.send(nested(101))", "nesting deeper than 100 levels"},
        {"no argument", "xluaplus.send()", "bad argument #1 to 'send'"},
        {"save: key not a string", "xluaplus.save(1, {})", "xluaplus.save: key must be a string, got number"},
        {"save: empty key", "xluaplus.save('', 1)", "xluaplus.save: key must not be empty"},
        {"save: key with NUL", "xluaplus.save('a\\0b', 1)", "xluaplus.save: key must not contain NUL"},
        {"save: no value", "xluaplus.save('k')", "bad argument #2 to 'save'"},
        {"save: function value", "xluaplus.save('k', {f = print})",
         "xluaplus.save: cannot encode a function at value.f"},
        {"save: depth counts the record", "xluaplus.save('k', nested(100))",
         "nesting deeper than 100 levels"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Wrapping the code in a function lets a case contain several statements, and pcall turns
        // the raised error into two globals that the next checks read.
        Run(std::string("ok, err = pcall(function() ") + c.code + " end)");
        Run("assert(not ok, 'no error')");
        std::string err = GlobalString("err");
        EXPECT_NE(err.find(c.message), std::string::npos) << err;
    }
    // Checked after the loop, so it covers each case: a rejected value must not reach the host's
    // handlers, not even in part.
    EXPECT_TRUE(s_Sent.empty());
    EXPECT_TRUE(s_Saves.empty());
}

TEST_F(PluginTest, GarbageMessagesAreReportedAndDropped) {
    struct Case {
        const char* name;
        std::string bytes;
        const char* message;
    };
    // The huge headers announce up to 4294967295 elements or bytes with almost nothing behind
    // them. They must be reported as truncated, so a length taken from the input cannot be relied
    // on before the data is there.
    const Case cases[] = {
        {"never-used byte", Unhex("c1"), "malformed data"},
        {"truncated string", Unhex("a56162"), "truncated data"},
        {"truncated map", Unhex("82a161"), "truncated data"},
        {"huge array header", Unhex("ddffffffff"), "truncated data"},
        {"huge map header", Unhex("dfffffffff01"), "truncated data"},
        {"huge string header", Unhex("dbffffffff61"), "truncated data"},
        {"deep nesting", std::string(5000, '\x91') + '\xc0', "nesting deeper than 100 levels"},
        {"trailing bytes", Unhex("0102"), "1 trailing bytes after the value"},
        {"ext", Unhex("d40100"), "ext values are not supported"},
        {"array as key", Unhex("819001"), "map key must be a string or an integer, got array"},
        {"float key", Unhex("81cb3ff800000000000001"), "map key must be a string or an integer, got float"},
        {"nil key", Unhex("81c001"), "map key must be a string or an integer, got nil"},
        {"unsigned beyond int64", Unhex("cfffffffffffffffff"), "out of the signed 64-bit range"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        s_Logs.clear();
        Run("received_count = 0");
        Recv(c.bytes);
        EXPECT_EQ(GlobalInt("received_count"), 0);
        // Exactly one report per bad message. This is an ASSERT because the next lines index the
        // first entry.
        ASSERT_EQ(s_Logs.size(), 1u);
        // Level 0 is used for errors; the empty message and a missing handler are reported with
        // level 2.
        EXPECT_EQ(s_Logs[0].level, 0);
        EXPECT_NE(s_Logs[0].text.find("[xluaplus]luaplus_recvnetdata: cannot decode the message"),
                  std::string::npos);
        EXPECT_NE(s_Logs[0].text.find(c.message), std::string::npos) << s_Logs[0].text;
    }

    // An empty message (a null pointer is one, whatever the length) is a warning, which carries no
    // backtrace in the host's log.
    for (const bool null : {false, true}) {
        SCOPED_TRACE(null ? "null pointer" : "zero bytes");
        s_Logs.clear();
        // Called directly, since Recv takes a std::string, whose data pointer is not null even
        // when it has no bytes. The length of 16 must not lead to a read.
        if (null)
            P.recvNetData(L, nullptr, 16);
        else
            Recv("");
        ASSERT_EQ(s_Logs.size(), 1u);
        EXPECT_EQ(s_Logs[0].level, 2);
        EXPECT_EQ(s_Logs[0].text, "[xluaplus]luaplus_recvnetdata: an empty message is dropped");
    }
}

TEST_F(PluginTest, RandomBytesNeverCrashOrUnbalanceTheStack) {
    // The fixed seed gives the same sequence on each run, so a failure can be repeated.
    std::mt19937 rng(12345);
    const std::string valid = Unhex("83a161cb3ff8000000000000a16292c3c0a163dc0003010203");
    for (int i = 0; i < 3000; ++i) {
        std::string bytes;
        if (i % 2 == 0) {
            // Lengths run from 0 to 47, so empty messages are part of the mix.
            bytes.resize(rng() % 48);
            for (char& b : bytes) b = static_cast<char>(rng());
        } else {
            // Mutations of a valid message reach deeper into the decoder.
            bytes = valid;
            for (int k = 0; k < 3; ++k) bytes[rng() % bytes.size()] = static_cast<char>(rng());
            // Cuts the message to a random length from nothing to its full size, so truncation is
            // combined with the overwritten bytes.
            bytes.resize(rng() % (bytes.size() + 1));
        }
        // The same bytes go through both entry points, and each helper checks the stack, so a
        // leaked value is caught in the round that causes it.
        Recv(bytes);
        Load(bytes);
    }
    // A full collection walks the live objects, which gives damage done earlier a chance to show,
    // and Run confirms that the state still executes code.
    Run("collectgarbage()");
}

TEST_F(PluginTest, SaveRecordsAreCheckedOnLoad) {
    struct Case {
        const char* name;
        std::string bytes;
        const char* message;
    };
    // The first three decode as MessagePack but are not records: one is no array, one has three
    // elements, and one has the integer 1 as its key. The last fails already in the decoder.
    const Case cases[] = {
        {"a plain value", Unhex("01"), "not a save record"},
        {"three elements", Unhex("93a16b0102"), "not a save record"},
        {"integer key", Unhex("920102"), "the key is not a string"},
        {"garbage", Unhex("c1"), "malformed data"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        s_Logs.clear();
        Load(c.bytes);
        // Nothing resets this counter between cases, so it has to stay at the 0 set by the prelude
        // for the whole loop.
        EXPECT_EQ(GlobalInt("loaded_count"), 0);
        ASSERT_EQ(s_Logs.size(), 1u);
        EXPECT_NE(s_Logs[0].text.find("[xluaplus]luaplus_loaddata: cannot decode the save"),
                  std::string::npos);
        EXPECT_NE(s_Logs[0].text.find(c.message), std::string::npos) << s_Logs[0].text;
    }
}

TEST_F(PluginTest, ScriptErrorsAreLoggedWithTracebackAndNeverEscape) {
    Run("function OnNetMessage(v) local t = nil; return t.field end");
    // That the call returns at all is part of the test: a Lua error outside a protected call would
    // reach the panic function and abort the process.
    Recv(Unhex("01"));
    ASSERT_EQ(s_Logs.size(), 1u);
    EXPECT_EQ(s_Logs[0].level, 0);
    EXPECT_NE(s_Logs[0].text.find("[xluaplus]OnNetMessage error: "), std::string::npos);
    EXPECT_NE(s_Logs[0].text.find("attempt to index"), std::string::npos);
    EXPECT_NE(s_Logs[0].text.find("stack traceback"), std::string::npos);

    s_Logs.clear();
    // The error value is a table and not a string, so the report has to cope with a value that has
    // no text of its own.
    Run("function OnLoadData(k, v) error({}) end");
    Load(Unhex("92a16b01"));
    ASSERT_EQ(s_Logs.size(), 1u);
    EXPECT_NE(s_Logs[0].text.find("[xluaplus]OnLoadData error: "), std::string::npos) << s_Logs[0].text;

    s_Logs.clear();
    // A script without a handler is not an error in the message, so it is logged as a warning.
    Run("OnNetMessage = nil");
    Recv(Unhex("01"));
    ASSERT_EQ(s_Logs.size(), 1u);
    EXPECT_EQ(s_Logs[0].level, 2);
    EXPECT_NE(s_Logs[0].text.find("OnNetMessage is not defined"), std::string::npos);

    // Without the host's LogPrint the report goes to stderr; nothing else changes.
    s_Logs.clear();
    // The handler notes each value before it raises an error for 1, so the final list shows which
    // messages reached it, whatever happened afterwards.
    Run("LogPrint = nil; handled = {} "
        "OnNetMessage = function(v) handled[#handled + 1] = v; if v == 1 then error('quiet') end end");
    ::testing::internal::CaptureStderr();
    // Three messages in a row: 1 is handled and then fails, the second cannot be decoded, and 2
    // must still arrive. That is why the list ends as "1,2".
    Recv(Unhex("01"));
    Recv(Unhex("c1"));
    Recv(Unhex("02"));
    const std::string err = ::testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("[xluaplus]OnNetMessage error: "), std::string::npos) << err;
    EXPECT_NE(err.find("quiet"), std::string::npos) << err;
    EXPECT_NE(err.find("[xluaplus]luaplus_recvnetdata: cannot decode the message (1 bytes)"),
              std::string::npos)
        << err;
    EXPECT_TRUE(s_Logs.empty());
    Run("handled = table.concat(handled, ',')");
    EXPECT_EQ(GlobalString("handled"), "1,2");
}

TEST_F(PluginTest, HandlerFailuresBecomeLuaErrors) {
    // A C++ exception from the host's handler must not unwind through Lua; the script sees an
    // ordinary error with its text behind the function name.
    s_SenderThrows = "link down";
    Run("ok, err = pcall(xluaplus.send, 1)");
    EXPECT_NE(GlobalString("err").find("xluaplus.send: link down"), std::string::npos);
    s_SenderThrows = nullptr;

    // Passing null removes a handler. The calls then fail with a message instead of calling
    // through a null pointer.
    P.setSender(L, nullptr);
    P.setSaver(L, nullptr);
    Run("ok1, err1 = pcall(xluaplus.send, 1); ok2, err2 = pcall(xluaplus.save, 'k', 1)");
    EXPECT_NE(GlobalString("err1").find("no send handler is installed"), std::string::npos);
    EXPECT_NE(GlobalString("err2").find("no save handler is installed"), std::string::npos);
    EXPECT_TRUE(s_Sent.empty());
}

TEST_F(PluginTest, ModuleIsAGlobalAndRequirable) {
    // Comparing with == checks identity, so require must give the very table that the global
    // holds, not a copy.
    Run("assert(require('xluaplus') == xluaplus); assert(type(xluaplus.send) == 'function')");
    // A null state is ignored by every entry point that takes one.
    P.open(nullptr);
    // The byte is a valid message, the integer 1, so the null state is the one thing wrong with
    // this call.
    P.recvNetData(nullptr, reinterpret_cast<const uint8_t*>("\x01"), 1);
    P.loadData(nullptr, reinterpret_cast<const uint8_t*>("\x01"), 1);
}

// The host side often decodes messages without Lua: the C++ tree reads what a script sent and
// writes what a script receives.
TEST_F(PluginTest, ValueTreesInteroperateWithScripts) {
    Run("xluaplus.send({cmd = 'move', to = {x = 3, y = -4.5}, path = {1, 2, 3}, [9] = 'nine'})");
    ASSERT_EQ(s_Sent.size(), 1u);
    xluaplus::Value v = xluaplus::Decode(s_Sent[0]);
    EXPECT_EQ(v.Find("cmd")->AsString(), "move");
    EXPECT_EQ(v.Find("to")->Find("y")->AsFloat(), -4.5);
    EXPECT_EQ(v.Find("path")->AsArray().size(), 3u);
    // The explicit type asks for the integer key 9; the text "9" would be a different key.
    EXPECT_EQ(v.Find(std::int64_t{9})->AsString(), "nine");
    // Encoding the tree again must give the same bytes as the script's table, so both encoders
    // have to agree on key order and number formats.
    EXPECT_EQ(xluaplus::Encode(v), s_Sent[0]);

    xluaplus::Value reply(xluaplus::Value::Map{
        {"ok", true},
        {"gold", 250},
        {"items", xluaplus::Value::Array{"a", xluaplus::Value::Map{{1, "x"}, {"n", 2.0}}}},
        {"raw", xluaplus::Binary{std::string("\x00\x01", 2)}},
    });
    Recv(xluaplus::Encode(reply));
    // Lua has one string type, so the Binary arrives as a plain two-byte string. The escapes are
    // doubled so that Lua interprets them and no zero byte cuts the chunk short.
    Run("assert(deep_equal(received, {ok = true, gold = 250, items = {'a', {[1] = 'x', n = 2.0}}, raw = "
        "'\\0\\1'}))");
}

}  // namespace

namespace {

// Lua allocator with a budget, to run the plug-in out of memory at every point of a decode.
struct Budget {
    // Counts the live bytes of one Lua state. The default limit is the largest size_t, so nothing
    // is refused until a test lowers it.
    std::size_t used = 0;
    std::size_t limit = static_cast<std::size_t>(-1);
};

// Follows Lua's allocator contract: a size of zero frees the block, a null result means out of
// memory, and a refused request leaves the old block and the count as they were.
void* BudgetAlloc(void* ud, void* ptr, std::size_t osize, std::size_t nsize) {
    auto* budget = static_cast<Budget*>(ud);
    // For a new block Lua passes a kind of object in osize, not a size, so it must not enter the
    // count.
    const std::size_t old = ptr ? osize : 0;
    if (nsize == 0) {
        budget->used -= old;
        std::free(ptr);
        return nullptr;
    }
    // Refuses growth alone, since Lua expects shrinking to succeed. With 1000 bytes used and a
    // limit of 1100, growing a block from 100 to 300 would make 1200 and is refused.
    if (nsize > old && budget->used - old + nsize > budget->limit) return nullptr;
    void* p = std::realloc(ptr, nsize);
    if (p != nullptr) budget->used = budget->used - old + nsize;
    return p;
}

// Uses its own state instead of the fixture, because the counting allocator has to be given when
// the state is created. The budget is declared before the state and must outlive it, as lua_close
// still frees through the allocator.
TEST(PluginMemoryTest, OutOfMemoryInsideAnEntryPointNeverEscapes) {
    const Plugin& plugin = GetPlugin();
    Budget budget;
    lua_State* L = lua_newstate(BudgetAlloc, &budget);
    luaL_openlibs(L);
    lua_pushcfunction(L, FakeLogPrint);
    lua_setglobal(L, "LogPrint");
    plugin.open(L);
    ASSERT_EQ(luaL_dostring(L, "count = 0; function OnNetMessage(v) count = count + 1; last = v end"),
              LUA_OK);

    xluaplus::Value::Array items;
    for (int i = 0; i < 300; ++i) {
        xluaplus::Value::Map item;
        item.emplace("id", i);
        // Names of 64 characters exceed the default limit for Lua's shared short strings, so
        // repeated letters still cost a fresh allocation each and the decode has many points at
        // which it can fail.
        item.emplace("name", std::string(64, static_cast<char>('a' + i % 26)));
        items.emplace_back(std::move(item));
    }
    const std::string message = xluaplus::Encode(xluaplus::Value(std::move(items)));

    // Every budget from nothing to enough: each run fails at a different allocation.
    for (std::size_t extra = 0; extra < 80000; extra += 1500) {
        // Collects what the previous run left, so that the limit is measured from live data and
        // not from garbage that could be reclaimed during the decode.
        lua_gc(L, LUA_GCCOLLECT);
        budget.limit = budget.used + extra;
        plugin.recvNetData(L, reinterpret_cast<const uint8_t*>(message.data()),
                           static_cast<uint32_t>(message.size()));
        // Lifted right after the call, so that the checks and the next collection do not run under
        // the limit themselves.
        budget.limit = static_cast<std::size_t>(-1);
        ASSERT_EQ(lua_gettop(L), 0);
    }
    // Some of the larger budgets may have let a message through, so the count starts again before
    // the final delivery.
    ASSERT_EQ(luaL_dostring(L, "count = 0"), LUA_OK);
    plugin.recvNetData(L, reinterpret_cast<const uint8_t*>(message.data()),
                       static_cast<uint32_t>(message.size()));
    // With memory available again the same state must decode the full message, which shows that
    // the failed runs did no lasting harm. Lua counts from 1, so entry 300 carries id 299.
    ASSERT_EQ(luaL_dostring(L, "assert(count == 1 and #last == 300 and last[300].id == 299)"), LUA_OK)
        << lua_tostring(L, -1);
    lua_close(L);
    plugin.close();
}

}  // namespace
