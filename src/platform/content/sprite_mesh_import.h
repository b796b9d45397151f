#pragma once
// Sprite meshes as content carries them: the tight outline the pack tool computes from a picture's pixels,
// and the JSON form it stores beside a picture ("<picture>.sprite.json") or in an atlas sheet's region:
//   "mesh": { "vertices": [[x, y], ...], "triangles": [0, 1, 2, ...] }
// in pixels from the sprite rectangle's lower-left corner.
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "platform/core/status.h"
#include "platform/graphics/sprite.h"
#include "platform/math/rect.h"

namespace platform {

class Texture2D;

namespace sprite_mesh {

// Pixels with alpha at or below this are left out of the outline.
constexpr int kAlphaThreshold = 8;
// The outline is simplified to at most this many vertices where the rectangle allows it.
constexpr int kMaxVertices = 8;

// A convex outline of the pixels of `region` (texture pixels from its lower-left) with alpha above the
// threshold, grown by a pixel so nothing opaque is cut, kept inside the region, as a triangle fan. The quad
// when the region has no such pixel.
Sprite::Mesh Tight(const Texture2D& texture, const Rect& region);

nlohmann::json ToJson(const Sprite::Mesh& mesh);
// The mesh of a JSON value of the form above; only its shape is checked here (Sprite::CheckMesh checks it
// against the rectangle).
Result<Sprite::Mesh> FromJson(const nlohmann::json& value);

// The file beside a picture that holds its sprite's metadata.
std::string MetadataPath(std::string_view picture);
// {"mesh": {...}}; no mesh when the file has none.
std::string Metadata(const Sprite::Mesh& mesh);
Result<std::optional<Sprite::Mesh>> ParseMetadata(std::string_view text);

// The sheet with a tight mesh added to each region that carries none; regions that do keep theirs.
Result<std::string> SheetWithMeshes(std::string_view sheet, const Texture2D& page);

}  // namespace sprite_mesh
}  // namespace platform
