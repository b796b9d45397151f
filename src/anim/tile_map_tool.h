#pragma once
// Scene-authoring aid: names the tilemap and the tile an editor paints with. It has no run-time behaviour;
// it stays on its object so scenes and scripts that read its references keep working.
#include "platform/core/behaviour.h"
#include "platform/core/ref.h"

namespace platform {
class Tilemap;
class TileBase;
}  // namespace platform

class TileMapTool : public platform::Behaviour {
public:
    TileMapTool() = default;
    TileMapTool& operator=(const TileMapTool& o);
    platform::Ref<platform::Tilemap> tilemap;
    platform::Ref<platform::TileBase> tile;
};
