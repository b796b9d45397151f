#pragma once
// A larger touch area for a joystick: the joystick jumps to where the finger lands, gets the drag, and goes
// back afterwards; a plain tap is reported to Lua.
#include "lua/lua_delegates.h"
#include "platform/core/behaviour.h"
#include "platform/core/ref.h"
#include "platform/math/vector3.h"
#include "platform/ui/event_handlers.h"

class TouchJoystick;
namespace platform {
class Canvas;
class Image;
}  // namespace platform

class TouchJoystickPanel : public platform::Behaviour,
                           public platform::IBeginDragHandler,
                           public platform::IDragHandler,
                           public platform::IEndDragHandler,
                           public platform::IPointerClickHandler {
public:
    platform::Ref<TouchJoystick> targetJoy;
    LuaDelegateVector onClickFun;

    TouchJoystickPanel& operator=(const TouchJoystickPanel& o);

    void Start() override;
    void OnEnable() override;
    void OnDisable() override;
    void OnBeginDrag(const platform::PointerEventData& eventData) override;
    void OnDrag(const platform::PointerEventData& eventData) override;
    void OnEndDrag(const platform::PointerEventData& eventData) override;
    void OnPointerClick(const platform::PointerEventData& eventData) override;

    bool isDrag() const { return m_IsDrag; }

private:
    platform::Ref<platform::Canvas> _canvas;
    bool m_IsDrag = false;
    platform::Ref<platform::Image> targetImg;
    platform::Vector3 targetStartPos;
};
