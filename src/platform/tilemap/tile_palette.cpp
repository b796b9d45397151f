/*
 * Turns authored entries into tile assets on demand and caches them by entry index, so repeated
 * requests for a name return the same tile. A tile copies its entry's sprite and colour when made,
 * so editing the entry afterwards doesn't change it.
 */
#include "platform/tilemap/tile_palette.h"

#include "platform/reflect/type_builder.h"

namespace platform {

// The unique_ptr cache can't be copied. Clearing it destroys this palette's tiles, so pointers
// taken from GetTile before the assignment must not be used after it.
TilePalette& TilePalette::operator=(const TilePalette& o) {
    Behaviour::operator=(o);
    entries = o.entries;
    m_Tiles.clear();
    return *this;
}

Tile* TilePalette::GetTile(const std::string& name) {
    for (std::size_t i = 0; i < entries.size(); ++i) {
        if (entries[i].name != name) continue;
        // The public entries list may have grown since the last call; added slots start null.
        if (m_Tiles.size() < entries.size()) m_Tiles.resize(entries.size());
        if (!m_Tiles[i]) {
            // Colour per tile, not per cell: each entry is one look.
            m_Tiles[i] = Tile::Create(name, entries[i].sprite.Get(), entries[i].color);
            // Replaces the default LockColor, which would make Tilemap::SetColor ignore cells
            // painted with this tile.
            m_Tiles[i]->SetFlags(TileFlags::None);
        }
        return m_Tiles[i].get();
    }
    return nullptr;
}

void RegisterTilePaletteTypes() {
    Register<TilePaletteEntry>("TilePaletteEntry")
        .Doc("One tile of a palette: its name, sprite and colour.")
        .Field("name", &TilePaletteEntry::name)
        .Property(
            "sprite", [](const TilePaletteEntry& e) { return e.sprite.Get(); },
            [](TilePaletteEntry& e, Sprite* s) { e.sprite = Ref<Sprite>(s); })
        .Serialized()
        .Field("color", &TilePaletteEntry::color);
    Register<TilePalette>("TilePalette")
        .Base<Behaviour>()
        .Doc("Tile assets authored with a scene, owned by it, for scripts that paint tilemaps.")
        .Field("entries", &TilePalette::entries)
        .Property("tileCount", &TilePalette::tileCount)
        .Method("GetTile", &TilePalette::GetTile, {"name"});
}

}  // namespace platform
