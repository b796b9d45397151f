/*
 * Holds the simulated screen, the device names and the random generator as process-wide state
 * behind static accessors. Each group lives in a function-local static, created with its defaults
 * on first use. Configure overwrites the size and names from the settings, while the other setters
 * store values for the getters to return. Nothing is locked, and the state outlives a single
 * ClientHost.
 */
#include "client/host_device.h"

#include <unistd.h>

#include <cstdio>

#include "platform/settings/settings.h"

namespace shell_host {

namespace {

struct ScreenState {
    int width = 1920;
    int height = 1080;
    int sleepTimeout = -2;  // the system setting
    ScreenOrientation orientation = ScreenOrientation::LandscapeLeft;
    bool rotate[4] = {true, true, true, true};
};

ScreenState& S() {
    static ScreenState state;
    return state;
}

struct DeviceState {
    std::string model = "headless";
    std::string name;
};

DeviceState& D() {
    static DeviceState state = [] {
        DeviceState d;
        char host[256] = {};
        // One byte less than the buffer is offered, so the zeroed last byte ends even a truncated
        // name. A failed call or an empty host name gives "gameshell".
        d.name = ::gethostname(host, sizeof host - 1) == 0 && host[0] ? host : "gameshell";
        return d;
    }();
    return state;
}

struct RandomState {
    std::uint32_t seed = 0;
    std::mt19937 generator;
};

RandomState& R() {
    static RandomState state;
    return state;
}

}  // namespace

// The size falls back to 1920 x 1080 on each call, but a model or name missing from the settings
// leaves the stored one as it is.
void Screen::Configure(const platform::Settings& settings) {
    auto& s = S();
    const auto w = settings.GetInt("screen.width", 1920);
    const auto h = settings.GetInt("screen.height", 1080);
    // Both values are checked before either is stored, so a bad height leaves the old width in
    // place. 1 and 16384 pass, 0 and 16385 throw, and the casts below lose nothing within that
    // range.
    for (auto [key, value] : {std::pair{"screen.width", w}, std::pair{"screen.height", h}})
        if (value < 1 || value > 16384)
            throw platform::SettingsError(std::string("\"") + key + "\": expected 1 to 16384 pixels, got " +
                                          std::to_string(value));
    s.width = static_cast<int>(w);
    s.height = static_cast<int>(h);
    if (auto model = settings.FindString("device.model")) D().model = *model;
    if (auto name = settings.FindString("device.name")) D().name = *name;
}

int Screen::width() {
    return S().width;
}
int Screen::height() {
    return S().height;
}
platform::Rect Screen::safeArea() {
    return platform::Rect(0.0f, 0.0f, static_cast<float>(S().width), static_cast<float>(S().height));
}
int Screen::sleepTimeout() {
    return S().sleepTimeout;
}
void Screen::SetSleepTimeout(int timeout) {
    S().sleepTimeout = timeout;
}
ScreenOrientation Screen::orientation() {
    return S().orientation;
}
void Screen::SetOrientation(ScreenOrientation orientation) {
    S().orientation = orientation;
}
void Screen::SetAutorotate(bool portrait, bool portraitUpsideDown, bool landscapeLeft, bool landscapeRight) {
    // The autorotateTo getters rely on this index order. It starts at 0, unlike the
    // ScreenOrientation values, which start at 1.
    auto& r = S().rotate;
    r[0] = portrait;
    r[1] = portraitUpsideDown;
    r[2] = landscapeLeft;
    r[3] = landscapeRight;
}
bool Screen::autorotateToPortrait() {
    return S().rotate[0];
}
bool Screen::autorotateToPortraitUpsideDown() {
    return S().rotate[1];
}
bool Screen::autorotateToLandscapeLeft() {
    return S().rotate[2];
}
bool Screen::autorotateToLandscapeRight() {
    return S().rotate[3];
}

std::string SystemInfo::deviceModel() {
    return D().model;
}
std::string SystemInfo::deviceName() {
    return D().name;
}

// The seed is kept beside the generator because std::mt19937 cannot give it back. The same seed
// restarts the same sequence of numbers.
void Random::InitState(std::uint32_t seed) {
    R().seed = seed;
    R().generator.seed(seed);
}
std::uint32_t Random::seed() {
    return R().seed;
}
std::mt19937& Random::generator() {
    return R().generator;
}

std::string RectText(const platform::Rect& rect) {
    // snprintf cuts a longer text to 159 characters and the terminator instead of writing past the
    // buffer.
    char text[160];
    std::snprintf(text, sizeof text, "(x:%.2f, y:%.2f, width:%.2f, height:%.2f)", rect.x, rect.y, rect.width,
                  rect.height);
    return text;
}

}  // namespace shell_host
