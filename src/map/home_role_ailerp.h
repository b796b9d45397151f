#pragma once
// A path follower for the home characters: mirrors the character to face where it walks and tells the
// scripts, every frame while it stands at the end of its path, that it got there.
#include "lua/lua_delegates.h"
#include "platform/math/vector3.h"
#include "platform/pathfinding/ai_lerp.h"

class HomeRole_AILerp : public platform::AILerp {
public:
    platform::Vector3 leftScale{-1.0f, 1.0f, 1.0f};
    LuaDelegateVoid pathEndFunc;
    float setScaleThreshold = 0.0001f;

    void Update() override;
};
