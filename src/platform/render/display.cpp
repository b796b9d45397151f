/*
 * Holds the process-wide screen size; SetSize changes both sides or neither, so SetSize(0, 720)
 * leaves 1280 x 720.
 */
#include "platform/render/display.h"

namespace platform {
namespace {
int g_Width = 1280;
int g_Height = 720;
}  // namespace

int Display::width() {
    return g_Width;
}

int Display::height() {
    return g_Height;
}

void Display::SetSize(int width, int height) {
    if (width < 1 || height < 1) return;
    g_Width = width;
    g_Height = height;
}

}  // namespace platform
