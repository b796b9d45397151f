/*
 * Turns each frame's touches into enter, exit, press, click, drag and drop calls on the UI objects
 * under them, and wheel movement into scroll calls. Update runs Process on the current system; for
 * each finger Process raycasts, handles a press, then either moves and drags or drags and
 * releases. A gesture's state lives in m_Pointers under its finger id, and what the next press
 * needs for click counting moves to m_Released. ForHandlers both delivers notifications and,
 * without data, searches for handlers.
 */
#include "platform/ui/event_system.h"

#include <algorithm>

#include "platform/core/scene_object.h"
#include "platform/core/time.h"
#include "platform/core/transform.h"
#include "platform/input/input.h"
#include "platform/reflect/type_builder.h"
#include "platform/ui/event_handlers.h"
#include "platform/ui/selectable.h"

namespace platform {
namespace {

// In seconds of unscaled time from one press to the next, not from the release.
constexpr float kDoubleClickTime = 0.3f;

// Enabled systems in the order they came on, the last being the current one.
std::vector<Ref<EventSystem>>& Enabled() {
    static std::vector<Ref<EventSystem>> list;
    return list;
}

// Calls `fn` on each enabled component of the object implementing the kind's handler; returns the count.
int ForHandlers(SceneObject* target, PointerEventKind kind, const PointerEventData* data) {
    if (!target || !target->activeInHierarchy()) return 0;
    int count = 0;
    const int n = target->componentCount();
    for (int i = 0; i < n; ++i) {
        Component* c = target->GetComponentAt(i);
        auto* b = dynamic_cast<Behaviour*>(c);
        if (!b || !b->isActiveAndEnabled()) continue;
        // Null data makes this a dry run: handlers are counted but not called, which is how
        // GetEventHandler searches.
        auto call = [&](auto* handler, auto member) {
            if (!handler) return;
            ++count;
            if (data) (handler->*member)(*data);
        };
        switch (kind) {
            case PointerEventKind::Enter:
                call(dynamic_cast<IPointerEnterHandler*>(c), &IPointerEnterHandler::OnPointerEnter);
                break;
            case PointerEventKind::Exit:
                call(dynamic_cast<IPointerExitHandler*>(c), &IPointerExitHandler::OnPointerExit);
                break;
            case PointerEventKind::Down:
                call(dynamic_cast<IPointerDownHandler*>(c), &IPointerDownHandler::OnPointerDown);
                break;
            case PointerEventKind::Up:
                call(dynamic_cast<IPointerUpHandler*>(c), &IPointerUpHandler::OnPointerUp);
                break;
            case PointerEventKind::Click:
                call(dynamic_cast<IPointerClickHandler*>(c), &IPointerClickHandler::OnPointerClick);
                break;
            case PointerEventKind::InitializePotentialDrag:
                call(dynamic_cast<IInitializePotentialDragHandler*>(c),
                     &IInitializePotentialDragHandler::OnInitializePotentialDrag);
                break;
            case PointerEventKind::BeginDrag:
                call(dynamic_cast<IBeginDragHandler*>(c), &IBeginDragHandler::OnBeginDrag);
                break;
            case PointerEventKind::Drag:
                call(dynamic_cast<IDragHandler*>(c), &IDragHandler::OnDrag);
                break;
            case PointerEventKind::EndDrag:
                call(dynamic_cast<IEndDragHandler*>(c), &IEndDragHandler::OnEndDrag);
                break;
            case PointerEventKind::Drop:
                call(dynamic_cast<IDropHandler*>(c), &IDropHandler::OnDrop);
                break;
            case PointerEventKind::Scroll:
                call(dynamic_cast<IScrollHandler*>(c), &IScrollHandler::OnScroll);
                break;
        }
        // A handler may have destroyed or deactivated the object.
        if (data && (target->IsDestroyed() || !target->activeInHierarchy())) break;
    }
    return count;
}

void SendSelection(SceneObject* target, bool select) {
    if (!target || !target->activeInHierarchy()) return;
    for (int i = 0; i < target->componentCount(); ++i) {
        Component* c = target->GetComponentAt(i);
        auto* b = dynamic_cast<Behaviour*>(c);
        if (!b || !b->isActiveAndEnabled()) continue;
        if (select) {
            if (auto* h = dynamic_cast<ISelectHandler*>(c)) h->OnSelect();
        } else if (auto* h = dynamic_cast<IDeselectHandler*>(c)) {
            h->OnDeselect();
        }
    }
}

bool ShouldStartDrag(const Vector2& press, const Vector2& now, float threshold, bool useThreshold) {
    if (!useThreshold) return true;
    // Comparing squares avoids a square root. With a threshold of 10, a move of (6, 8) gives 100
    // >= 100 and starts the drag.
    return (press - now).sqrMagnitude() >= threshold * threshold;
}

}  // namespace

// Only the threshold is copied; running gestures and the selection are not.
EventSystem& EventSystem::operator=(const EventSystem& o) {
    Behaviour::operator=(o);
    m_PixelDragThreshold = o.m_PixelDragThreshold;
    return *this;
}

// When the system enabled last goes away, the one enabled before it becomes current again.
EventSystem* EventSystem::current() {
    auto& list = Enabled();
    std::erase_if(list, [](const Ref<EventSystem>& r) { return !r.Get(); });
    return list.empty() ? nullptr : list.back().Get();
}

void EventSystem::OnEnable() {
    auto& list = Enabled();
    // Removing its own old entry first moves the system to the end and keeps it from being listed
    // twice.
    std::erase_if(list, [this](const Ref<EventSystem>& r) { return !r.Get() || r.Get() == this; });
    list.push_back(Ref<EventSystem>(this));
}

void EventSystem::OnDisable() {
    ReleaseAll();
    auto& list = Enabled();
    std::erase_if(list, [this](const Ref<EventSystem>& r) { return !r.Get() || r.Get() == this; });
}

void EventSystem::ReleaseAll() {
    // Switched off in the middle of a gesture: the objects forget the pointer, nothing clicks.
    m_Pointers.clear();
}

bool EventSystem::Execute(SceneObject* target, PointerEventKind kind, const PointerEventData& data) {
    return ForHandlers(target, kind, &data) > 0;
}

SceneObject* EventSystem::GetEventHandler(SceneObject* from, PointerEventKind kind) {
    // The search starts at the object itself, so a label inside a button resolves to the button.
    // Inactive objects never match, because ForHandlers returns 0 for them.
    for (Transform* t = from ? &from->transform() : nullptr; t; t = t->parent())
        if (ForHandlers(&t->sceneObject(), kind, nullptr) > 0) return &t->sceneObject();
    return nullptr;
}

SceneObject* EventSystem::ExecuteHierarchy(SceneObject* from, PointerEventKind kind,
                                           const PointerEventData& data) {
    SceneObject* handler = GetEventHandler(from, kind);
    // Handlers on that one object are called and nothing bubbles further; a null result means no
    // object in the chain handles the kind.
    if (handler) Execute(handler, kind, data);
    return handler;
}

void EventSystem::SetSelectedGameObject(SceneObject* selected) {
    if (m_Selecting) return;  // a select handler selecting again would recurse
    if (selected == m_Selected.Get()) return;
    m_Selecting = true;
    SendSelection(m_Selected.Get(), false);
    // Changed between the two calls, so m_Selected still holds the old object during OnDeselect
    // and already holds the new one during OnSelect.
    m_Selected = Ref<SceneObject>(selected);
    SendSelection(selected, true);
    m_Selecting = false;
}

std::vector<RaycastResult> EventSystem::RaycastAll(const Vector2& screen) {
    m_Raycaster.BuildForFrame();
    std::vector<RaycastResult> hits;
    m_Raycaster.RaycastAll(screen, hits);
    return hits;
}

// The result points into m_Pointers, so it must not be kept past the finger's release, which
// erases the entry.
const PointerEventData* EventSystem::GetPointerData(int fingerId) const {
    auto it = m_Pointers.find(fingerId);
    return it == m_Pointers.end() ? nullptr : &it->second;
}

bool EventSystem::IsPointerOverGameObject(int fingerId) {
    // Asked before this frame's Process ran, the pointers may be a frame old: test the touch itself.
    m_Raycaster.BuildForFrame();
    // A negative fingerId accepts any touch, and falls back to the mouse position below when there
    // are no touches.
    for (const Touch& t : Input::touches())
        if ((fingerId < 0 || t.fingerId == fingerId) && m_Raycaster.Raycast(t.position).isValid())
            return true;
    if (fingerId < 0 && Input::touchCount() == 0) {
        const Vector3 m = Input::mousePosition();
        return m_Raycaster.Raycast({m.x, m.y}).isValid();
    }
    return false;
}

// Moving from Panel/A/Icon to Panel/B exits Icon, then A, and enters B; Panel hears nothing. With
// a null newEnter there is no common object, so the chain exits up to the root.
void EventSystem::HandleEnterExit(PointerEventData& data, SceneObject* newEnter) {
    SceneObject* old = data.pointerEnter.Get();
    if (old == newEnter) return;
    // The nearest object above both stays entered.
    SceneObject* common = nullptr;
    if (old && newEnter)
        for (Transform* t = &old->transform(); t && !common; t = t->parent())
            if (newEnter->transform().IsChildOf(*t)) common = &t->sceneObject();
    if (old) {
        for (Transform* t = &old->transform(); t && &t->sceneObject() != common; t = t->parent())
            Execute(&t->sceneObject(), PointerEventKind::Exit, data);
    }
    // Set between the two passes, so Exit handlers still read the old object from the data and
    // Enter handlers the new one.
    data.pointerEnter = Ref<SceneObject>(newEnter);
    if (newEnter) {
        // Collected before the first call, so an Enter handler that reparents objects does not
        // change who is notified.
        std::vector<SceneObject*> chain;
        for (Transform* t = &newEnter->transform(); t && &t->sceneObject() != common; t = t->parent())
            chain.push_back(&t->sceneObject());
        for (SceneObject* o : chain) Execute(o, PointerEventKind::Enter, data);
    }
}

// Process makes separate calls for press and release; for a finger merely held both flags are
// false and nothing happens.
void EventSystem::ProcessPress(PointerEventData& data, bool pressed, bool released) {
    SceneObject* current = data.currentObject();
    if (pressed) {
        data.eligibleForClick = true;
        data.delta = {};
        data.dragging = false;
        data.useDragThreshold = true;
        data.pressPosition = data.position;
        data.pointerPressRaycast = data.pointerCurrentRaycast;
        HandleEnterExit(data, current);
        SceneObject* press = ExecuteHierarchy(current, PointerEventKind::Down, data);
        // Without a Down handler the nearest Click handler becomes the press target, so an object
        // that implements only Click can still be clicked.
        if (!press) press = GetEventHandler(current, PointerEventKind::Click);
        const float now = Time::unscaledTime();
        // Presses on one target at 1.0, 1.2 and 1.6 seconds count 1, 2 and 1, since the last gap
        // is 0.4.
        if (press && press == data.lastPress.Get() && now - data.clickTime < kDoubleClickTime)
            ++data.clickCount;
        else
            data.clickCount = 1;
        data.clickTime = now;
        data.pointerPress = Ref<SceneObject>(press);
        data.lastPress = Ref<SceneObject>(press);
        data.rawPointerPress = Ref<SceneObject>(current);
        // What the press selects: the control above the hit object, or nothing.
        SceneObject* selectable = nullptr;
        for (Transform* t = current ? &current->transform() : nullptr; t && !selectable; t = t->parent()) {
            Selectable* s = t->sceneObject().GetComponent<Selectable>();
            // A control that cannot be used is passed over and the search goes on above it. If
            // none qualifies, null clears the selection.
            if (s && s->CanBeUsed()) selectable = &t->sceneObject();
        }
        SetSelectedGameObject(selectable);
        SceneObject* drag = GetEventHandler(current, PointerEventKind::Drag);
        data.pointerDrag = Ref<SceneObject>(drag);
        if (drag) Execute(drag, PointerEventKind::InitializePotentialDrag, data);
    }
    if (released) {
        // Does nothing if ProcessDrag already sent Up and cleared pointerPress.
        Execute(data.pointerPress.Get(), PointerEventKind::Up, data);
        SceneObject* clickHandler = GetEventHandler(current, PointerEventKind::Click);
        SceneObject* press = data.pointerPress.Get();
        // The object that took the press must also be the nearest Click handler under the release
        // point: pressing a button's label and releasing on its icon clicks, releasing elsewhere
        // does not.
        if (press && press == clickHandler && data.eligibleForClick)
            Execute(press, PointerEventKind::Click, data);
        else if (data.pointerDrag.Get() && data.dragging)
            ExecuteHierarchy(current, PointerEventKind::Drop, data);
        data.eligibleForClick = false;
        data.pointerPress = nullptr;
        data.rawPointerPress = nullptr;
        // EndDrag comes after Drop, and pointerDrag is cleared after both, so the drop target can
        // still read from the data what was dragged.
        if (data.pointerDrag.Get() && data.dragging)
            Execute(data.pointerDrag.Get(), PointerEventKind::EndDrag, data);
        data.dragging = false;
        data.pointerDrag = nullptr;
        HandleEnterExit(data, nullptr);
    }
}

void EventSystem::ProcessMove(PointerEventData& data, SceneObject* current) {
    HandleEnterExit(data, current);
}

void EventSystem::ProcessDrag(PointerEventData& data) {
    SceneObject* drag = data.pointerDrag.Get();
    if (!drag || !data.IsPointerMoving()) return;
    if (!data.dragging && ShouldStartDrag(data.pressPosition, data.position,
                                          static_cast<float>(m_PixelDragThreshold), data.useDragThreshold)) {
        // Drag follows further down in the same call, so the frame that passes the threshold sends
        // both.
        Execute(drag, PointerEventKind::BeginDrag, data);
        data.dragging = true;
        data.eligibleForClick = false;  // a press that became a drag never clicks
    }
    if (!data.dragging) return;
    // When a drag belongs to another object, such as a scroll view around a pressed button, the
    // button gets its Up now. Clearing pointerPress keeps the release from sending a second one.
    if (data.pointerPress.Get() != drag) {
        Execute(data.pointerPress.Get(), PointerEventKind::Up, data);
        data.eligibleForClick = false;
        data.pointerPress = nullptr;
        data.rawPointerPress = nullptr;
    }
    Execute(drag, PointerEventKind::Drag, data);
}

void EventSystem::Process() {
    // A second call in the same frame sends nothing, so no press is delivered twice.
    if (m_ProcessedFrame == Time::frameCount()) return;
    m_ProcessedFrame = Time::frameCount();
    m_Raycaster.BuildForFrame();
    std::vector<int> seen;
    for (const Touch& touch : Input::touches()) {
        seen.push_back(touch.fingerId);
        const bool pressed = touch.phase == TouchPhase::Began;
        const bool released = touch.phase == TouchPhase::Ended || touch.phase == TouchPhase::Canceled;
        auto it = m_Pointers.find(touch.fingerId);
        if (it == m_Pointers.end()) {
            // A finger already down when this system came on is not ours.
            if (!pressed) continue;
            // Starts from what the finger's last release left, which carries the click count;
            // operator[] supplies a default record the first time.
            it = m_Pointers.emplace(touch.fingerId, m_Released[touch.fingerId]).first;
        }
        PointerEventData& data = it->second;
        data.pointerId = touch.fingerId;
        // data.position still holds the previous position, so this must come before the next line:
        // x going from 100 to 108 gives 8.
        data.delta = pressed ? Vector2{} : touch.position - data.position;
        data.position = touch.position;
        data.pointerCurrentRaycast = m_Raycaster.Raycast(touch.position);
        ProcessPress(data, pressed, false);
        if (!released) {
            ProcessMove(data, data.currentObject());
            ProcessDrag(data);
        } else {
            // Dragging before the release delivers the last movement, and a drag that starts here
            // still cancels the click.
            ProcessDrag(data);
            ProcessPress(data, false, true);
        }
        // OnDisable clears m_Pointers, so data and it no longer refer to an entry.
        if (!isActiveAndEnabled()) return;  // a handler switched the system off
        if (released) {
            // Copied out first because data refers to the entry about to be erased.
            const Ref<SceneObject> lastPress = data.lastPress;
            const float clickTime = data.clickTime;
            const int clickCount = data.clickCount;
            m_Pointers.erase(touch.fingerId);
            // Keep what the next press of the finger needs for its click count.
            PointerEventData rest;
            rest.lastPress = lastPress;
            rest.clickTime = clickTime;
            rest.clickCount = clickCount;
            m_Released[touch.fingerId] = rest;
        }
    }
    // Drops entries whose touch vanished from Input without an end phase; released fingers are
    // already gone.
    std::erase_if(m_Pointers, [&](const auto& entry) {
        return std::find(seen.begin(), seen.end(), entry.first) == seen.end();
    });
    const Vector2 wheel = Input::mouseScrollDelta();
    if (wheel.sqrMagnitude() > 0.0f) {
        // A temporary record with id -1 keeps the wheel apart from the finger gestures in
        // m_Pointers.
        PointerEventData data;
        const Vector3 m = Input::mousePosition();
        data.pointerId = -1;
        data.position = {m.x, m.y};
        data.scrollDelta = wheel;
        data.pointerCurrentRaycast = m_Raycaster.Raycast(data.position);
        ExecuteHierarchy(data.currentObject(), PointerEventKind::Scroll, data);
    }
}

void EventSystem::Update() {
    // Several systems may be enabled; limiting input to the current one keeps a touch from being
    // delivered by each.
    if (current() == this) Process();
}

}  // namespace platform

void RegisterEventSystemTypes() {
    using namespace platform;
    // Only pixelDragThreshold is serialized, the same field operator= copies; the selection is
    // exposed as run-time state.
    Register<EventSystem>("EventSystem")
        .Base<Behaviour>()
        .Doc("Turns the frame's touches into pointer notifications for the UI objects under them.")
        .StaticProperty("current", &EventSystem::current)
        .Property("pixelDragThreshold", &EventSystem::pixelDragThreshold, &EventSystem::SetPixelDragThreshold)
        .Serialized()
        .Method("IsPointerOverGameObject", &EventSystem::IsPointerOverGameObject, Params{{"pointerId", -1}})
        .Property("currentSelectedGameObject", &EventSystem::currentSelectedGameObject)
        .Method("SetSelectedGameObject", &EventSystem::SetSelectedGameObject, {"selected"})
        .Property("alreadySelecting", &EventSystem::alreadySelecting);
}
