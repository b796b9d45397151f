#pragma once
// The screen the screen-space canvases fill. Root canvases drawn in screen space (overlay, or camera
// without a camera conversion) get a rectangle of screen size / scale factor centred on the screen and the
// scale factor as their scale, so their world coordinates are screen pixels from the lower-left corner.
namespace platform {

class CanvasScreen {
public:
    static int width();
    static int height();
    static void SetSize(int width, int height);  // sizes below 1 are ignored; 1920 x 1080 until set
    // Dots per inch of the screen; 0 while unknown (offscreen, or a display that does not say).
    static float dpi();
    static void SetDpi(float dpi);
    // Places every enabled root canvas of the current world that is not in world space.
    static void FitRootCanvases();
};

}  // namespace platform
