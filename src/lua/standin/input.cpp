/*
 * Remembers for each injected key the frame in which it goes down, and answers queries by
 * comparing that frame with the current one. InjectKeyDown writes the map and GetKeyDown reads it,
 * both under g_Mutex.
 */
#include "lua/standin/input.h"

#include <map>
#include <mutex>

#include "platform/core/time.h"
#include "platform/core/world.h"
#include "platform/reflect/type_builder.h"

namespace platform {
namespace {
std::mutex g_Mutex;
std::map<KeyCode, int> g_DownFrame;  // key -> the frame in which it went down
}  // namespace

bool Input::GetKeyDown(KeyCode key) {
    std::lock_guard lock(g_Mutex);
    auto it = g_DownFrame.find(key);
    // Entries are not erased; they stop matching once the frame count moves on. Without a current
    // world the answer is false.
    return it != g_DownFrame.end() && World::CurrentOrNull() && it->second == Time::frameCount();
}

void Input::InjectKeyDown(KeyCode key) {
    std::lock_guard lock(g_Mutex);
    World* world = World::CurrentOrNull();
    // At frame count 10, a key injected between frames is stored for 11, one injected inside the
    // frame for 10. A repeat replaces the stored frame.
    const bool between = !world || !world->inFrame();
    g_DownFrame[key] = world ? Time::frameCount() + (between ? 1 : 0) : 1;
}

}  // namespace platform

void RegisterInputTypes() {
    using namespace platform;
    RegisterEnum<KeyCode>(
        "KeyCode",
        {{"None", 0},      {"Backspace", 8},   {"Tab", 9},          {"Return", 13},     {"Escape", 27},
         {"Space", 32},    {"Alpha0", 48},     {"Alpha1", 49},      {"Alpha2", 50},     {"Alpha3", 51},
         {"Alpha4", 52},   {"Alpha5", 53},     {"Alpha6", 54},      {"Alpha7", 55},     {"Alpha8", 56},
         {"Alpha9", 57},   {"A", 97},          {"D", 100},          {"S", 115},         {"W", 119},
         {"UpArrow", 273}, {"DownArrow", 274}, {"RightArrow", 275}, {"LeftArrow", 276}, {"F1", 282},
         {"Mouse0", 323},  {"Mouse1", 324}});
    Register<Input>("Input")
        .Static()
        .StaticMethod("GetKeyDown", &Input::GetKeyDown, {"key"})
        .StaticMethod("InjectKeyDown", &Input::InjectKeyDown, {"key"});
}
