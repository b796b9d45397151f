/*
 * Polls the touch list once per Update and forwards it to callbacks that Lua assigns through the
 * registered fields. The UI test comes first and looks at touch 0 alone; then the touches below
 * the HandleTouchMax limit are sorted by phase into start, drag or end. No touch state is kept
 * between frames, so listeners match events by fingerId.
 */
#include "map/global_ui_click.h"

#include <algorithm>

#include "platform/input/input.h"
#include "platform/reflect/type_builder.h"
#include "platform/ui/event_system.h"

void GlobalUIClick::Update() {
    using platform::TouchPhase;
    const int count = platform::Input::touchCount();
    if (count > 0) {
        const platform::Touch first = platform::Input::GetTouch(0);
        if (first.phase == TouchPhase::Began && onClickUI) {
            platform::EventSystem* es = platform::EventSystem::current();
            if (es && !es->RaycastAll(first.position).empty()) onClickUI.Call("GlobalUIClick.onClickUI: ");
        }
    }
    // With the default limit of 2 and three touches down, the touch at index 2 goes unreported; a
    // limit of 0 silences the three touch callbacks but not onClickUI.
    const int n = std::min(count, m_HandleTouchMax);
    for (int i = 0; i < n; ++i) {
        const platform::Touch t = platform::Input::GetTouch(i);
        switch (t.phase) {
            case TouchPhase::Began:
                if (onTouchStart) onTouchStart.Call("GlobalUIClick.onTouchStart: ", t.fingerId, t.position);
                break;
            // A resting finger counts as dragging, so onTouchDrag repeats every frame while it is
            // held.
            case TouchPhase::Moved:
            case TouchPhase::Stationary:
                if (onTouchDrag) onTouchDrag.Call("GlobalUIClick.onTouchDrag: ", t.fingerId, t.position);
                break;
            case TouchPhase::Ended:
            case TouchPhase::Canceled:
                if (onTouchEnd) onTouchEnd.Call("GlobalUIClick.onTouchEnd: ", t.fingerId, t.position);
                break;
        }
    }
}

GS_REGISTRATION {
    using namespace platform;
    Register<GlobalUIClick>("GlobalUIClick")
        .Base<Behaviour>()
        .Doc("Reports touches to Lua and when one starts on a UI element.")
        .Field("onClickUI", &GlobalUIClick::onClickUI)
        .Field("onTouchStart", &GlobalUIClick::onTouchStart)
        .Field("onTouchDrag", &GlobalUIClick::onTouchDrag)
        .Field("onTouchEnd", &GlobalUIClick::onTouchEnd)
        .Property("HandleTouchMax", &GlobalUIClick::HandleTouchMax, &GlobalUIClick::SetHandleTouchMax);
}
