#pragma once
// The screen the screen-space canvases fill. Root overlay canvases (and screen-space camera canvases
// without a camera) get a rectangle of screen size / scale factor centred on the screen and the scale
// factor as their scale, so their world coordinates are screen pixels from the lower-left corner. A
// screen-space camera canvas with its camera gets the same rectangle placed at its plane distance in front
// of the camera, facing it and scaled to fill the view, so it covers the same pixels.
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
