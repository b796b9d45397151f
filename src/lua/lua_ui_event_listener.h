#pragma once
// Forwards the pointer and drag notifications of a UI element to Lua callbacks, each called with (the
// listener's scene object, the pointer event data) when set. Errors in the callbacks are not caught here.
#include "lua/lua_delegates.h"
#include "platform/core/behaviour.h"

class LuaUIEventListener : public platform::Behaviour {
public:
    UIEventDataDelegate onPointerClick;
    UIEventDataDelegate onPointerDown;
    UIEventDataDelegate onPointerEnter;
    UIEventDataDelegate onPointerExit;
    UIEventDataDelegate onPointerUp;
    UIEventDataDelegate onBeginDrag;
    UIEventDataDelegate onDrag;
    UIEventDataDelegate onEndDrag;

    // The object's listener, added first when it has none. Null for a null object.
    static LuaUIEventListener* Get(platform::SceneObject* go);

    // A copy starts without callbacks: they belong to the scripts that set them.
    LuaUIEventListener& operator=(const LuaUIEventListener& o) {
        platform::Behaviour::operator=(o);
        return *this;
    }

    // The UI event system's notifications.
    void OnPointerClick(const platform::PointerEventData& eventData);
    void OnPointerDown(const platform::PointerEventData& eventData);
    void OnPointerEnter(const platform::PointerEventData& eventData);
    void OnPointerExit(const platform::PointerEventData& eventData);
    void OnPointerUp(const platform::PointerEventData& eventData);
    void OnBeginDrag(const platform::PointerEventData& eventData);
    void OnDrag(const platform::PointerEventData& eventData);
    void OnEndDrag(const platform::PointerEventData& eventData);

private:
    void Forward(const UIEventDataDelegate& callback, const platform::PointerEventData& eventData);
};
