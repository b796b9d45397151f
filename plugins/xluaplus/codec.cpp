/*
 * Converts between MessagePack bytes and either Value trees or values on a Lua stack, and also
 * turns Value trees into JSON and back and hashes bytes to SHA-1 hex. Encoding recurses through
 * EncodeValue or LuaEncoder, both writing through a msgpack packer into a string. Decoding runs
 * the msgpack parser over ValueBuilder or LuaBuilder, which share their key checks and depth limit
 * in VisitorBase. A save record wraps the same encoding in the array [key, value], so its value
 * starts at depth 2. Bad data surfaces as CodecError, and the Lua entry points restore the stack
 * before it leaves them.
 */
#include "xluaplus/codec.h"

#include <openssl/evp.h>
#include <utf8proc.h>

#include <algorithm>
#include <bit>
#include <cctype>
#include <cstdio>
#include <lua.hpp>
#include <msgpack.hpp>

namespace xluaplus {
namespace {

// Hint only: declared sizes come from outside input, so they never drive a large allocation.
constexpr std::uint32_t kMaxReserve = 1024;

// Does not own the string, which must outlive the sink; the packer in turn keeps a reference to
// the sink.
struct StringSink {
    std::string* out;
    void write(const char* p, std::size_t n) { out->append(p, n); }
};
using Packer = msgpack::packer<StringSink>;

// msgpack-c's pack_double writes integral doubles as integers, which would turn the Lua float 2.0
// into the integer 2; floats always go out as float64 here so that the subtype survives.
void PackFloat64(StringSink& sink, double d) {
    // Writes the MessagePack float64 marker 0xcb and then the bits, highest byte first whatever
    // the machine's byte order. 2.0 becomes cb 40 followed by seven zero bytes.
    auto bits = std::bit_cast<std::uint64_t>(d);
    char buf[9];
    buf[0] = static_cast<char>(0xcb);
    for (int i = 0; i < 8; ++i) buf[1 + i] = static_cast<char>(bits >> (56 - 8 * i));
    sink.write(buf, sizeof buf);
}

std::string DepthMessage() {
    return "nesting deeper than " + std::to_string(kMaxDepth) + " levels";
}

// Steps over ASCII bytes directly and leaves longer sequences to utf8proc, stopping at the first
// invalid one. An empty string counts as UTF-8, so it is packed as str.
bool IsUtf8(const char* p, std::size_t n) {
    auto* s = reinterpret_cast<const utf8proc_uint8_t*>(p);
    while (n > 0) {
        if (*s < 0x80) {
            ++s;
            --n;
            continue;
        }
        utf8proc_int32_t cp = 0;
        utf8proc_ssize_t k = utf8proc_iterate(s, static_cast<utf8proc_ssize_t>(n), &cp);
        // A malformed or cut-off sequence gives a negative result, which must not reach the
        // pointer and length updates below.
        if (k <= 0) return false;
        s += k;
        n -= static_cast<std::size_t>(k);
    }
    return true;
}

// MessagePack lengths have at most 32 bits. A plain cast would write a shortened length that no
// longer matches the body behind it.
std::uint32_t CheckedSize(std::size_t n, const char* what) {
    if (n > 0xFFFFFFFFu) throw CodecError(std::string(what) + " of " + std::to_string(n) + " is too large");
    return static_cast<std::uint32_t>(n);
}

// Text goes out as str so that any MessagePack reader sees text; bytes that are not UTF-8 go out
// as bin, which JSON-minded readers can keep apart.
void PackString(Packer& pk, const char* s, std::size_t n) {
    std::uint32_t len = CheckedSize(n, "string length");
    if (IsUtf8(s, n)) {
        pk.pack_str(len).pack_str_body(s, len);
    } else {
        pk.pack_bin(len).pack_bin_body(s, len);
    }
}

// ---------------------------------------------------------------- Value encoding

void EncodeValue(Packer& pk, StringSink& sink, const Value& v, int depth) {
    switch (v.GetKind()) {
        case Value::Kind::Nil:
            pk.pack_nil();
            return;
        case Value::Kind::Bool:
            v.AsBool() ? pk.pack_true() : pk.pack_false();
            return;
        case Value::Kind::Int:
            pk.pack_int64(v.AsInt());
            return;
        case Value::Kind::Float:
            PackFloat64(sink, v.AsFloat());
            return;
        case Value::Kind::String: {
            // The kind of the Value picks str or bin here; the UTF-8 test in PackString applies to
            // map keys only.
            const std::string& s = v.AsString();
            std::uint32_t len = CheckedSize(s.size(), "string length");
            pk.pack_str(len).pack_str_body(s.data(), len);
            return;
        }
        case Value::Kind::Binary: {
            const std::string& s = v.AsString();
            std::uint32_t len = CheckedSize(s.size(), "binary length");
            pk.pack_bin(len).pack_bin_body(s.data(), len);
            return;
        }
        case Value::Kind::Array: {
            // depth is the level this container occupies, 1 for the outermost, so exactly
            // kMaxDepth nested containers pass. Scalars are not checked, as they add no level.
            if (depth > kMaxDepth) throw CodecError(DepthMessage());
            const auto& a = v.AsArray();
            pk.pack_array(CheckedSize(a.size(), "array size"));
            for (const Value& e : a) EncodeValue(pk, sink, e, depth + 1);
            return;
        }
        case Value::Kind::Map: {
            if (depth > kMaxDepth) throw CodecError(DepthMessage());
            const auto& m = v.AsMap();
            pk.pack_map(CheckedSize(m.size(), "map size"));
            for (const auto& [key, value] : m) {
                if (const auto* i = std::get_if<std::int64_t>(&key)) {
                    pk.pack_int64(*i);
                } else {
                    // Value keys have no separate binary form, so PackString decides from the
                    // bytes whether the key goes out as str or bin.
                    const auto& s = std::get<std::string>(key);
                    PackString(pk, s.data(), s.size());
                }
                EncodeValue(pk, sink, value, depth + 1);
            }
            return;
        }
    }
}

// ---------------------------------------------------------------- decoding (msgpack visitors)

// Limits and checks shared by both builders. Errors are thrown; the parser is exception-neutral.
class VisitorBase {
public:
    bool visit_ext(const char*, std::uint32_t) {
        throw CodecError("MessagePack ext values are not supported");
    }
    bool start_array_item() { return true; }
    bool start_map_key() {
        // Marks the next visited item as a key. TakeKey clears the mark, so the value that follows
        // is not mistaken for one.
        m_key = true;
        return true;
    }
    bool end_map_key() { return true; }
    bool start_map_value() { return true; }
    void parse_error(std::size_t, std::size_t errorOffset) {
        throw CodecError("malformed data at byte " + std::to_string(errorOffset));
    }
    void insufficient_bytes(std::size_t, std::size_t) { throw CodecError("truncated data"); }

protected:
    // Returns whether the scalar just visited is a map key; only strings and integers may be.
    bool TakeKey(bool allowedAsKey, const char* what) {
        // False means an ordinary value, whatever allowedAsKey says; the type restriction applies
        // only while a key is expected.
        if (!m_key) return false;
        if (!allowedAsKey)
            throw CodecError(std::string("map key must be a string or an integer, got ") + what);
        m_key = false;
        return true;
    }
    void EnterContainer(const char* what) {
        // A container can never be a map key, so this throws if one is expected. Otherwise it does
        // nothing.
        TakeKey(false, what);
        // Counts the container being opened, which matches the encoders' numbering from 1: what
        // they accept at the limit can be read back.
        if (++m_depth > kMaxDepth) throw CodecError(DepthMessage());
    }
    void LeaveContainer() { --m_depth; }
    static std::int64_t CheckedUnsigned(std::uint64_t u) {
        // MessagePack unsigned integers reach 2^64 - 1, but Value and Lua integers are signed.
        // 9223372036854775807 passes and 9223372036854775808 throws, where a cast would turn it
        // negative.
        if (u > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) {
            throw CodecError("integer " + std::to_string(u) + " is out of the signed 64-bit range");
        }
        return static_cast<std::int64_t>(u);
    }

private:
    bool m_key = false;
    int m_depth = 0;
};

// Keeps a stack of open containers. Each finished value goes through Emit into the innermost one,
// or becomes the root when none is open.
class ValueBuilder : public VisitorBase {
public:
    // Moves the result out, so call it once, after Parse has returned.
    Value Take() { return std::move(m_root); }

    bool visit_nil() {
        TakeKey(false, "nil");
        return Emit(Value());
    }
    bool visit_boolean(bool b) {
        TakeKey(false, "boolean");
        return Emit(Value(b));
    }
    bool visit_positive_integer(std::uint64_t u) {
        // The flag is taken before the range check, and the check covers keys as well as values.
        bool key = TakeKey(true, "integer");
        std::int64_t i = CheckedUnsigned(u);
        return key ? SetKey(i) : Emit(Value(i));
    }
    bool visit_negative_integer(std::int64_t i) {
        return TakeKey(true, "integer") ? SetKey(i) : Emit(Value(i));
    }
    bool visit_float32(float f) {
        TakeKey(false, "float");
        return Emit(Value(f));
    }
    bool visit_float64(double d) {
        TakeKey(false, "float");
        return Emit(Value(d));
    }
    bool visit_str(const char* s, std::uint32_t n) {
        return TakeKey(true, "string") ? SetKey(std::string(s, n)) : Emit(Value(std::string(s, n)));
    }
    bool visit_bin(const char* s, std::uint32_t n) {
        // A bin key is stored as a plain string, so it equals a str key with the same bytes, and
        // the later of the two wins in Emit.
        return TakeKey(true, "binary") ? SetKey(std::string(s, n)) : Emit(Value(Binary{std::string(s, n)}));
    }
    bool start_array(std::uint32_t n) {
        EnterContainer("array");
        Value::Array a;
        // A header may claim four billion elements in a few bytes. At most 1024 slots are reserved
        // up front, and the rest grow as elements really arrive.
        a.reserve(std::min(n, kMaxReserve));
        m_frames.push_back({Value(std::move(a)), {}, false});
        return true;
    }
    bool end_array_item() { return true; }
    bool end_array() { return Close(); }
    bool start_map(std::uint32_t) {
        EnterContainer("map");
        m_frames.push_back({Value(Value::Map{}), {}, true});
        return true;
    }
    bool end_map_value() { return true; }
    bool end_map() { return Close(); }

private:
    struct Frame {
        Value container;
        // Holds the pending key until its value is complete. While a nested container is being
        // filled, the key waits here in the parent's frame. Arrays leave it unused.
        Value::Key key;
        bool isMap;
    };

    bool SetKey(Value::Key key) {
        m_frames.back().key = std::move(key);
        return true;
    }
    bool Emit(Value v) {
        if (m_frames.empty()) {
            m_root = std::move(v);
        } else if (Frame& f = m_frames.back(); f.isMap) {
            // A repeated key replaces the earlier value, so the last one in the data wins.
            f.container.AsMap().insert_or_assign(std::move(f.key), std::move(v));
        } else {
            f.container.AsArray().push_back(std::move(v));
        }
        return true;
    }
    bool Close() {
        // The frame is popped before Emit so that the container lands in its parent. For [[7]],
        // closing the inner array adds [7] to the outer one, and closing the outer one finds no
        // frame left and sets the root.
        Value v = std::move(m_frames.back().container);
        m_frames.pop_back();
        LeaveContainer();
        return Emit(std::move(v));
    }

    std::vector<Frame> m_frames;
    Value m_root;
};

// Builds the Lua value on the stack as the parser walks the bytes: a container is a table on the
// stack, a pending map key sits above it until its value arrives.
class LuaBuilder : public VisitorBase {
public:
    // Room for a scalar at the top level. Each container reserves slots again when it starts,
    // since Lua's push functions do not grow the stack themselves.
    explicit LuaBuilder(lua_State* L) : L(L) { luaL_checkstack(L, 4, "xluaplus decode"); }

    // Lua tables cannot hold nil, so a nil map value leaves its key absent and a nil array element
    // leaves a hole.
    bool visit_nil() {
        TakeKey(false, "nil");
        lua_pushnil(L);
        return true;
    }
    bool visit_boolean(bool b) {
        TakeKey(false, "boolean");
        lua_pushboolean(L, b);
        return true;
    }
    bool visit_positive_integer(std::uint64_t u) {
        // The result of TakeKey is not needed: keys and values are pushed alike, and end_map_value
        // finds them by position.
        TakeKey(true, "integer");
        lua_pushinteger(L, CheckedUnsigned(u));
        return true;
    }
    bool visit_negative_integer(std::int64_t i) {
        TakeKey(true, "integer");
        lua_pushinteger(L, i);
        return true;
    }
    bool visit_float32(float f) {
        TakeKey(false, "float");
        lua_pushnumber(L, f);
        return true;
    }
    bool visit_float64(double d) {
        TakeKey(false, "float");
        lua_pushnumber(L, d);
        return true;
    }
    bool visit_str(const char* s, std::uint32_t n) {
        TakeKey(true, "string");
        lua_pushlstring(L, s, n);
        return true;
    }
    bool visit_bin(const char* s, std::uint32_t n) {
        TakeKey(true, "binary");
        lua_pushlstring(L, s, n);
        return true;
    }
    bool start_array(std::uint32_t n) {
        EnterContainer("array");
        // Covers the table, a pending key and the value above it, with one slot to spare.
        luaL_checkstack(L, 4, "xluaplus decode");
        lua_createtable(L, static_cast<int>(std::min(n, kMaxReserve)), 0);
        // One counter per open array, so the last entry belongs to the innermost. Maps add none.
        m_next.push_back(0);
        return true;
    }
    bool end_array_item() {
        // The finished element is on top with its table just below. The counter is raised first,
        // so elements start at index 1, and the store pops the element.
        lua_rawseti(L, -2, ++m_next.back());
        return true;
    }
    bool end_array() {
        // Only the counter goes. The table stays on the stack as the finished value for its parent
        // or as the result.
        m_next.pop_back();
        LeaveContainer();
        return true;
    }
    bool start_map(std::uint32_t n) {
        EnterContainer("map");
        luaL_checkstack(L, 4, "xluaplus decode");
        lua_createtable(L, 0, static_cast<int>(std::min(n, kMaxReserve)));
        return true;
    }
    bool end_map_value() {
        // The stack holds table, key, value at this point; the raw store pops the last two and
        // leaves the table on top. A repeated key overwrites the earlier value.
        lua_rawset(L, -3);
        return true;
    }
    bool end_map() {
        LeaveContainer();
        return true;
    }

private:
    lua_State* L;
    std::vector<lua_Integer> m_next;
};

template <class Visitor>
void Parse(std::string_view bytes, Visitor& visitor) {
    if (bytes.empty()) throw CodecError("empty data");
    std::size_t off = 0;
    if (!msgpack::parse(bytes.data(), bytes.size(), off, visitor)) throw CodecError("malformed data");
    // The input must be exactly one value. For the bytes 01 02 the parser stops after the integer
    // 1, and the leftover byte is reported as trailing.
    if (off != bytes.size()) {
        throw CodecError(std::to_string(bytes.size() - off) + " trailing bytes after the value");
    }
}

// ---------------------------------------------------------------- Lua encoding

// Carries the reason up the recursion; each table level prepends its key to the path.
struct EncodeFailure {
    std::string reason;
    // Starts empty at the failing value and grows from the inside out. For items[3], the inner
    // table inserts "[3]" and the outer one then puts ".items" in front.
    std::string path;
};

bool IsIdentifier(std::string_view s) {
    // The casts to unsigned char matter because the ctype functions are undefined for negative
    // char values.
    if (s.empty() || s.size() > 64 || std::isdigit(static_cast<unsigned char>(s[0]))) return false;
    return std::all_of(s.begin(), s.end(),
                       [](char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; });
}

std::string StringSegment(std::string_view s) {
    if (IsIdentifier(s)) return "." + std::string(s);
    std::string out = "[\"";
    // Keeps error text short and printable: at most 40 bytes, with quotes and unprintable bytes
    // shown as '?'. The key a"b becomes ["a?b"].
    for (char c : s.substr(0, 40)) out += std::isprint(static_cast<unsigned char>(c)) && c != '"' ? c : '?';
    return out + (s.size() > 40 ? "...\"]" : "\"]");
}

std::string NumberText(double d) {
    char buf[64];
    // 17 significant digits are enough to tell any two doubles apart.
    std::snprintf(buf, sizeof buf, "%.17g", d);
    return buf;
}

class LuaEncoder {
public:
    LuaEncoder(lua_State* L, std::string& out) : L(L), m_sink{&out}, m_pk(m_sink) {}

    void Encode(int index, int depth) {
        // index must be absolute, because encoding a table pushes onto the stack and would shift a
        // relative one. Nested calls pass lua_gettop for this reason.
        int type = lua_type(L, index);
        switch (type) {
            case LUA_TNIL:
                m_pk.pack_nil();
                return;
            case LUA_TBOOLEAN:
                lua_toboolean(L, index) ? m_pk.pack_true() : m_pk.pack_false();
                return;
            case LUA_TNUMBER:
                // Tests the subtype and not the value, so 2 goes out as an integer and 2.0 as a
                // float64.
                if (lua_isinteger(L, index)) {
                    m_pk.pack_int64(lua_tointeger(L, index));
                } else {
                    PackFloat64(m_sink, lua_tonumber(L, index));
                }
                return;
            case LUA_TSTRING: {
                std::size_t n = 0;
                const char* s = lua_tolstring(L, index, &n);
                PackString(m_pk, s, n);
                return;
            }
            case LUA_TTABLE:
                EncodeTable(index, depth);
                return;
            default:
                throw EncodeFailure{std::string("cannot encode a ") + lua_typename(L, type), {}};
        }
    }

private:
    void EncodeTable(int t, int depth) {
        if (depth > kMaxDepth) throw EncodeFailure{DepthMessage(), {}};
        const void* id = lua_topointer(L, t);
        // Only tables still being encoded are listed. A table reached twice through different
        // fields is therefore written twice, and only a real cycle fails. The depth limit keeps
        // this search short.
        if (std::find(m_open.begin(), m_open.end(), id) != m_open.end()) {
            throw EncodeFailure{"cannot encode a table that contains itself", {}};
        }
        m_open.push_back(id);
        luaL_checkstack(L, 3, "xluaplus encode");

        // Key strings stay valid while we hold them: the table (on the stack) references them,
        // nothing modifies it during encoding, and the collector does not move objects.
        std::vector<lua_Integer> ints;
        std::vector<std::string_view> strs;
        lua_Integer minKey = 0;
        lua_Integer maxKey = 0;
        lua_pushnil(L);
        while (lua_next(L, t) != 0) {
            int keyType = lua_type(L, -2);
            // The type is tested before any conversion: lua_tolstring on a number key would change
            // it to a string in place and confuse lua_next.
            if (keyType == LUA_TNUMBER && lua_isinteger(L, -2)) {
                lua_Integer k = lua_tointeger(L, -2);
                // The first integer key sets both bounds, so the initial zeros never count as
                // keys.
                minKey = ints.empty() ? k : std::min(minKey, k);
                maxKey = ints.empty() ? k : std::max(maxKey, k);
                ints.push_back(k);
            } else if (keyType == LUA_TSTRING) {
                std::size_t n = 0;
                const char* s = lua_tolstring(L, -2, &n);
                strs.emplace_back(s, n);
            } else if (keyType == LUA_TNUMBER) {
                // Lua stores float keys with an integral value as integers, so what arrives here
                // is a key such as 1.5 or an infinity.
                throw EncodeFailure{"cannot use the float key " + NumberText(lua_tonumber(L, -2)), {}};
            } else {
                throw EncodeFailure{std::string("cannot use a ") + lua_typename(L, keyType) + " key", {}};
            }
            // Drops the value but keeps the key, which lua_next needs to find the next entry.
            lua_pop(L, 1);
        }

        // A sequence 1..n (no holes, n >= 1) is an array; everything else, the empty table
        // included, is a map. Unique keys within [1, n] that number n are exactly 1..n.
        bool isArray =
            strs.empty() && !ints.empty() && minKey == 1 && maxKey == static_cast<lua_Integer>(ints.size());
        // {10, 20} has bounds 1 and 2 with 2 keys, so it is an array. Keys 1 and 3 give a maximum
        // of 3 with 2 keys, so that table is a map.
        if (isArray) {
            m_pk.pack_array(CheckedSize(ints.size(), "array size"));
            for (lua_Integer i = 1; i <= maxKey; ++i) {
                // Raw reads match the raw walk by lua_next, so metamethods play no part and each
                // key found is read from the table itself.
                lua_rawgeti(L, t, i);
                try {
                    Encode(lua_gettop(L), depth + 1);
                } catch (EncodeFailure& f) {
                    f.path.insert(0, "[" + std::to_string(i) + "]");
                    throw;
                }
                lua_pop(L, 1);
            }
        } else {
            // lua_next gives no fixed order. Sorting, with integers ahead of strings, makes tables
            // with equal contents produce the same bytes.
            std::sort(ints.begin(), ints.end());
            std::sort(strs.begin(), strs.end());
            m_pk.pack_map(CheckedSize(ints.size() + strs.size(), "map size"));
            for (lua_Integer k : ints) {
                m_pk.pack_int64(k);
                lua_rawgeti(L, t, k);
                try {
                    Encode(lua_gettop(L), depth + 1);
                } catch (EncodeFailure& f) {
                    f.path.insert(0, "[" + std::to_string(k) + "]");
                    throw;
                }
                lua_pop(L, 1);
            }
            for (std::string_view k : strs) {
                PackString(m_pk, k.data(), k.size());
                // Pushed with its length so embedded zero bytes survive; lua_rawget then replaces
                // the key with its value.
                lua_pushlstring(L, k.data(), k.size());
                lua_rawget(L, t);
                try {
                    Encode(lua_gettop(L), depth + 1);
                } catch (EncodeFailure& f) {
                    f.path.insert(0, StringSegment(k));
                    throw;
                }
                lua_pop(L, 1);
            }
        }
        // Reached only on success. After an exception the whole encoder is discarded, along with
        // this list.
        m_open.pop_back();
    }

    lua_State* L;
    // Declared before m_pk, which is constructed from it and keeps referring to it.
    StringSink m_sink;
    Packer m_pk;
    std::vector<const void*> m_open;  // tables on the current path, to catch cycles
};

}  // namespace

// ---------------------------------------------------------------- public API

std::string Encode(const Value& value) {
    std::string out;
    StringSink sink{&out};
    Packer pk(sink);
    EncodeValue(pk, sink, value, 1);
    return out;
}

Value Decode(std::string_view bytes) {
    ValueBuilder builder;
    Parse(bytes, builder);
    return builder.Take();
}

std::string EncodeSaveRecord(std::string_view key, const Value& value) {
    std::string out;
    StringSink sink{&out};
    Packer pk(sink);
    // Writes only the header for two elements, so exactly two values must follow. The array itself
    // is level 1, which puts the value at level 2, just as the decoder counts it.
    pk.pack_array(2);
    PackString(pk, key.data(), key.size());
    EncodeValue(pk, sink, value, 2);
    return out;
}

std::pair<std::string, Value> DecodeSaveRecord(std::string_view bytes) {
    Value v = Decode(bytes);
    if (v.GetKind() != Value::Kind::Array || v.AsArray().size() != 2) {
        throw CodecError("not a save record: expected the array [key, value]");
    }
    auto& a = v.AsArray();
    auto keyKind = a[0].GetKind();
    // Binary is accepted because PackString writes a key that is not UTF-8 as bin.
    if (keyKind != Value::Kind::String && keyKind != Value::Kind::Binary) {
        throw CodecError("not a save record: the key is not a string");
    }
    return {a[0].AsString(), std::move(a[1])};
}

nlohmann::json ToJson(const Value& value) {
    switch (value.GetKind()) {
        case Value::Kind::Nil:
            return nullptr;
        case Value::Kind::Bool:
            return value.AsBool();
        case Value::Kind::Int:
            return value.AsInt();
        case Value::Kind::Float:
            return value.AsFloat();
        case Value::Kind::String:
            return value.AsString();
        case Value::Kind::Binary: {
            const std::string& s = value.AsString();
            return nlohmann::json::binary(std::vector<std::uint8_t>(s.begin(), s.end()));
        }
        case Value::Kind::Array: {
            nlohmann::json a = nlohmann::json::array();
            for (const Value& e : value.AsArray()) a.push_back(ToJson(e));
            return a;
        }
        case Value::Kind::Map: {
            nlohmann::json o = nlohmann::json::object();
            for (const auto& [key, v] : value.AsMap()) {
                const auto* i = std::get_if<std::int64_t>(&key);
                // JSON object names are strings, so the integer key 7 becomes "7".
                std::string name = i ? std::to_string(*i) : std::get<std::string>(key);
                // A map may hold both the integer 1 and the string "1". Throwing here avoids
                // silently losing one of them.
                if (o.contains(name)) {
                    throw CodecError("map keys " + name + " and \"" + name + "\" collide in JSON");
                }
                o[name] = ToJson(v);
            }
            return o;
        }
    }
    return nullptr;
}

Value FromJson(const nlohmann::json& json) {
    using T = nlohmann::json::value_t;
    switch (json.type()) {
        case T::null:
            return Value();
        case T::boolean:
            return Value(json.get<bool>());
        case T::number_integer:
            return Value(json.get<std::int64_t>());
        case T::number_unsigned:
            return Value(json.get<std::uint64_t>());
        case T::number_float:
            return Value(json.get<double>());
        case T::string:
            return Value(json.get<std::string>());
        case T::binary: {
            const auto& b = json.get_binary();
            return Value(Binary{std::string(b.begin(), b.end())});
        }
        case T::array: {
            Value::Array a;
            a.reserve(json.size());
            for (const auto& e : json) a.push_back(FromJson(e));
            return Value(std::move(a));
        }
        case T::object: {
            Value::Map m;
            // Names always come back as string keys, so an integer key that went through ToJson
            // does not return as an integer.
            for (const auto& [k, v] : json.items()) m.emplace(k, FromJson(v));
            return Value(std::move(m));
        }
        case T::discarded:
            break;
    }
    throw CodecError("cannot convert a discarded JSON value");
}

namespace {

void EncodeLuaAt(lua_State* L, int index, std::string& out, std::string_view root, int depth) {
    // Fixed before anything is pushed, so callers may pass a negative index.
    index = lua_absindex(L, index);
    const int top = lua_gettop(L);
    // out may already hold data, such as a save record's header and key. A failure cuts it back to
    // this length and leaves those bytes alone.
    const std::size_t mark = out.size();
    try {
        LuaEncoder encoder(L, out);
        encoder.Encode(index, depth);
    } catch (EncodeFailure& f) {
        lua_settop(L, top);
        out.resize(mark);
        // Joins the reason and the location, for example "cannot encode a function at
        // value.items[3]". Size errors arrive as CodecError already and carry no path.
        throw CodecError(f.reason + " at " + std::string(root) + f.path);
    } catch (const CodecError&) {
        lua_settop(L, top);
        out.resize(mark);
        throw;
    }
}

}  // namespace

void EncodeLua(lua_State* L, int index, std::string& out, std::string_view root) {
    EncodeLuaAt(L, index, out, root, 1);
}

std::string EncodeLuaSaveRecord(lua_State* L, int keyIndex, int valueIndex) {
    // The type is checked strictly because lua_tolstring would also accept a number and convert it
    // on the caller's stack.
    if (lua_type(L, keyIndex) != LUA_TSTRING) {
        throw CodecError(std::string("save key must be a string, got ") + luaL_typename(L, keyIndex));
    }
    std::string out;
    StringSink sink{&out};
    Packer pk(sink);
    pk.pack_array(2);
    std::size_t n = 0;
    const char* key = lua_tolstring(L, keyIndex, &n);
    PackString(pk, key, n);
    // Appends right behind the header and key already in out, starting at level 2 because the
    // record array is level 1.
    EncodeLuaAt(L, valueIndex, out, "value", 2);
    return out;
}

void DecodeLua(lua_State* L, std::string_view bytes) {
    const int top = lua_gettop(L);
    try {
        LuaBuilder builder(L);
        Parse(bytes, builder);
    } catch (const CodecError&) {
        // Drops the half-built tables and pending keys. On success exactly one new value sits
        // above the old top.
        lua_settop(L, top);
        throw;
    }
}

void DecodeLuaSaveRecord(lua_State* L, std::string_view bytes) {
    // The decoded record will sit at top + 1, which the absolute indices below rely on.
    const int top = lua_gettop(L);
    DecodeLua(L, bytes);
    auto fail = [&](const char* why) {
        lua_settop(L, top);
        throw CodecError(std::string("not a save record: ") + why);
    };
    if (lua_type(L, -1) != LUA_TTABLE) fail("expected the array [key, value]");
    lua_pushnil(L);
    while (lua_next(L, top + 1) != 0) {
        lua_pop(L, 1);
        // The value is already popped, so the key is at -1. Slot 2 is not required to exist, since
        // a nil value leaves only key 1 in the table.
        if (!lua_isinteger(L, -1) || lua_tointeger(L, -1) < 1 || lua_tointeger(L, -1) > 2) {
            fail("expected the array [key, value]");
        }
    }
    // Also catches an empty table, where slot 1 reads as nil.
    if (lua_rawgeti(L, top + 1, 1) != LUA_TSTRING) fail("the key is not a string");
    lua_rawgeti(L, top + 1, 2);
    // Removes the record table from under the two pushed values, leaving the key and then the
    // value on top.
    lua_remove(L, top + 1);
}

std::string Sha1Hex(std::string_view bytes) {
    unsigned char md[EVP_MAX_MD_SIZE];
    unsigned int len = 0;
    if (EVP_Digest(bytes.data(), bytes.size(), md, &len, EVP_sha1(), nullptr) != 1) {
        throw CodecError("SHA-1 digest failed");
    }
    static const char* const kHex = "0123456789abcdef";
    std::string out;
    out.reserve(len * 2);
    for (unsigned int i = 0; i < len; ++i) {
        // High half first, so the byte 0x3f gives "3f". The 20-byte digest becomes 40 lowercase
        // characters.
        out += kHex[md[i] >> 4];
        out += kHex[md[i] & 0xF];
    }
    return out;
}

}  // namespace xluaplus
