#pragma once
// Stand-in until the engine's input module lands: key presses injected by tests and input scripts.
#include "lua/standin/key_code.h"

namespace platform {

class Input {
public:
    // True during the frame in which the key went down.
    static bool GetKeyDown(KeyCode key);
    // The key goes down in the next frame (or in the current one when called before its Update).
    static void InjectKeyDown(KeyCode key);
};

}  // namespace platform
