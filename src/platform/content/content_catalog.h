#pragma once
// The catalog file: which bundles exist (name, size, SHA-256, load path) and which keys they hold.
//
// {
//   "format": 1,
//   "version": "1.2.37",
//   "bundles":   [ { "name": "lua.zip", "size": 1234, "sha256": "<64 hex>", "loadPath": "bundles/lua.zip" }
//   ], "locations": [ { "key": "Assets/Contents/Lua/main.lua.bytes", "type": "TextAsset", "bundle":
//   "lua.zip",
//                    "entry": "Lua/main.lua.bytes", "labels": ["lua"], "dependencies": [] } ]
// }
//
// "loadPath" may hold placeholders ("{AppDataPath}/Content/bundles/lua.zip"); when it is relative it is
// read beside the catalog. It defaults to the bundle name.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/content/resource_location.h"
#include "platform/core/status.h"

namespace platform {

struct CatalogBundle {
    std::string name;
    std::uint64_t size = 0;
    std::string sha256;
    std::string loadPath;
};

struct CatalogLocation {
    std::string key;
    ResourceType type = ResourceType::TextAsset;
    std::string bundle;
    std::string entry;
    std::vector<std::string> labels;
    std::vector<std::string> dependencies;  // further bundles the asset needs
};

struct ContentCatalog {
    static constexpr int kFormat = 1;

    int format = kFormat;
    std::string version;
    std::vector<CatalogBundle> bundles;
    std::vector<CatalogLocation> locations;

    // Parses and validates; a failure's message names the field.
    static Result<ContentCatalog> Parse(std::string_view json);
    // The same through a parsed document: slower, and what names the fault of a catalog Parse refused.
    static Result<ContentCatalog> ParseDocument(std::string_view json);
    // Checks what Parse checks on a catalog built in memory; empty when valid.
    std::string Validate() const;
    std::string ToJson(int indent = -1) const;
};

// Lowercase hexadecimal of exactly 64 digits.
bool IsSha256Hex(std::string_view text);

}  // namespace platform
