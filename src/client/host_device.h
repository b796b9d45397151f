#pragma once
// What the boot sequence and the start scene need of the screen, the device and the engine's random
// generator. The engine layer has none of these yet; this adapter keeps them in one place, read from the
// settings ("screen.width", "screen.height", "device.model", "device.name"), until it has.
#include <cstdint>
#include <random>
#include <string>

#include "platform/math/rect.h"

namespace platform {
class Settings;
}

namespace shell_host {

enum class ScreenOrientation {
    Portrait = 1,
    PortraitUpsideDown = 2,
    LandscapeLeft = 3,
    LandscapeRight = 4,
    AutoRotation = 5
};

class Screen {
public:
    // Reads the screen size from the settings (default 1920 x 1080, landscape).
    static void Configure(const platform::Settings& settings);
    static int width();
    static int height();
    // The whole screen: a headless device has no notch.
    static platform::Rect safeArea();

    static constexpr int NeverSleep = -1;
    static int sleepTimeout();
    static void SetSleepTimeout(int timeout);
    static ScreenOrientation orientation();
    static void SetOrientation(ScreenOrientation orientation);
    // Which orientations automatic rotation may choose.
    static void SetAutorotate(bool portrait, bool portraitUpsideDown, bool landscapeLeft,
                              bool landscapeRight);
    static bool autorotateToPortrait();
    static bool autorotateToPortraitUpsideDown();
    static bool autorotateToLandscapeLeft();
    static bool autorotateToLandscapeRight();
};

class SystemInfo {
public:
    static std::string deviceModel();
    static std::string deviceName();
};

// The engine's global random generator.
class Random {
public:
    static void InitState(std::uint32_t seed);
    static std::uint32_t seed();
    static std::mt19937& generator();
};

// The engine's text form of a rectangle: "(x:0.00, y:0.00, width:1920.00, height:1080.00)".
std::string RectText(const platform::Rect& rect);

}  // namespace shell_host
