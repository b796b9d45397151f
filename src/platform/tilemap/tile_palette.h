#pragma once
// Tiles authored with a scene: each entry a name, a sprite and a colour. The palette owns the tile assets it
// makes from them, so scripts that paint a tilemap at run time (map marks, a floor) take their tiles here;
// tilemaps keep them weakly, so the palette lives as long as the tilemaps it paints.
#include <memory>
#include <string>
#include <vector>

#include "platform/core/behaviour.h"
#include "platform/core/ref.h"
#include "platform/graphics/sprite.h"
#include "platform/math/color.h"
#include "platform/tilemap/tile.h"

namespace platform {

struct TilePaletteEntry {
    std::string name;
    Ref<Sprite> sprite;
    Color color = Color::white();
};

class TilePalette : public Behaviour {
public:
    TilePalette() = default;
    // Copies the entries; the copy makes its own tiles.
    TilePalette& operator=(const TilePalette& o);

    std::vector<TilePaletteEntry> entries;

    // The tile of the first entry of that name (made on first use), or null.
    Tile* GetTile(const std::string& name);
    int tileCount() const { return static_cast<int>(entries.size()); }

private:
    std::vector<std::unique_ptr<Tile>> m_Tiles;  // by entry index, made on first use
};

}  // namespace platform
