#pragma once
// Reads JSON text that comes from outside (settings, scenes, catalogs, preferences, requests). Whatever the
// JSON library raises while reading (a syntax error, a number too large for a double, a bad escape) comes
// back as one Error that says where, so each reader can name its own file in its own error type and no
// library exception or library wording escapes to the user.
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

namespace platform {

class JsonReader {
public:
    struct Error {
        std::size_t line = 0;    // 1-based
        std::size_t column = 0;  // 1-based, in bytes
        std::string key;     // path to the value being read: "screen.width", "objects[2].name"; may be empty
        std::string reason;  // what is wrong, without the library's prefixes

        // "line 1, column 25, key screen.width: number overflow parsing '1e400'"
        std::string ToString() const;
    };

    // The document, or nullopt with *error filled (error may be null). Never throws a library exception.
    template <class Json>
    static std::optional<Json> Parse(std::string_view text, Error* error);

    // The reason of a library exception raised after parsing (a value of the wrong type), without the
    // library's "[json.exception...]" prefix.
    static std::string Reason(const std::exception& e);
};

extern template std::optional<nlohmann::json> JsonReader::Parse<nlohmann::json>(std::string_view, Error*);
extern template std::optional<nlohmann::ordered_json> JsonReader::Parse<nlohmann::ordered_json>(
    std::string_view, Error*);

}  // namespace platform
