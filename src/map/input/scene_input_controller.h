#pragma once
// Press, click, drag, release and two-finger pinch on the scene behind the UI, reported to Lua callbacks.
// While a drag or pinch runs it switches the UI event system off so UI elements do not react; it can give
// the UI priority or lock input altogether. msInputActive is the global switch the UI root sets.
#include "lua/lua_delegates.h"
#include "platform/core/behaviour.h"
#include "platform/core/ref.h"
#include "platform/math/plane.h"
#include "platform/math/vector2.h"
#include "platform/math/vector3.h"

namespace platform {
class EventSystem;
}

class SceneInputController : public platform::Behaviour {
public:
    // Global switch for every instance; false while the UI root blocks input.
    static inline bool msInputActive = true;

    bool inputLock = false;
    bool uiInputPrioritizeMode = false;
    bool waitInputClear = false;
    LuaDelegateVector onEventPressed;
    LuaDelegateVector onEventClick;
    LuaDelegateVector2 onEventRelease;
    LuaDelegateVector2 onEventDragUpdate;
    LuaDelegateFloat onEventPinching;
    float triggerDragLimit = 0.1f;
    float triggerPinchLimit = 0.1f;

    SceneInputController& operator=(const SceneInputController& o);

    // The camera of this object, looked up on first use (null until the object has one).
    platform::Component* mainCamera();
    // The point of the plane z = 0 under a screen point; zero when the ray misses it (or there is no camera).
    platform::Vector3 ScreenToScenePoint(const platform::Vector2& screenPos);
    platform::Vector3 ScreenToSceneVector(const platform::Vector2& s1, const platform::Vector2& s2);
    void SetInputLock(bool flag);
    void SetUIInputPrioritizeMode(bool flag);

    void Update() override;

    // State, for tests and the debugger.
    bool isDragging() const { return m_IsDragging; }
    bool isPinching() const { return m_IsPinching; }
    bool notClick() const { return m_NotClick; }
    int curDragIdx() const { return m_curDragIdx; }

private:
    void Hold(const platform::Vector2& p);
    void Release(const platform::Vector2& p);
    void Pinch(const platform::Vector2& a, const platform::Vector2& b);
    void SwitchEventSystemOff();
    void SwitchEventSystemOn();

    platform::Ref<platform::Component> m_Camera;
    platform::Plane m_TouchPanel{platform::Vector3{0.0f, 0.0f, -1.0f}, platform::Vector3{0.0f, 0.0f, 0.0f}};
    bool m_NotClick = false;
    bool m_IsDragging = false;
    int m_curDragIdx = -1;
    platform::Vector2 m_LastPosition;
    bool m_IsPinching = false;
    float m_LastPinching = -1.0f;
    platform::Ref<platform::EventSystem> eventSystem;
};
