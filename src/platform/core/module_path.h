#pragma once
// Where the code of this process lives on disk, so that files installed beside it (the native Lua plug-in,
// the built-in font) are found relative to the installation rather than at a path fixed when it was built.
#include <filesystem>
#include <initializer_list>

namespace platform {

// The folder of the shared library or program that holds `address` (a function of the caller's module);
// the program's folder when that cannot be told, empty when neither can.
std::filesystem::path ModuleDirectory(const void* address);

// The first of `candidates` (relative ones taken from `base`) that exists, else the first candidate.
std::filesystem::path FirstExisting(const std::filesystem::path& base,
                                    std::initializer_list<std::filesystem::path> candidates);

}  // namespace platform
