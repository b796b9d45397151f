#pragma once
// The frame's touches, mouse and keys. Sources push raw events with Enqueue (on the main thread: sources on
// other threads hand their events over through the world's Post); the queue is applied once per frame at
// the world's input step, so Update code of one frame sees one consistent state.
//
// A finger changes phase at most once per frame: an event that would make a second change (an up right after
// the down, a down for a finger that just lifted) waits, with everything queued after it, for the next frame.
// Several moves of one finger in a frame merge. Finger 0 is also the primary mouse button (mouse as a
// finger), so code asking for the mouse sees touches too.
#include <cstdint>
#include <functional>
#include <vector>

#include "platform/input/input_event.h"
#include "platform/input/key_code.h"
#include "platform/input/touch.h"
#include "platform/math/vector2.h"
#include "platform/math/vector3.h"

namespace platform {

class Input {
public:
    // Applied at the next input step of the current world.
    static void Enqueue(const InputEvent& event);
    static void Enqueue(const std::vector<InputEvent>& events);
    // Events not applied yet.
    static int pendingCount();

    // Touches of this frame, in the order the fingers landed.
    static int touchCount();
    static Touch GetTouch(int index);  // a default Touch for an index out of range
    static const std::vector<Touch>& touches();
    static bool touchSupported() { return true; }
    static bool multiTouchEnabled() { return true; }

    // Mouse: buttons 0 (primary, also finger 0), 1 (secondary), 2 (middle).
    static bool GetMouseButton(int button);
    static bool GetMouseButtonDown(int button);
    static bool GetMouseButtonUp(int button);
    static Vector3 mousePosition();
    static Vector2 mouseScrollDelta();

    // Keys: held, went down this frame, went up this frame.
    static bool GetKey(KeyCode key);
    static bool GetKeyDown(KeyCode key);
    static bool GetKeyUp(KeyCode key);
    static bool anyKey();
    static bool anyKeyDown();

    // Seconds and pixels within which a new touch counts as another tap of the same place.
    static constexpr float kMultiTapTime = 0.5f;
    static constexpr float kMultiTapDistance = 40.0f;

    // A source polled at every input step just before the queue is applied (an input script, a window), so
    // what it enqueues there lands in that same frame. Returns an id for RemoveSource.
    using Source = std::function<void()>;
    static std::uint64_t AddSource(Source source);
    static void RemoveSource(std::uint64_t id);

    // Applies the queue now (the frame hook calls this; tests may too). Installs the hook on first use.
    static void ApplyQueue();
    // Forgets every touch, button, key and pending event (a new world starts clean by itself).
    static void Reset();
};

}  // namespace platform
