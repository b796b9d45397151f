#pragma once
// Installs a Lua handler for an animation state machine's state events, on its AnimatorHelper.
#include "lua/lua_delegates.h"

namespace platform {
class Animator;
}

class AnimatorExtensions {
public:
    static void SetPostEvent(platform::Animator* self, LuaAnimatorPostEvent handle);
};
