/*
 * Fills named values into ids: Expand scans left to right and looks up each braced name through
 * Find in the map that Set and Remove edit.
 */
#include "platform/content/placeholders.h"

namespace platform {

void Placeholders::Set(std::string name, std::string value) {
    m_Values[std::move(name)] = std::move(value);
}

void Placeholders::Remove(const std::string& name) {
    m_Values.erase(name);
}

const std::string* Placeholders::Find(std::string_view name) const {
    auto it = m_Values.find(std::string(name));
    return it == m_Values.end() ? nullptr : &it->second;
}

std::string Placeholders::Expand(std::string_view id) const {
    if (id.find('{') == std::string_view::npos) return std::string(id);
    std::string out;
    out.reserve(id.size() + 32);
    std::size_t pos = 0;
    while (pos < id.size()) {
        std::size_t open = id.find('{', pos);
        if (open == std::string_view::npos) break;
        std::size_t close = id.find('}', open + 1);
        // An opening brace with no closing one ends the scan, so "a{b" comes back unchanged
        // through the tail copy.
        if (close == std::string_view::npos) break;
        out.append(id.substr(pos, open - pos));
        if (const std::string* value = Find(id.substr(open + 1, close - open - 1))) {
            // The value is not scanned again, so a "{Name}" inside a value stays as text and
            // expansion cannot loop.
            out += *value;
        } else {
            out.append(id.substr(open, close - open + 1));
        }
        pos = close + 1;
    }
    out.append(id.substr(pos));
    return out;
}

}  // namespace platform
