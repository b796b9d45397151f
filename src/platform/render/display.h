#pragma once
// The size in pixels of the screen the cameras draw to. The renderer sets it from its window or offscreen
// frame; headless runs keep the size the application configured (1280 x 720 until then).
namespace platform {

class Display {
public:
    static int width();
    static int height();
    static void SetSize(int width, int height);  // sizes below 1 are ignored
};

}  // namespace platform
