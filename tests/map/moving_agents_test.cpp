// The moving agents: the fish's limits and flip, the home character's facing and end-of-path calls, the
// 2D character controller's friction and measurements, and the two path-graph queries.
#include <gtest/gtest.h>

#include <functional>

#include "map/character_controller2d.h"
#include "map/fish_ailerp.h"
#include "map/home_role_ailerp.h"
#include "map/path_graph_extensions.h"
#include "platform/core/scene_object.h"
#include "platform/core/time.h"
#include "platform/core/transform.h"
#include "platform/core/world.h"
#include "platform/pathfinding/pathfinding_service.h"
#include "platform/pathfinding/seeker.h"
#include "platform/physics2d/circle_collider2d.h"
#include "platform/physics2d/rigidbody2d.h"

using platform::Quaternion;
using platform::SceneObject;
using platform::Vector3;

namespace {

// The axes are checked one by one, so a failure shows which of them is off along with the case in
// what. An eps of 0 demands exact equality, for results in which rounding plays no part.
void ExpectNear(const Vector3& a, const Vector3& b, float eps, const std::string& what) {
    EXPECT_NEAR(a.x, b.x, eps) << what;
    EXPECT_NEAR(a.y, b.y, eps) << what;
    EXPECT_NEAR(a.z, b.z, eps) << what;
}

// Time is virtual and advances 0.1 s per frame, so a frame count is a distance: 40 frames at speed
// 1 cover at most 4 units. The graph has 20 x 20 cells of size 1 centred on (10, 10), so it spans
// 0 to 20 on both axes and cell centres end in .5. A test that needs walkable or blocked cells
// calls ScanFromMap itself.
class AgentWorld : public ::testing::Test {
protected:
    AgentWorld() {
        world.SetClock(platform::ClockMode::Virtual);
        world.SetVirtualStep(0.1);
        service = SceneObject::CreateObject("astar")->AddComponent<platform::PathfindingService>();
        graph = &service->AddGridGraph();
        graph->center = {10, 10, 0};
        graph->SetDimensions(20, 20, 1.0f);
    }
    // The position and the Seeker are in place before T is added, so T finds both however early it
    // looks for them.
    template <class T>
    T* Agent(Vector3 at) {
        SceneObject* o = SceneObject::CreateObject("agent");
        o->transform().SetPosition(at);
        o->AddComponent<platform::Seeker>();
        return o->AddComponent<T>();
    }
    platform::World world;
    platform::PathfindingService* service = nullptr;
    platform::GridGraph* graph = nullptr;
};

TEST_F(AgentWorld, FishFlipsByItsLocalAngle) {
    auto* f = Agent<Fish_AILerp>({0.5f, 0.5f, 0});
    SceneObject* body = SceneObject::CreateObject("fish", &f->transform());
    // Starting with a negative y shows that the two scales are built from the size of y: (2, -3,
    // 1) must give +3 for right and -3 for left, not a copy and its opposite.
    body->transform().SetLocalScale({2, -3, 1});
    f->SetFish(&body->transform());
    world.Step();
    ExpectNear(f->rightV3, {2, 3, 1}, 0, "rightV3");
    ExpectNear(f->leftV3, {2, -3, 1}, 0, "leftV3");
    EXPECT_FALSE(f->updateRotation);
    EXPECT_FLOAT_EQ(f->limitTurnBackAngleY, 0.9961947f);
    // Angles strictly between 90 and 270 give the left scale and those outside give the right one,
    // while exactly 90 and 270 leave the scale as it was. Where a flip is expected, before has the
    // opposite sign of y, so a call that does nothing fails.
    struct Case {
        const char* name;
        float angle;
        Vector3 before, after;
    } cases[] = {
        {"180 swims left", 180, {2, 3, 1}, {2, -3, 1}},
        {"45 swims right", 45, {2, -3, 1}, {2, 3, 1}},
        {"300 swims right", 300, {2, -3, 1}, {2, 3, 1}},
        {"90 keeps its scale", 90, {2, -3, 1}, {2, -3, 1}},
        {"270 keeps its scale", 270, {2, 3, 1}, {2, 3, 1}},
        {"already right", 10, {2, 3, 1}, {2, 3, 1}},
    };
    for (const Case& c : cases) {
        body->transform().SetLocalEulerAngles({0, 0, c.angle});
        body->transform().SetLocalScale(c.before);
        // Called directly with no frame in between, so nothing but the angle set above can affect
        // the result.
        f->UpdateFlip();
        ExpectNear(body->transform().localScale(), c.after, 0, c.name);
    }
}

// With a limit of 30, (0.5, 0.866) points 60 degrees up and comes back as (0.866, 0.5), which is
// 30 degrees; the dive does the same with both signs kept. (0.9, 0.2) is about 12.5 degrees and
// passes without being normalised. Idle cases come out level, with x at 1 or -1 and z carried
// through.
TEST_F(AgentWorld, FishDirectionLimits) {
    auto* f = Agent<Fish_AILerp>({0.5f, 0.5f, 0});
    f->SetLimitAngle(30);
    struct Case {
        const char* name;
        bool idle;
        Vector3 in, out;
    } cases[] = {
        {"climb limited", false, {0.5f, 0.8660254f, 0}, {0.8660254f, 0.5f, 0}},
        {"dive limited", false, {-0.5f, -0.8660254f, 0}, {-0.8660254f, -0.5f, 0}},
        {"within the limit", false, {0.9f, 0.2f, 0}, {0.9f, 0.2f, 0}},
        {"straight up unchanged", false, {0, 1, 0}, {0, 1, 0}},
        {"idle: level right", true, {0.995f, 0.1f, 0.3f}, {1, 0, 0.3f}},
        {"idle: x zero goes left", true, {0, 0.1f, 0}, {-1, 0, 0}},
        {"idle: level already", true, {1, 0, 0}, {1, 0, 0}},
    };
    for (const Case& c : cases) {
        // One fish serves all the cases, so the idle flag is set again for each; otherwise the
        // value of the previous case would carry over.
        f->SetIdleCheck(c.idle);
        f->SetIdleAngle(10);
        ExpectNear(f->CheckLimitAngle(c.in), c.out, 1e-5f, c.name);
    }
}

TEST_F(AgentWorld, FishTurnsOnlyItsSpriteAndEndsFacingTheLimitedDirection) {
    graph->ScanFromMap([](int, int) { return true; });
    auto* f = Agent<Fish_AILerp>({0.5f, 0.5f, 0});
    SceneObject* body = SceneObject::CreateObject("fish", &f->transform());
    f->SetFish(&body->transform());
    f->orientation = platform::AILerp::OrientationMode::YAxisForward;
    f->SetLimitAngle(30);
    f->speed = 1;
    f->destination = {15.5f, 15.5f, 0};  // 45 degrees up and right
    // 4 s at speed 1 covers about 4 of the 21 units to the goal, so the fish is still on its way
    // when its direction is read.
    world.RunFrames(40);
    // Turning the unit right vector by the sprite's rotation gives the way it faces. The path
    // climbs at 45 degrees, so the expected (0.866, 0.5) can come only from the limit of 30.
    const Vector3 along = body->transform().rotation() * Vector3::right();
    ExpectNear(along, {0.8660254f, 0.5f, 0}, 2e-3f, "fish faces 30 degrees up");
    // The sprite is a child of the follower, so an unturned follower proves that the turn was made
    // on the child alone.
    const Quaternion own = f->transform().rotation();
    EXPECT_NEAR(Quaternion::Angle(own, Quaternion::identity()), 0.0f, 1e-3f)
        << "the follower keeps its rotation";
    EXPECT_GT(f->transform().position().x, 2.0f);
}

TEST_F(AgentWorld, HomeRoleFacesItsWayAndReportsTheEndEveryFrameThere) {
    graph->ScanFromMap([](int, int) { return true; });
    auto* h = Agent<HomeRole_AILerp>({5.5f, 5.5f, 0});
    int ends = 0;
    h->pathEndFunc =
        LuaDelegateVoid(platform::detail::CallableFromFunction(std::function<void()>([&] { ++ends; })));
    h->enableRotation = false;
    h->speed = 2;
    h->destination = {1.5f, 5.5f, 0};
    world.RunFrames(3);
    ExpectNear(h->transform().localScale(), {-1, 1, 1}, 0, "walking left");
    // The way is 4 units at 0.2 per frame, about 20 frames, so 33 in total leave a margin for
    // arrival.
    world.RunFrames(30);
    ASSERT_TRUE(h->reachedEndOfPath());
    // The count so far depends on the exact frame of arrival, so it is taken as a base and only
    // the 7 calls added afterwards are compared exactly.
    const int atArrival = ends;
    EXPECT_GT(atArrival, 0);
    world.RunFrames(7);
    EXPECT_EQ(ends, atArrival + 7) << "called on every frame at the end";
    // Straight up: the facing stays.
    h->destination = {1.5f, 9.5f, 0};
    // Five frames cover 1 of the 4 units, so the end must no longer be reported as reached.
    world.RunFrames(5);
    EXPECT_FALSE(h->reachedEndOfPath());
    ExpectNear(h->transform().localScale(), {-1, 1, 1}, 0, "walking up");
    // A tiny step right (0.001 per frame) turns it right.
    h->speed = 0.01f;
    // Taking the current y keeps the move purely horizontal. At 0.001 per frame the three frames
    // end well short of the goal 0.1 away.
    h->destination = {1.6f, h->transform().position().y, 0};
    world.RunFrames(3);
    ExpectNear(h->transform().localScale(), {1, 1, 1}, 0, "a small step right");
}

TEST(CharacterController2DTest, FrictionAndRoundedSpeed) {
    platform::World world;
    auto* c = SceneObject::CreateObject("c")->AddComponent<CharacterController2D>();
    // Above one, the movement is divided by the friction and Speed is ignored: 4 / 2 = 2. Below
    // one, the weight is 0.02 * 0.5 = 0.01, and the result is 1% of the old movement plus 99% of
    // Speed: y = 0.99 * 2 = 1.98.
    struct Case {
        const char* name;
        float friction;
        Vector3 movement, speed, after;
    } cases[] = {
        {"above one divides", 2, {4, -2, 0}, {9, 9, 9}, {2, -1, 0}},
        {"below one eases towards the speed", 0.5f, {1, 0, 0}, {0, 2, 0}, {0.01f, 1.98f, 0}},
        {"zero leaves it", 0, {3, 3, 0}, {1, 1, 1}, {3, 3, 0}},
        {"exactly one leaves it", 1, {3, 3, 0}, {1, 1, 1}, {3, 3, 0}},
    };
    for (const Case& k : cases) {
        c->Friction = k.friction;
        c->CurrentMovement = k.movement;
        c->Speed = k.speed;
        c->ApplyFriction(0.02f);
        ExpectNear(c->CurrentMovement, k.after, 1e-5f, k.name);
    }
    // 0.125 and -0.375 are exact in binary and so are true ties, which go to the even hundredth:
    // 12.5 becomes 12 and -37.5 becomes -38.
    ExpectNear(CharacterController2D::RoundSpeed({1.234f, 0.125f, -0.375f}), {1.23f, 0.12f, -0.38f}, 1e-6f,
               "rounding");
}

TEST(CharacterController2DTest, MovesItsBodyAndMeasuresIt) {
    platform::World world;
    world.SetClock(platform::ClockMode::Virtual);
    world.SetVirtualStep(0.02);  // one fixed step per frame
    SceneObject* o = SceneObject::CreateObject("hero");
    auto* rb = o->AddComponent<platform::Rigidbody2D>();
    // A kinematic body is not pulled by gravity, so the distance measured below comes from the
    // controller alone.
    rb->SetBodyType(platform::RigidbodyType2D::Kinematic);
    o->AddComponent<platform::CircleCollider2D>();
    auto* c = o->AddComponent<CharacterController2D>();
    EXPECT_TRUE(c->boxColliderMissing());
    EXPECT_TRUE(c->capsuleColliderMissing());
    EXPECT_FALSE(c->circleColliderMissing());
    c->CurrentMovement = {1, 0, 0};
    c->AddedForce = {0, 0.5f, 0};
    // 20 frames of 0.02 s make 0.4 s, so movement 1 gives x = 0.4 and force 0.5 gives y = 0.2.
    world.RunFrames(20);
    ExpectNear(o->transform().position(), {0.4f, 0.2f, 0}, 1e-3f, "moved by movement and force");
    ExpectNear(c->Speed, {1, 0.5f, 0}, 1e-6f, "speed");
    ExpectNear(c->Velocity, {1, 0.5f, 0}, 1e-2f, "velocity");
    ExpectNear(c->Acceleration, {0, 0, 0}, 1e-1f, "no acceleration at constant speed");
    // The direction follows CurrentMovement alone; the added force shows in Speed but does not
    // tilt it.
    ExpectNear(c->CurrentDirection, Vector3(1, 0, 0), 1e-6f, "direction of the movement");

    // Without a body or colliders nothing moves, nothing breaks.
    auto* bare = SceneObject::CreateObject("bare")->AddComponent<CharacterController2D>();
    bare->CurrentMovement = {1, 0, 0};
    world.RunFrames(3);
    EXPECT_FALSE(bare->hasRigidbody());
    EXPECT_TRUE(bare->circleColliderMissing());
    ExpectNear(bare->transform().position(), Vector3::zero(), 0, "no body");
}

TEST_F(AgentWorld, PathGraphQueries) {
    graph->ScanFromMap([](int x, int) { return x < 10; });
    EXPECT_TRUE(PathGraphExtensions::IsWalkable(service, {3.5f, 3.5f, 0}));
    EXPECT_FALSE(PathGraphExtensions::IsWalkable(service, {12.5f, 3.5f, 0}));
    // Cells 0 to 9 are walkable, so the open area ends at x = 10. The answer is the closest point
    // on that border, not the centre of cell 9 at 9.5.
    ExpectNear(PathGraphExtensions::FindNearestWalkable(service, {12.5f, 3.5f, 0}), {10, 3.5f, 0}, 1e-4f,
               "nearest");
    // A null service counts as not walkable, and the nearest point is then the point that was
    // asked for.
    EXPECT_FALSE(PathGraphExtensions::IsWalkable(nullptr, {3.5f, 3.5f, 0}));
    ExpectNear(PathGraphExtensions::FindNearestWalkable(nullptr, {1, 2, 0}), {1, 2, 0}, 0, "no service");
}

}  // namespace
