/*
 * Reads from the value tree: a text read of the wrong kind ends in a CodecError, while a map
 * lookup answers null instead.
 */
#include "xluaplus/value.h"

namespace xluaplus {

const std::string& Value::AsString() const {
    if (const auto* s = std::get_if<std::string>(&m_data)) return *s;
    if (const auto* b = std::get_if<xluaplus::Binary>(&m_data)) return b->bytes;
    // ThrowKind never returns, so no return statement follows; an Int here gives "value is
    // integer, not a string".
    ThrowKind("a string");
}

const Value* Value::Find(const Key& key) const {
    const auto* map = std::get_if<Map>(&m_data);
    if (!map) return nullptr;
    // Keys match by type as well as content: integer 1 does not find an entry stored under "1".
    auto it = map->find(key);
    return it == map->end() ? nullptr : &it->second;
}

const char* Value::KindName(Kind kind) {
    switch (kind) {
        case Kind::Nil:
            return "nil";
        case Kind::Bool:
            return "boolean";
        case Kind::Int:
            return "integer";
        case Kind::Float:
            return "float";
        case Kind::String:
            return "string";
        case Kind::Binary:
            return "binary";
        case Kind::Array:
            return "array";
        case Kind::Map:
            return "map";
    }
    return "?";
}

void Value::ThrowKind(const char* what) const {
    throw CodecError(std::string("value is ") + KindName(GetKind()) + ", not " + what);
}

}  // namespace xluaplus
