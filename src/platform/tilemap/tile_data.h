#pragma once
// What a tile asset tells the tilemap about one cell: the sprite to draw, its tint and its flags.
#include <cstdint>

#include "platform/core/ref.h"
#include "platform/graphics/sprite.h"
#include "platform/math/color.h"

namespace platform {

// Values fixed: scripts pass them as numbers.
enum class TileFlags : std::uint32_t {
    None = 0,
    LockColor = 1,  // the tilemap's SetColor leaves the tile's colour alone
};

constexpr TileFlags operator|(TileFlags a, TileFlags b) {
    return static_cast<TileFlags>(static_cast<std::uint32_t>(a) | static_cast<std::uint32_t>(b));
}
constexpr bool HasFlag(TileFlags set, TileFlags flag) {
    return (static_cast<std::uint32_t>(set) & static_cast<std::uint32_t>(flag)) != 0;
}

struct TileData {
    Ref<Sprite> sprite;
    Color color = Color::white();
    TileFlags flags = TileFlags::LockColor;
};

}  // namespace platform
