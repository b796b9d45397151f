#pragma once
// Templates shipped inside the application (the built-in resources, <app data>/Resources), never from the
// downloadable content.
#include <string_view>

namespace platform {
class SceneObject;
}

class BuiltinResources {
public:
    // The template of that name (no extension), or null when there is none or it cannot be read (logged).
    // Through the content system when one is current; otherwise read from the application data folder of
    // the current settings. Templates read directly are kept for the life of the world.
    static platform::SceneObject* LoadTemplate(std::string_view name);
};
