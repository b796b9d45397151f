#pragma once
// Switches an image's solid-colour mode, when the image has the solid-colour component.
namespace platform {
class Image;
}

class UIImageColorExtention {
public:
    static void SetSolidColor(platform::Image* image, bool active);
};
