#pragma once
// Reports every touch's start, move and end to Lua, and tells it when a touch starts on a UI element.
#include "lua/lua_delegates.h"
#include "platform/core/behaviour.h"

class GlobalUIClick : public platform::Behaviour {
public:
    LuaDelegateVoid onClickUI;
    LuaDelegateIntVector onTouchStart;
    LuaDelegateIntVector onTouchDrag;
    LuaDelegateIntVector onTouchEnd;

    int HandleTouchMax() const { return m_HandleTouchMax; }
    void SetHandleTouchMax(int n) { m_HandleTouchMax = n; }

    void Update() override;

private:
    int m_HandleTouchMax = 2;
};
