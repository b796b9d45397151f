#pragma once
// gameshell-pack new DIR [--name NAME]: a minimal runnable game in an empty or missing folder: content/
// (manifest, preload.lua and main.lua, a scene, a template, a picture), app/ (settings.json with freshly
// generated development values, the scenes and built-in resources the client boots from) and a README.
// Everything is written into a temporary folder beside DIR and moved into place at the end, so a failure
// leaves nothing behind.
#include <filesystem>
#include <string>

struct PackNewOptions {
    std::filesystem::path dir;
    std::string name;  // empty: the folder's name
};

// Throws PackError with a clear message on bad input. Returns the name used.
std::string RunPackNew(const PackNewOptions& options);
