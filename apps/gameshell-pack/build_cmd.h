#pragma once
// gameshell-pack build: a plain content folder and its manifest -> a CDN folder (bundles, catalog with its
// hash file, version file) and, with a built-in folder, what ships inside the application.
//
// Manifest (content.json at the top of the content folder):
//   { "version": "1.2.37", "buildnum": "15",
//     "groups": [ { "name": "lua", "include": ["Lua/**", "LuaFramework/**"], "builtin": true },
//                 { "name": "ui", "include": ["ui/**"], "labels": ["ui"] } ],
//     "labels": [ { "include": ["icons/**"], "labels": ["icons"] } ] }
// A file belongs to the first group whose patterns match ("**" any path, "*" within a segment, "?" one
// character); files that match none go to the group "default". Files under "Resources/" are not packed:
// they are the application's built-in resources and are copied into the built-in folder.
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>

struct PackBuildOptions {
    std::filesystem::path source;
    std::filesystem::path output;
    std::filesystem::path builtin;   // empty: no built-in output
    std::filesystem::path manifest;  // empty: <source>/content.json
    std::string version;             // overrides the manifest's
    std::string buildnum;
    // The last release's output folder: scripts whose plain text is unchanged keep their encrypted bytes.
    std::filesystem::path previous;
    // Scripts are encrypted with it; asked for only when the folder has scripts.
    std::function<std::string()> scriptKey;
    bool quiet = false;
};

struct PackBuildResult {
    std::string version;
    int bundles = 0;
    int locations = 0;
    std::uint64_t bytes = 0;
    std::filesystem::path catalog;
};

// The manifest's file patterns: '/'-separated, "**" crosses segments, "*" and "?" do not.
bool PackGlob(std::string_view pattern, std::string_view path);

// Throws PackError with a clear message on bad input.
PackBuildResult RunPackBuild(const PackBuildOptions& options);
