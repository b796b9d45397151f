// The grid graph from a map and from a physics scan, nearest-node queries, searches, and the linear path
// follower moving at constant speed to the end of its path.
#include <gtest/gtest.h>

#include <cmath>

#include "platform/core/scene_object.h"
#include "platform/core/time.h"
#include "platform/core/transform.h"
#include "platform/core/world.h"
#include "platform/pathfinding/ai_lerp.h"
#include "platform/pathfinding/pathfinding_service.h"
#include "platform/pathfinding/seeker.h"
#include "platform/physics2d/box_collider2d.h"

namespace platform {
namespace {

// Steps are 0.1 s on a virtual clock, and the 10 by 10 unit nodes cover (0, 0) to (10, 10). The
// fixture does not scan, so a test that queries the graph calls ScanFromMap or Scan first.
class PathWorld : public ::testing::Test {
protected:
    PathWorld() {
        world.SetClock(ClockMode::Virtual);
        world.SetVirtualStep(0.1);
        service = SceneObject::CreateObject("astar")->AddComponent<PathfindingService>();
        graph = &service->AddGridGraph();
        graph->center = {5, 5, 0};
        graph->SetDimensions(10, 10, 1.0f);  // nodes centred on (0.5, 0.5) .. (9.5, 9.5)
    }
    World world;
    PathfindingService* service = nullptr;
    GridGraph* graph = nullptr;
};

TEST_F(PathWorld, NearestNodesWithAndWithoutTheWalkableConstraint) {
    graph->ScanFromMap([](int x, int) { return x != 4 && x != 5; });  // a wall two nodes thick
    EXPECT_EQ(PathfindingService::active(), service);
    // The wall covers x 4 to 6. posX shows that the answer is the closest point inside the chosen
    // node, not its centre: from 4.3 the nearest walkable node is 3, covering 3 to 4, so the
    // position is 4.0; from 5.8 it is node 6 and 6.0. At -7 the point is pulled to the grid's
    // edge.
    struct Case {
        const char* name;
        Vector3 at;
        NNConstraint constraint;
        int nodeX;
        float posX;
    } cases[] = {
        {"walkable node under the point", {2.3f, 2.2f, 0}, NNConstraint::Walkable(), 2, 2.3f},
        {"blocked node, no constraint", {4.7f, 2.5f, 0}, NNConstraint::None(), 4, 4.7f},
        {"blocked node, nearest walkable to the left", {4.3f, 2.5f, 0}, NNConstraint::Walkable(), 3, 4.0f},
        {"blocked node, nearest walkable to the right", {5.8f, 2.5f, 0}, NNConstraint::Walkable(), 6, 6.0f},
        {"outside the graph clamps", {-7.0f, 2.5f, 0}, NNConstraint::Walkable(), 0, 0.0f},
    };
    for (const Case& c : cases) {
        NNInfo i = service->GetNearest(c.at, c.constraint);
        ASSERT_NE(i.node, nullptr) << c.name;
        EXPECT_EQ(i.node->x, c.nodeX) << c.name;
        EXPECT_NEAR(i.position.x, c.posX, 1e-4f) << c.name;
    }
    graph->ScanFromMap([](int, int) { return false; });
    EXPECT_EQ(service->GetNearest({1, 1, 0}).node, nullptr) << "nothing walkable";
}

TEST_F(PathWorld, PhysicsScanBlocksNodesUnderColliders) {
    SceneObject* wall = SceneObject::CreateObject("wall");
    wall->transform().SetPosition({5, 5, 0});
    wall->AddComponent<BoxCollider2D>()->SetSize({1.0f, 6.0f});
    // The wall covers x 4.5 to 5.5 and y 2 to 8, and the diameter gives a radius of 0.25 around a
    // node's centre. Node (5, 2) is centred at (5.5, 2.5), on the wall's side, and is blocked; (5,
    // 1) is 0.5 below the wall and (3, 5) is 1.0 to its left, so both stay free.
    graph->collisionDiameter = 0.5f;
    service->Scan();
    EXPECT_FALSE(graph->GetNode(4, 5)->Walkable);
    EXPECT_FALSE(graph->GetNode(5, 2)->Walkable);
    EXPECT_TRUE(graph->GetNode(5, 1)->Walkable);
    EXPECT_TRUE(graph->GetNode(3, 5)->Walkable);
    // A path around the wall, never through a blocked node.
    Path p = service->FindPath({2.5f, 5.5f, 0}, {7.5f, 5.5f, 0});
    ASSERT_FALSE(p.error) << p.errorLog;
    for (const Vector3& v : p.vectorPath) {
        // None returns the node under the point even if it is blocked. Walkable would move on to a
        // free node, and the check could not fail.
        const NNInfo n = service->GetNearest(v, NNConstraint::None());
        EXPECT_TRUE(n.node->Walkable) << v.x << "," << v.y;
    }
    EXPECT_NEAR(p.vectorPath.back().x, 7.5f, 1e-4f);
    // Walled in completely: an error path, not a crash.
    graph->ScanFromMap([](int x, int) { return x != 5; });
    // Column 5 is now blocked over its full height, so nothing joins the two sides; the physics
    // wall left rows open above and below it.
    EXPECT_TRUE(service->FindPath({2.5f, 5.5f, 0}, {7.5f, 5.5f, 0}).error);
}

TEST_F(PathWorld, FollowerMovesAtConstantSpeedAndReachesTheEnd) {
    graph->ScanFromMap([](int, int) { return true; });
    SceneObject* agent = SceneObject::CreateObject("agent");
    agent->transform().SetPosition({0.5f, 0.5f, 0});
    agent->AddComponent<Seeker>();
    auto* f = agent->AddComponent<AILerp>();
    f->speed = 2.0f;
    f->enableRotation = false;
    f->destination = {6.5f, 0.5f, 0};
    world.Step();  // start and first search
    Vector3 last = agent->transform().position();
    int frames = 0;
    // 2 units per second in 0.1 s steps is 0.2 per frame, so 6 units take 30 frames, and the limit
    // of 31 leaves one to spare. The arriving step may be shorter and is left out of the distance
    // check. The cap of 100 ends the loop if the agent never arrives.
    while (!f->reachedEndOfPath() && frames < 100) {
        world.Step();
        ++frames;
        const Vector3 now = agent->transform().position();
        if (!f->reachedEndOfPath()) {
            EXPECT_NEAR(Vector3::Distance(now, last), 0.2f, 1e-3f) << "frame " << frames;
        }
        last = now;
    }
    EXPECT_TRUE(f->reachedEndOfPath());
    EXPECT_NEAR(agent->transform().position().x, 6.5f, 1e-4f);
    EXPECT_LE(frames, 31);
    // Stopped: no movement; can-move off: the transform is left alone.
    f->destination = {0.5f, 0.5f, 0};
    // Six frames at 0.2 cover at most 1.2 of the 6 units back, so the agent is stopped in
    // mid-path.
    world.RunFrames(6);
    f->isStopped = true;
    const Vector3 held = agent->transform().position();
    world.RunFrames(3);
    EXPECT_EQ(agent->transform().position(), held);
    EXPECT_FALSE(f->reachedEndOfPath());
}

TEST_F(PathWorld, ZAxisAndYAxisForwardRotation) {
    SceneObject* agent = SceneObject::CreateObject("agent");
    auto* f = agent->AddComponent<AILerp>();
    f->rotationSpeed = 1000.0f;  // reach the target in one step
    // Called without a world step, so the returned rotation is what counts. In the first mode
    // local forward must turn to the direction; with YAxisForward it is local right, checked for
    // +x and then +y.
    const Quaternion z = f->SimulateRotationTowards({1, 0, 0}, 0.1f);
    EXPECT_NEAR((z * Vector3::forward()).x, 1.0f, 1e-4f);
    f->orientation = AILerp::OrientationMode::YAxisForward;
    const Quaternion y = f->SimulateRotationTowards({1, 0, 0}, 0.1f);
    EXPECT_NEAR((y * Vector3::right()).x, 1.0f, 1e-3f) << "a sprite drawn facing right faces along the path";
    const Quaternion up = f->SimulateRotationTowards({0, 1, 0}, 0.1f);
    EXPECT_NEAR((up * Vector3::right()).y, 1.0f, 1e-3f);
    EXPECT_NEAR((y * Vector3::forward()).z, 1.0f, 1e-3f) << "and the sprite faces the camera";
}

}  // namespace
}  // namespace platform
