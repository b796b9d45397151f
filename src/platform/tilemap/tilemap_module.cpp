/*
 * Registers the grid, tile, tilemap and palette types by reflection, after running the reflect and
 * UI registrations.
 */
#include "platform/tilemap/tilemap_module.h"

#include "platform/reflect/reflect_module.h"
#include "platform/reflect/type_builder.h"
#include "platform/ui/ui_module.h"

namespace platform {

// At the end of each class's .cpp.
void RegisterGridTypes();
void RegisterTileTypes();
void RegisterTilemapTypes();
void RegisterTilePaletteTypes();

void RegisterPlatformTilemapModule() {
    // The static's initialiser runs once, on the first call. Nothing it calls may enter this
    // function again, since that is undefined.
    static const bool registered = [] {
        RegisterPlatformReflectModule();
        RegisterPlatformUiModule();
        RunRegistration(&RegisterGridTypes);
        RunRegistration(&RegisterTileTypes);
        RunRegistration(&RegisterTilemapTypes);
        RunRegistration(&RegisterTilePaletteTypes);
        return true;
    }();
    (void)registered;
}

}  // namespace platform
