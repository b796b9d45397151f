// The input queue as frames see it: one phase change per finger per frame, finger 0 as the mouse, keys.
#include <gtest/gtest.h>

#include "platform/core/time.h"
#include "platform/core/world.h"
#include "platform/input/input.h"

namespace platform {
namespace {

using K = InputEvent::Kind;

// Queues pointer, key and wheel events and checks what Input reports after each frame of a World
// on a virtual clock. Input is reached through static calls but its state follows the current
// world, so each test starts with a fresh one. An event that would change the same finger or key
// twice in a frame waits for the next, and whatever is queued behind it waits too. A single
// Enqueue can therefore play out over several frames.
class InputQueue : public ::testing::Test {
protected:
    InputQueue() { world.SetClock(ClockMode::Virtual); }
    World world;
    // Runs one frame and describes finger `finger` as "phase@x,y" ("-" when not down).
    std::string Frame(int finger = 0) {
        // Phases appear as numbers in the text: 0 began, 1 moved, 2 stationary, 3 ended.
        // Coordinates are cut to whole numbers.
        world.RunFrames(1);
        for (const Touch& t : Input::touches())
            if (t.fingerId == finger)
                return std::to_string(static_cast<int>(t.phase)) + "@" + std::to_string(int(t.position.x)) +
                       "," + std::to_string(int(t.position.y));
        return "-";
    }
};

TEST_F(InputQueue, APressAndReleaseQueuedTogetherTakeOneFrameEach) {
    Input::Enqueue(
        {InputEvent::Pointer(K::PointerDown, 0, {10, 20}), InputEvent::Pointer(K::PointerUp, 0, {10, 20})});
    EXPECT_EQ(Frame(), "0@10,20");  // began
    EXPECT_TRUE(Input::GetMouseButtonDown(0));
    EXPECT_EQ(Frame(), "3@10,20");  // ended
    EXPECT_TRUE(Input::GetMouseButtonUp(0));
    // An ended touch stays listed for the frame in which it ends and is gone in the next, as is
    // the button-up flag.
    EXPECT_EQ(Frame(), "-");
    EXPECT_EQ(Input::touchCount(), 0);
    EXPECT_FALSE(Input::GetMouseButtonUp(0));
}

TEST_F(InputQueue, MovesMergeWithinAFrameAndStandStillAfter) {
    Input::Enqueue(InputEvent::Pointer(K::PointerDown, 3, {0, 0}));
    EXPECT_EQ(Frame(3), "0@0,0");
    Input::Enqueue(
        {InputEvent::Pointer(K::PointerMove, 3, {5, 0}), InputEvent::Pointer(K::PointerMove, 3, {9, 4})});
    // The two moves leave one touch at the last position. Its delta spans the whole frame, 9 - 0 =
    // 9, not just the last move's 9 - 5 = 4.
    EXPECT_EQ(Frame(3), "1@9,4");
    EXPECT_FLOAT_EQ(Input::GetTouch(0).deltaPosition.x, 9.0f);
    EXPECT_EQ(Frame(3), "2@9,4");  // stationary
    EXPECT_FLOAT_EQ(Input::GetTouch(0).deltaPosition.x, 0.0f);
    EXPECT_FALSE(Input::GetMouseButton(0)) << "only finger 0 is the mouse";
}

// Finger 0's release cannot share a frame with its press. Finger 1's press could, but it stays
// behind the release to keep the queue's order, so frame one shows one touch and frame two shows
// both.
TEST_F(InputQueue, AWaitingEventHoldsBackWhatCameAfterIt) {
    Input::Enqueue({InputEvent::Pointer(K::PointerDown, 0, {1, 1}),
                    InputEvent::Pointer(K::PointerUp, 0, {1, 1}),
                    InputEvent::Pointer(K::PointerDown, 1, {7, 7})});
    world.RunFrames(1);
    EXPECT_EQ(Input::touchCount(), 1);
    world.RunFrames(1);
    ASSERT_EQ(Input::touchCount(), 2);
    EXPECT_EQ(Input::GetTouch(0).phase, TouchPhase::Ended);
    EXPECT_EQ(Input::GetTouch(1).phase, TouchPhase::Began);
    EXPECT_EQ(Input::pendingCount(), 0);
}

TEST_F(InputQueue, QuickSecondTapCountsTwo) {
    for (int i = 0; i < 2; ++i) {
        Input::Enqueue({InputEvent::Pointer(K::PointerDown, 0, {50, 50}),
                        InputEvent::Pointer(K::PointerUp, 0, {52, 50})});
        world.RunFrames(1);
        // The press has been applied and the release is still waiting, so the count is read in the
        // touch's first frame: 1 on the first pass, 2 on the second. Releasing 2 units away from
        // the press does not break the series.
        EXPECT_EQ(Input::GetTouch(0).tapCount, i + 1);
        world.RunFrames(1);
    }
    world.RunFrames(60);  // a second later
    Input::Enqueue(InputEvent::Pointer(K::PointerDown, 0, {50, 50}));
    world.RunFrames(1);
    EXPECT_EQ(Input::GetTouch(0).tapCount, 1);
}

// GetKey is the held state: already true in the frame of the press, already false in the frame of
// the release. GetKeyDown and GetKeyUp mark just the frame of the change.
TEST_F(InputQueue, KeysGoDownAndUpInTheirOwnFrames) {
    Input::Enqueue({InputEvent::Key(true, KeyCode::Escape), InputEvent::Key(false, KeyCode::Escape)});
    world.RunFrames(1);
    EXPECT_TRUE(Input::GetKeyDown(KeyCode::Escape));
    EXPECT_TRUE(Input::GetKey(KeyCode::Escape));
    EXPECT_TRUE(Input::anyKeyDown());
    world.RunFrames(1);
    EXPECT_FALSE(Input::GetKeyDown(KeyCode::Escape));
    EXPECT_TRUE(Input::GetKeyUp(KeyCode::Escape));
    EXPECT_FALSE(Input::GetKey(KeyCode::Escape));
}

TEST_F(InputQueue, WheelLastsOneFrameAndANewWorldStartsClean) {
    // Both events apply in the first frame. In the second the scroll is back to zero while the
    // finger, never released, is still down.
    Input::Enqueue({InputEvent{K::Wheel, 0, {0, 2}}, InputEvent::Pointer(K::PointerDown, 0, {1, 1})});
    world.RunFrames(1);
    EXPECT_FLOAT_EQ(Input::mouseScrollDelta().y, 2.0f);
    world.RunFrames(1);
    EXPECT_FLOAT_EQ(Input::mouseScrollDelta().y, 0.0f);
    EXPECT_EQ(Input::touchCount(), 1);
    {
        // The finger held in the fixture's world must not show up in this one.
        World other;
        other.RunFrames(1);
        EXPECT_EQ(Input::touchCount(), 0);
    }
}

}  // namespace
}  // namespace platform
