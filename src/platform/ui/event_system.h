#pragma once
// The UI event system: turns the frame's touches (and the mouse wheel) into pointer notifications for the
// objects under them, through the screen-space canvases.
//
// Per finger: a press goes to the hit object's down handler (or, without one, its click handler), with
// enter before it; the drag handler above the hit object gets initialise-potential-drag; moving beyond
// pixelDragThreshold from the press starts the drag (begin drag, then drag every frame the pointer moves),
// and a dragging pointer no longer clicks; the release sends up, then click when the release hits the
// pressed object's click handler and the press is still eligible, else drop when dragging; end drag; exit.
// The drag keeps its object when the pointer leaves it. Only the current system (the last one enabled)
// runs; a disabled system forgets its pointers, so a press made before it was switched off never clicks.
#include <map>
#include <vector>

#include "platform/core/behaviour.h"
#include "platform/core/ref.h"
#include "platform/ui/pointer_event_data.h"
#include "platform/ui/ui_raycaster.h"

namespace platform {

class SceneObject;

enum class PointerEventKind : int {
    Enter,
    Exit,
    Down,
    Up,
    Click,
    InitializePotentialDrag,
    BeginDrag,
    Drag,
    EndDrag,
    Drop,
    Scroll
};

class EventSystem : public Behaviour {
public:
    EventSystem() = default;
    EventSystem& operator=(const EventSystem& o);

    static EventSystem* current();

    int pixelDragThreshold() const { return m_PixelDragThreshold; }
    void SetPixelDragThreshold(int pixels) { m_PixelDragThreshold = pixels < 0 ? 0 : pixels; }

    // Whether the finger's pointer is over a UI element (any finger when fingerId is -1).
    bool IsPointerOverGameObject(int fingerId = -1);
    SceneObject* currentSelectedGameObject() const { return m_Selected.Get(); }
    void SetSelectedGameObject(SceneObject* selected);
    bool alreadySelecting() const { return m_Selecting; }

    // Hits under a screen point, top-most first (the candidates as of this frame).
    std::vector<RaycastResult> RaycastAll(const Vector2& screen);
    // The pointer data of a finger that is down, or null.
    const PointerEventData* GetPointerData(int fingerId) const;

    // Sends a notification to the enabled handlers of that kind on the object (not its parents); returns
    // whether there was one.
    static bool Execute(SceneObject* target, PointerEventKind kind, const PointerEventData& data);
    // The nearest object at or above `from` with an enabled handler of that kind, or null.
    static SceneObject* GetEventHandler(SceneObject* from, PointerEventKind kind);
    // Execute on GetEventHandler(from): the handler object that took it, or null.
    static SceneObject* ExecuteHierarchy(SceneObject* from, PointerEventKind kind,
                                         const PointerEventData& data);

    // Runs the frame's input (the Update does this for the current system).
    void Process();

    void Update() override;
    void OnEnable() override;
    void OnDisable() override;

private:
    void ProcessPress(PointerEventData& data, bool pressed, bool released);
    void ProcessMove(PointerEventData& data, SceneObject* current);
    void ProcessDrag(PointerEventData& data);
    void HandleEnterExit(PointerEventData& data, SceneObject* newEnter);
    void ReleaseAll();

    int m_PixelDragThreshold = 10;
    Ref<SceneObject> m_Selected;
    bool m_Selecting = false;
    std::map<int, PointerEventData> m_Pointers;
    std::map<int, PointerEventData> m_Released;  // per finger: the last press, for click counts
    UIRaycaster m_Raycaster;
    int m_ProcessedFrame = -1;
};

}  // namespace platform
