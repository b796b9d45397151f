/*
 * Collects raw input events in a queue and, once per frame, folds them into the touches, buttons
 * and keys that the query methods read. Enqueue only stores events; ApplyQueue polls the sources,
 * takes the queue and hands it to Apply event by event until one has to wait, then puts the rest
 * back at the front. Down and up are stored as frame numbers, so the queries compare them with the
 * current frame and nothing has to clear them. EnsureHook ties this single shared state to the
 * current world, and the mutex guards the queue alone.
 */
#include "platform/input/input.h"

#include <algorithm>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <set>

#include "platform/core/time.h"
#include "platform/core/world.h"
#include "platform/reflect/type_builder.h"

namespace platform {
namespace {

struct Button {
    bool held = false;
    int downFrame = -1;
    int upFrame = -1;
};

struct TouchSlot {
    Touch touch;
    int changedFrame = -1;  // frame of the last phase change
    // Time of the last frame that changed this touch; ApplyQueue writes it after the whole batch,
    // so merged moves measure from the same start.
    float lastTime = 0.0f;
};

struct State {
    std::mutex queueMutex;  // guards `queue` only; the rest is main-thread state
    std::deque<InputEvent> queue;

    World* world = nullptr;
    // Expires when the world drops its input hook, which shows that a world is gone even if a new
    // one sits at the same address.
    std::weak_ptr<void> hookToken;
    int appliedFrame = -1;

    std::vector<TouchSlot> slots;
    std::vector<Touch> touches;
    Vector2 mouse;
    Vector2 wheel;
    Button buttons[3];
    std::map<int, Button> keys;
    // The last tap, for tap counts.
    float lastTapTime = -1000.0f;
    Vector2 lastTapPosition;
    int lastTapCount = 0;
    std::vector<std::pair<std::uint64_t, Input::Source>> sources;
    // Not reset with the world, so an id from an earlier world never matches a newer source.
    std::uint64_t nextSource = 0;
};

State& S() {
    static State s;
    return s;
}

// Leaves the queue, the sources and the hook alone. Setting appliedFrame back to -1 lets
// ApplyQueue run again in the same frame, and the far-off tap time makes the next touch a first
// tap.
void ClearFrameState(State& s) {
    s.slots.clear();
    s.touches.clear();
    s.mouse = {};
    s.wheel = {};
    for (Button& b : s.buttons) b = {};
    s.keys.clear();
    s.lastTapTime = -1000.0f;
    s.lastTapCount = 0;
    s.appliedFrame = -1;
}

// The state belongs to the current world; a new world drops what an old one left.
void EnsureHook() {
    State& s = S();
    World* world = World::CurrentOrNull();
    if (!world || (s.world == world && !s.hookToken.expired())) return;
    {
        std::lock_guard lock(s.queueMutex);
        s.queue.clear();
    }
    ClearFrameState(s);
    s.sources.clear();
    // A null pointer with a deleter still has a reference count. The hook's copy is the one that
    // outlives this function, so hookToken expires when the hook is destroyed.
    auto token = std::shared_ptr<void>(nullptr, [](void*) {});
    s.world = world;
    s.hookToken = token;
    world->AddFrameHook(FramePhase::Input, [token] { Input::ApplyQueue(); });
}

TouchSlot* FindSlot(State& s, int finger) {
    for (TouchSlot& slot : s.slots)
        if (slot.touch.fingerId == finger) return &slot;
    return nullptr;
}

// Applies one event; false when it must wait for the next frame.
bool Apply(State& s, const InputEvent& e, int frame, float now) {
    using K = InputEvent::Kind;
    switch (e.kind) {
        case K::PointerDown: {
            TouchSlot* slot = FindSlot(s, e.id);
            // A finger that lifted this frame still has its slot, so a new down waits until the
            // next ApplyQueue has removed it.
            if (slot && slot->changedFrame == frame) return false;
            if (slot) {  // a down for a finger already down: a move
                return Apply(s, InputEvent::Pointer(K::PointerMove, e.id, e.position), frame, now);
            }
            // Compared with the previous down, not the first of the series: downs in one place at
            // 1.0, 1.4 and 1.8 s count 1, 2, 3, and one at 2.5 s starts again at 1. Any finger can
            // continue the series.
            const bool again = now - s.lastTapTime <= Input::kMultiTapTime &&
                               Vector2::Distance(e.position, s.lastTapPosition) <= Input::kMultiTapDistance;
            s.lastTapCount = again ? s.lastTapCount + 1 : 1;
            s.lastTapTime = now;
            s.lastTapPosition = e.position;
            TouchSlot fresh;
            fresh.touch.fingerId = e.id;
            fresh.touch.position = e.position;
            fresh.touch.rawPosition = e.position;
            fresh.touch.tapCount = s.lastTapCount;
            fresh.touch.phase = TouchPhase::Began;
            fresh.changedFrame = frame;
            fresh.lastTime = now;
            s.slots.push_back(fresh);
            // Finger 0 drives button 0, which is why the mouse button cases below accept only ids
            // 1 and 2.
            if (e.id == 0) {
                s.mouse = e.position;
                s.buttons[0].held = true;
                s.buttons[0].downFrame = frame;
            }
            return true;
        }
        case K::PointerMove: {
            TouchSlot* slot = FindSlot(s, e.id);
            if (!slot) {
                if (e.id == 0) s.mouse = e.position;
                return true;
            }
            Touch& t = slot->touch;
            if (slot->changedFrame == frame && t.phase != TouchPhase::Moved) return false;
            // Adds up over the merged moves: x going 100, 110, 125 in one frame gives a delta of
            // 25.
            t.deltaPosition = t.deltaPosition + (e.position - t.position);
            t.position = e.position;
            t.deltaTime = now - slot->lastTime;
            t.phase = TouchPhase::Moved;
            slot->changedFrame = frame;
            if (e.id == 0) s.mouse = e.position;
            return true;
        }
        case K::PointerUp:
        case K::PointerCancel: {
            TouchSlot* slot = FindSlot(s, e.id);
            if (!slot) return true;
            // Waits even after a mere move, so a down, move and up queued together for frame 10
            // show as Began in 10, Moved in 11 and Ended in 12.
            if (slot->changedFrame == frame) return false;
            Touch& t = slot->touch;
            t.deltaPosition = e.position - t.position;
            t.position = e.position;
            t.phase = e.kind == K::PointerUp ? TouchPhase::Ended : TouchPhase::Canceled;
            slot->changedFrame = frame;
            if (e.id == 0) {
                s.mouse = e.position;
                s.buttons[0].held = false;
                s.buttons[0].upFrame = frame;
            }
            return true;
        }
        case K::MouseMove:
            s.mouse = e.position;
            return true;
        case K::MouseDown:
        case K::MouseUp: {
            if (e.id < 1 || e.id > 2) return true;
            Button& b = s.buttons[e.id];
            const bool down = e.kind == K::MouseDown;
            // The opposite edge already happened this frame, so a quick click is spread over two
            // frames and both edges can be seen.
            if ((down ? b.upFrame : b.downFrame) == frame) return false;
            b.held = down;
            (down ? b.downFrame : b.upFrame) = frame;
            s.mouse = e.position;
            return true;
        }
        case K::Wheel:
            s.wheel = s.wheel + e.position;
            return true;
        case K::KeyDown:
        case K::KeyUp: {
            Button& b = s.keys[e.id];
            const bool down = e.kind == K::KeyDown;
            if ((down ? b.upFrame : b.downFrame) == frame) return false;
            // A repeated down for a held key is swallowed, so GetKeyDown is true for the first
            // frame only.
            if (down && b.held) return true;
            b.held = down;
            (down ? b.downFrame : b.upFrame) = frame;
            return true;
        }
    }
    return true;
}

}  // namespace

void Input::Enqueue(const InputEvent& event) {
    // Comes before the lock because EnsureHook may take the same mutex, which is not recursive. It
    // also comes before the event is stored, because a change of world empties the queue.
    EnsureHook();
    State& s = S();
    std::lock_guard lock(s.queueMutex);
    s.queue.push_back(event);
}

void Input::Enqueue(const std::vector<InputEvent>& events) {
    EnsureHook();
    State& s = S();
    std::lock_guard lock(s.queueMutex);
    s.queue.insert(s.queue.end(), events.begin(), events.end());
}

int Input::pendingCount() {
    State& s = S();
    std::lock_guard lock(s.queueMutex);
    return static_cast<int>(s.queue.size());
}

void Input::ApplyQueue() {
    EnsureHook();
    State& s = S();
    const int frame = Time::frameCount();
    if (s.appliedFrame == frame) return;
    s.appliedFrame = frame;
    const float now = Time::unscaledTime();
    // Fingers that lifted last frame are gone; the others stand still until an event moves them.
    std::erase_if(s.slots, [](const TouchSlot& slot) {
        return slot.touch.phase == TouchPhase::Ended || slot.touch.phase == TouchPhase::Canceled;
    });
    for (TouchSlot& slot : s.slots) {
        slot.touch.phase = TouchPhase::Stationary;
        slot.touch.deltaPosition = {};
    }
    s.wheel = {};
    // A snapshot: a source may remove itself.
    const auto sources = s.sources;
    // Runs without the lock, since sources may call Enqueue, which takes it, and before the swap,
    // so that their events join this batch.
    for (const auto& [id, source] : sources) source();
    std::deque<InputEvent> batch;
    {
        std::lock_guard lock(s.queueMutex);
        batch.swap(s.queue);
    }
    while (!batch.empty()) {
        // Stops at the first event that must wait, even if later ones concern other fingers or
        // keys, so the order of events holds.
        if (!Apply(s, batch.front(), frame, now)) break;
        batch.pop_front();
    }
    if (!batch.empty()) {
        std::lock_guard lock(s.queueMutex);
        // In front, because events may have been queued since the swap and those are newer.
        s.queue.insert(s.queue.begin(), batch.begin(), batch.end());
    }
    for (TouchSlot& slot : s.slots)
        if (slot.changedFrame == frame) slot.lastTime = now;
    // Queries read this copy. A lifted finger stays in it for the frame of its Ended or Canceled
    // phase.
    s.touches.clear();
    for (const TouchSlot& slot : s.slots) s.touches.push_back(slot.touch);
}

std::uint64_t Input::AddSource(Source source) {
    // A change of world clears the sources, so the hook is settled first; otherwise the new source
    // would be dropped with the old ones.
    EnsureHook();
    State& s = S();
    s.sources.emplace_back(++s.nextSource, std::move(source));
    return s.nextSource;
}

void Input::RemoveSource(std::uint64_t id) {
    std::erase_if(S().sources, [id](const auto& entry) { return entry.first == id; });
}

void Input::Reset() {
    State& s = S();
    {
        std::lock_guard lock(s.queueMutex);
        s.queue.clear();
    }
    ClearFrameState(s);
}

int Input::touchCount() {
    EnsureHook();
    return static_cast<int>(S().touches.size());
}

Touch Input::GetTouch(int index) {
    const auto& t = S().touches;
    if (index < 0 || index >= static_cast<int>(t.size())) return {};
    return t[static_cast<std::size_t>(index)];
}

// The list behind the reference is refilled by the next ApplyQueue; copy it to keep touches across
// frames.
const std::vector<Touch>& Input::touches() {
    return S().touches;
}

bool Input::GetMouseButton(int button) {
    EnsureHook();
    return button >= 0 && button < 3 && S().buttons[button].held;
}

// True for the whole frame in which the button went down, however often it is asked; an index
// outside 0 to 2 gives false.
bool Input::GetMouseButtonDown(int button) {
    EnsureHook();
    return button >= 0 && button < 3 && S().buttons[button].downFrame == Time::frameCount();
}

bool Input::GetMouseButtonUp(int button) {
    EnsureHook();
    return button >= 0 && button < 3 && S().buttons[button].upFrame == Time::frameCount();
}

Vector3 Input::mousePosition() {
    const Vector2 m = S().mouse;
    return {m.x, m.y, 0.0f};
}

Vector2 Input::mouseScrollDelta() {
    return S().wheel;
}

bool Input::GetKey(KeyCode key) {
    EnsureHook();
    auto& keys = S().keys;
    // Uses find, not [], so asking about a key that was never pressed adds no entry.
    auto it = keys.find(static_cast<int>(key));
    return it != keys.end() && it->second.held;
}

bool Input::GetKeyDown(KeyCode key) {
    EnsureHook();
    auto& keys = S().keys;
    auto it = keys.find(static_cast<int>(key));
    return it != keys.end() && it->second.downFrame == Time::frameCount();
}

bool Input::GetKeyUp(KeyCode key) {
    EnsureHook();
    auto& keys = S().keys;
    auto it = keys.find(static_cast<int>(key));
    return it != keys.end() && it->second.upFrame == Time::frameCount();
}

// Buttons count as well, so a touch by finger 0 makes this true.
bool Input::anyKey() {
    EnsureHook();
    for (const auto& [code, b] : S().keys)
        if (b.held) return true;
    return S().buttons[0].held || S().buttons[1].held || S().buttons[2].held;
}

bool Input::anyKeyDown() {
    EnsureHook();
    const int frame = Time::frameCount();
    for (const auto& [code, b] : S().keys)
        if (b.downFrame == frame) return true;
    for (const Button& b : S().buttons)
        if (b.downFrame == frame) return true;
    return false;
}

}  // namespace platform

// In the global namespace because input_module.cpp declares and calls it there. Registers only the
// reading side: Enqueue, the sources and Reset are left out.
void RegisterInputTypes() {
    using namespace platform;
    RegisterEnum<TouchPhase>("TouchPhase",
                             {{"Began", 0}, {"Moved", 1}, {"Stationary", 2}, {"Ended", 3}, {"Canceled", 4}});
    Register<Touch>("Touch")
        .Doc("One finger on the screen in this frame.")
        .Field("fingerId", &Touch::fingerId)
        .Field("position", &Touch::position)
        .Field("rawPosition", &Touch::rawPosition)
        .Field("deltaPosition", &Touch::deltaPosition)
        .Field("deltaTime", &Touch::deltaTime)
        .Field("tapCount", &Touch::tapCount)
        .Field("phase", &Touch::phase);
    Register<Input>("Input")
        .Static()
        .Doc("The frame's touches, mouse and keys.")
        .StaticProperty("touchCount", &Input::touchCount)
        .StaticMethod("GetTouch", &Input::GetTouch, {"index"})
        .StaticProperty("touchSupported", &Input::touchSupported)
        .StaticProperty("multiTouchEnabled", &Input::multiTouchEnabled)
        .StaticMethod("GetMouseButton", &Input::GetMouseButton, {"button"})
        .StaticMethod("GetMouseButtonDown", &Input::GetMouseButtonDown, {"button"})
        .StaticMethod("GetMouseButtonUp", &Input::GetMouseButtonUp, {"button"})
        .StaticProperty("mousePosition", &Input::mousePosition)
        .StaticProperty("mouseScrollDelta", &Input::mouseScrollDelta)
        .StaticMethod("GetKey", &Input::GetKey, {"key"})
        .StaticMethod("GetKeyDown", &Input::GetKeyDown, {"key"})
        .StaticMethod("GetKeyUp", &Input::GetKeyUp, {"key"})
        .StaticProperty("anyKey", &Input::anyKey)
        .StaticProperty("anyKeyDown", &Input::anyKeyDown);
}
