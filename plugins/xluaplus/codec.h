#pragma once
// MessagePack codec of the plug-in: Lua values and Value trees to and from the same canonical bytes.
// The encoding rules are documented in plugins/xluaplus/README.md.
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <utility>

#include "xluaplus/value.h"

struct lua_State;

namespace xluaplus {

// Deepest nesting of arrays/maps that is encoded or accepted (the top-level value is depth 1).
inline constexpr int kMaxDepth = 100;

// --- Value trees ---
std::string Encode(const Value& value);
// Exactly one value; anything malformed, truncated, followed by extra bytes or outside the rules
// raises CodecError.
Value Decode(std::string_view bytes);

// Save record: the two-element array [key, value] that is the whole content of a save file.
std::string EncodeSaveRecord(std::string_view key, const Value& value);
std::pair<std::string, Value> DecodeSaveRecord(std::string_view bytes);

// JSON view of a tree, for tools and fixtures. Lossy where JSON is poorer: integer map keys become
// decimal strings (a map holding both 1 and "1" raises CodecError), binary becomes a JSON binary
// value, non-finite floats are kept as JSON floats (dump() prints them as null).
nlohmann::json ToJson(const Value& value);
// Objects become maps with string keys; unsigned numbers above the signed 64-bit range raise CodecError.
Value FromJson(const nlohmann::json& json);

// --- Lua ---
// Appends the encoding of the value at index. Raises CodecError naming the offending part, such as
// "cannot encode a function at value.handlers[2]"; `root` is the name used for the value itself.
// Lua's own errors (out of memory) travel as Lua errors. Reads tables raw, ignoring metatables.
void EncodeLua(lua_State* L, int index, std::string& out, std::string_view root = "value");
// Save record of the string at keyIndex and the value at valueIndex (the value nests one level below
// the record, so the depth limit applies to the record as a whole).
std::string EncodeLuaSaveRecord(lua_State* L, int keyIndex, int valueIndex);
// Pushes exactly one decoded value. On CodecError the stack is left as it was.
void DecodeLua(lua_State* L, std::string_view bytes);
// Pushes the key (a string) and the value of a save record. On CodecError the stack is left as it was.
void DecodeLuaSaveRecord(lua_State* L, std::string_view bytes);

// Lower-case hexadecimal SHA-1 of bytes (40 characters).
std::string Sha1Hex(std::string_view bytes);

}  // namespace xluaplus
