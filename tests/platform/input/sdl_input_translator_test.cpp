// Window events as the input queue sees them (events built by hand; no window needed).
#include <SDL.h>
#include <gtest/gtest.h>

#include <string>

#include "platform/input/sdl_input_translator.h"

namespace platform {
namespace {

// Flattens events into "kind:id@x,y " items, so one string comparison catches an extra, missing or
// misordered event as well as a wrong field. Coordinates are cut to int, and each item ends in a
// space, the last one too, which is why the expected strings do.
std::string Describe(const std::vector<InputEvent>& events) {
    std::string s;
    for (const InputEvent& e : events)
        s += std::to_string(static_cast<int>(e.kind)) + ":" + std::to_string(e.id) + "@" +
             std::to_string(static_cast<int>(e.position.x)) + "," +
             std::to_string(static_cast<int>(e.position.y)) + " ";
    return s;
}

TEST(SdlInputTranslator, MouseFingersWheelAndKeys) {
    // One translator serves the cases in order, because it remembers the left button: the same
    // SDL_MOUSEMOTION gives kind 4 before the press and kind 1 after it. Moving a case can change
    // its result.
    SdlInputTranslator t;
    // The height turns y over: window y 100 in a frame 600 high becomes 600 - 100 = 500.
    t.SetFrameSize(800, 600);
    SDL_Event e{};
    struct Case {
        const char* name;
        std::function<void(SDL_Event&)> fill;
        const char* events;
    } cases[] = {
        {"hover",
         [](SDL_Event& e) {
             e.type = SDL_MOUSEMOTION;
             e.motion.x = 10;
             e.motion.y = 100;
         },
         "4:0@10,500 "},
        {"left press is finger 0, y from the bottom",
         [](SDL_Event& e) {
             e.type = SDL_MOUSEBUTTONDOWN;
             e.button.button = SDL_BUTTON_LEFT;
             e.button.x = 10;
             e.button.y = 100;
         },
         "0:0@10,500 "},
        {"dragging moves finger 0",
         [](SDL_Event& e) {
             e.type = SDL_MOUSEMOTION;
             e.motion.x = 20;
             e.motion.y = 100;
         },
         "1:0@20,500 "},
        {"release",
         [](SDL_Event& e) {
             e.type = SDL_MOUSEBUTTONUP;
             e.button.button = SDL_BUTTON_LEFT;
             e.button.x = 20;
             e.button.y = 100;
         },
         "2:0@20,500 "},
        {"right button",
         [](SDL_Event& e) {
             e.type = SDL_MOUSEBUTTONDOWN;
             // Reported as kind 5 with id 1, not as a finger; y 600 is the bottom edge, hence 0.
             e.button.button = SDL_BUTTON_RIGHT;
             e.button.x = 1;
             e.button.y = 600;
         },
         "5:1@1,0 "},
        {"wheel scrolls",
         [](SDL_Event& e) {
             e.type = SDL_MOUSEWHEEL;
             // The scroll amount travels in position.y with its sign kept.
             e.wheel.y = -2;
         },
         "7:0@0,-2 "},
        {"a touch finger gets its own id",
         [](SDL_Event& e) {
             e.type = SDL_FINGERDOWN;
             e.tfinger.fingerId = 77;
             // Touch coordinates are fractions of the frame: 0.5 * 800 = 400 and 600 - 0.25 * 600
             // = 450.
             e.tfinger.x = 0.5f;
             e.tfinger.y = 0.25f;
         },
         "0:10@400,450 "},
        {"and keeps it",
         [](SDL_Event& e) {
             e.type = SDL_FINGERUP;
             // The same SDL id must find id 10 again, or the release would not match its press.
             e.tfinger.fingerId = 77;
             e.tfinger.x = 0.5f;
             e.tfinger.y = 0.5f;
         },
         "2:10@400,300 "},
        {"the back key is Escape",
         [](SDL_Event& e) {
             e.type = SDL_KEYDOWN;
             e.key.keysym.sym = SDLK_AC_BACK;
         },
         "8:27@0,0 "},
        {"key repeats are not presses",
         [](SDL_Event& e) {
             e.type = SDL_KEYDOWN;
             // A non-zero repeat yields no event at all.
             e.key.repeat = 1;
             e.key.keysym.sym = SDLK_a;
         },
         ""},
        {"letters",
         [](SDL_Event& e) {
             e.type = SDL_KEYUP;
             e.key.keysym.sym = SDLK_w;
         },
         "9:119@0,0 "},
    };
    for (const Case& c : cases) {
        e = SDL_Event{};
        c.fill(e);
        EXPECT_EQ(Describe(t.Translate(&e)), c.events) << c.name;
    }
}

}  // namespace
}  // namespace platform
