/*
 * Holds one table of key names and codes and serves it three ways: code to name, name to code, and
 * as the members of the KeyCode enum in the type registry. All three walk the same table, so a key
 * added there reaches each of them.
 */
#include "platform/input/key_code.h"

#include <utility>
#include <vector>

#include "platform/reflect/type_builder.h"

namespace platform {
namespace {

// Built on the first call and kept for the rest of the program.
const std::vector<std::pair<const char*, int>>& Names() {
    static const std::vector<std::pair<const char*, int>> names = [] {
        std::vector<std::pair<const char*, int>> n{
            {"None", 0},           {"Backspace", 8},     {"Tab", 9},          {"Return", 13},
            {"Escape", 27},        {"Space", 32},        {"Delete", 127},     {"Alpha0", 48},
            {"Alpha1", 49},        {"Alpha2", 50},       {"Alpha3", 51},      {"Alpha4", 52},
            {"Alpha5", 53},        {"Alpha6", 54},       {"Alpha7", 55},      {"Alpha8", 56},
            {"Alpha9", 57},        {"UpArrow", 273},     {"DownArrow", 274},  {"RightArrow", 275},
            {"LeftArrow", 276},    {"F1", 282},          {"F2", 283},         {"F3", 284},
            {"F4", 285},           {"F5", 286},          {"RightShift", 303}, {"LeftShift", 304},
            {"RightControl", 305}, {"LeftControl", 306}, {"RightAlt", 307},   {"LeftAlt", 308},
            {"Mouse0", 323},       {"Mouse1", 324},      {"Mouse2", 325}};
        static const char* const letters[] = {"A", "B", "C", "D", "E", "F", "G", "H", "I",
                                              "J", "K", "L", "M", "N", "O", "P", "Q", "R",
                                              "S", "T", "U", "V", "W", "X", "Y", "Z"};
        // Letters take their lowercase ASCII codes: "A" is 97 and "Z" is 97 + 25 = 122.
        for (int i = 0; i < 26; ++i) n.emplace_back(letters[i], 97 + i);
        return n;
    }();
    return names;
}

}  // namespace

// A code with no table entry gives an empty string, not null.
const char* KeyCodeName(KeyCode key) {
    for (const auto& [name, code] : Names())
        if (code == static_cast<int>(key)) return name;
    return "";
}

// The match is exact, so "escape" does not find "Escape". On false, `key` keeps the value it had.
bool KeyCodeFromName(const std::string& name, KeyCode& key) {
    for (const auto& [n, code] : Names()) {
        if (name == n) {
            key = static_cast<KeyCode>(code);
            return true;
        }
    }
    return false;
}

}  // namespace platform

void RegisterKeyCodeTypes() {
    using namespace platform;
    EnumInfo& e = TypeRegistry::Instance().AddEnum("KeyCode", typeid(KeyCode), "");
    for (const auto& [name, code] : Names()) e.members.emplace_back(name, code);
}
