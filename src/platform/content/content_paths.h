#pragma once
// Checks on names and paths that arrive in catalogs and bundles, so that nothing read from outside
// can address a file beyond the folder it belongs in.
#include <string>
#include <string_view>

namespace platform {

// A relative path of '/'-separated segments: not empty, not absolute, no drive letter, no backslash,
// no empty, "." or ".." segment, no control character.
bool IsSafeRelativePath(std::string_view path);

// A bundle name becomes a folder name in the cache: letters, digits, '.', '_', '-' only, not starting
// with '.', at most 128 characters.
bool IsValidBundleName(std::string_view name);

// True for ids with a URL scheme ("https://", "file://", ...); anything else is a local path.
bool HasUrlScheme(std::string_view id);

// Joins a relative path to a base that is a folder or a URL ("a/b/catalog.json" + "x.zip" -> "a/b/x.zip").
std::string ResolveBeside(std::string_view baseFileOrUrl, std::string_view relative);

// The last segment of a path or URL, without query or fragment.
std::string_view LastSegment(std::string_view pathOrUrl);

}  // namespace platform
