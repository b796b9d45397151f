#pragma once
// Forwards the pointer and drag notifications of a UI element to Lua callbacks, each called with (the
// listener's scene object, the pointer event data) when set. Errors in the callbacks are not caught here.
#include "lua/lua_delegates.h"
#include "platform/core/behaviour.h"
#include "platform/ui/event_handlers.h"

class LuaUIEventListener : public platform::Behaviour,
                           public platform::IPointerClickHandler,
                           public platform::IPointerDownHandler,
                           public platform::IPointerEnterHandler,
                           public platform::IPointerExitHandler,
                           public platform::IPointerUpHandler,
                           public platform::IBeginDragHandler,
                           public platform::IDragHandler,
                           public platform::IEndDragHandler {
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
    void OnPointerClick(const platform::PointerEventData& eventData) override;
    void OnPointerDown(const platform::PointerEventData& eventData) override;
    void OnPointerEnter(const platform::PointerEventData& eventData) override;
    void OnPointerExit(const platform::PointerEventData& eventData) override;
    void OnPointerUp(const platform::PointerEventData& eventData) override;
    void OnBeginDrag(const platform::PointerEventData& eventData) override;
    void OnDrag(const platform::PointerEventData& eventData) override;
    void OnEndDrag(const platform::PointerEventData& eventData) override;

private:
    void Forward(const UIEventDataDelegate& callback, const platform::PointerEventData& eventData);
};
