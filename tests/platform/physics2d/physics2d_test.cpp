// 2D physics over Box2D in the frame loop: bodies moved by gravity and MovePosition, the notification
// order of a scripted scene, layers, shapes with offsets, ray casts and overlaps.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "platform/core/scene_object.h"
#include "platform/core/time.h"
#include "platform/core/transform.h"
#include "platform/core/world.h"
#include "platform/physics2d/box_collider2d.h"
#include "platform/physics2d/capsule_collider2d.h"
#include "platform/physics2d/circle_collider2d.h"
#include "platform/physics2d/edge_collider2d.h"
#include "platform/physics2d/physics2d.h"
#include "platform/physics2d/polygon_collider2d.h"
#include "platform/physics2d/rigidbody2d.h"

namespace platform {
namespace {

// Where the recorders write. The fixture points it at its own trace for the length of one test;
// Add dereferences it, so a Recorder needs that fixture.
std::vector<std::string>* g_Trace = nullptr;

// Records every 2D notification as "<object>.<callback>(<other>)"; repeated Stay lines are collapsed.
class Recorder : public Behaviour {
public:
    void Add(const std::string& what, const ColliderInfo& other) {
        std::string line = sceneObject().name() + "." + what + "(" +
                           (other.sceneObject ? other.sceneObject->name() : "?") + ")";
        if (!g_Trace->empty() && g_Trace->back() == line && what.find("Stay") != std::string::npos) return;
        g_Trace->push_back(line);
    }
    void OnTriggerEnter2D(const ColliderInfo& o) override { Add("TriggerEnter", o); }
    void OnTriggerStay2D(const ColliderInfo& o) override { Add("TriggerStay", o); }
    void OnTriggerExit2D(const ColliderInfo& o) override { Add("TriggerExit", o); }
    void OnCollisionEnter2D(const Collision2D& c) override {
        Add("CollisionEnter", c.other);
        // Normal of the first contact point, or a default vector if the contact came without
        // points; a later enter overwrites it.
        lastNormal = c.contacts.empty() ? Vector2() : c.contacts.front().normal;
    }
    void OnCollisionStay2D(const Collision2D& c) override { Add("CollisionStay", c.other); }
    void OnCollisionExit2D(const Collision2D& c) override { Add("CollisionExit", c.other); }
    Vector2 lastNormal;
};

class Physics2DWorld : public ::testing::Test {
protected:
    Physics2DWorld() {
        world.SetClock(ClockMode::Virtual);
        world.SetVirtualStep(0.02);
        g_Trace = &trace;
    }
    ~Physics2DWorld() override { g_Trace = nullptr; }
    // Adds the Recorder first, then the body if asked for, and the collider last, so the collider
    // joins an object whose body already exists. Callers set size and trigger flag on the result
    // before the first step.
    template <class C>
    C* Make(const char* name, Vector2 at, bool body = false) {
        SceneObject* o = SceneObject::CreateObject(name);
        o->transform().SetPosition({at.x, at.y, 0});
        o->AddComponent<Recorder>();
        if (body) o->AddComponent<Rigidbody2D>();
        return o->AddComponent<C>();
    }
    World world;
    std::vector<std::string> trace;
};

TEST_F(Physics2DWorld, AFallingBallThroughATriggerOntoTheGroundInOrder) {
    auto* ground = Make<BoxCollider2D>("ground", {0, 0});
    ground->SetSize({10, 1});
    auto* zone = Make<BoxCollider2D>("zone", {0, 3});
    zone->SetSize({10, 1});
    zone->SetIsTrigger(true);
    auto* ball = Make<CircleCollider2D>("ball", {0, 5}, true);
    ball->SetRadius(0.25f);
    // The ball of radius 0.25 touches the zone, y 2.5 to 3.5, when its centre is at 3.75 and
    // leaves it at 2.25. The 3 s also give it time to land and come to rest.
    world.RunFrames(150);
    const std::vector<std::string> expected = {
        "zone.TriggerEnter(ball)",     "ball.TriggerEnter(zone)",     "zone.TriggerStay(ball)",
        "ball.TriggerStay(zone)",      "zone.TriggerExit(ball)",      "ball.TriggerExit(zone)",
        "ground.CollisionEnter(ball)", "ball.CollisionEnter(ground)", "ground.CollisionStay(ball)",
        "ball.CollisionStay(ground)",
    };
    // Stay lines of the two objects alternate, so collapse by pairs.
    std::vector<std::string> seen;
    // Keeps the first appearance of each line, so seen lists the distinct notifications in the
    // order they began.
    for (const std::string& l : trace)
        if (std::find(seen.begin(), seen.end(), l) == seen.end()) seen.push_back(l);
    EXPECT_EQ(seen, expected);
    // Resting on the ground's top face (0.5) and the ball's normal points up, away from the ground.
    EXPECT_NEAR(ball->transform().position().y, 0.75f, 0.02f);
    EXPECT_NEAR(ball->GetComponent<Recorder>()->lastNormal.y, 1.0f, 1e-3f);
    // Both sides report the same contact, each with the normal pointing towards itself.
    EXPECT_NEAR(ground->GetComponent<Recorder>()->lastNormal.y, -1.0f, 1e-3f);
}

// In x, a spans -5 to 5, b -1 to 1 and c 3.5 to 4.5. Moving the circle from 0 to 4 in one step
// keeps it in a, takes it out of b and puts it into c, which gives all three kinds of event at
// once. a also overlaps b and c, but none of these has a body, and no lines between them are
// expected.
TEST_F(Physics2DWorld, WithinOneStepEnterThenStayThenExit) {
    auto* a = Make<BoxCollider2D>("a", {0, 0});
    a->SetSize({10, 10});
    a->SetIsTrigger(true);
    auto* b = Make<BoxCollider2D>("b", {0, 0});
    b->SetSize({2, 2});
    b->SetIsTrigger(true);
    auto* c = Make<BoxCollider2D>("c", {4, 0});
    c->SetSize({1, 1});
    c->SetIsTrigger(true);
    auto* mover = Make<CircleCollider2D>("m", {0, 0}, true);
    mover->GetComponent<Rigidbody2D>()->SetGravityScale(0);
    mover->SetRadius(0.1f);
    // Starts the contacts with a and b; their Enter lines are then cleared so that the next step
    // is seen alone.
    Physics2D::Simulate(0.02f);
    trace.clear();
    mover->GetComponent<Rigidbody2D>()->SetPosition({4, 0});
    Physics2D::Simulate(0.02f);
    EXPECT_EQ(trace, (std::vector<std::string>{"c.TriggerEnter(m)", "m.TriggerEnter(c)", "a.TriggerStay(m)",
                                               "m.TriggerStay(a)", "b.TriggerExit(m)", "m.TriggerExit(b)"}));
    // A collider going away ends its contacts in the next step.
    trace.clear();
    c->sceneObject().SetActive(false);
    Physics2D::Simulate(0.02f);
    // The inactive c gets no callback, so just the circle hears of that exit.
    EXPECT_EQ(trace, (std::vector<std::string>{"a.TriggerStay(m)", "m.TriggerStay(a)", "m.TriggerExit(c)"}));
}

TEST_F(Physics2DWorld, IgnoredLayersPassThroughEachOther) {
    auto* ground = Make<BoxCollider2D>("ground", {0, 0});
    ground->SetSize({10, 1});
    ground->sceneObject().SetLayer(8);
    auto* ball = Make<CircleCollider2D>("ball", {0, 2}, true);
    ball->sceneObject().SetLayer(9);
    Physics2D::IgnoreLayerCollision(8, 9);
    // Set as (8, 9) and asked as (9, 8): the order of the two layers does not matter.
    EXPECT_TRUE(Physics2D::GetIgnoreLayerCollision(9, 8));
    world.RunFrames(60);
    // The ground's bottom face is at -0.5, so a height below -1 means the ball went through it.
    // The empty trace shows that ignored pairs send no callbacks either.
    EXPECT_LT(ball->transform().position().y, -1.0f);
    EXPECT_TRUE(trace.empty());
}

TEST_F(Physics2DWorld, BodiesFollowDragGravityScaleAndMovePosition) {
    auto* box = Make<BoxCollider2D>("box", {0, 0}, true);
    Rigidbody2D* rb = box->GetComponent<Rigidbody2D>();
    rb->SetGravityScale(0);
    rb->SetVelocity({2, 0});
    world.RunFrames(50);  // one second
    EXPECT_NEAR(rb->position().x, 2.0f, 0.05f);
    EXPECT_NEAR(box->transform().position().x, rb->position().x, 1e-5f);
    rb->SetDrag(5);
    world.RunFrames(50);
    // Decay at a rate of 5 per second leaves about 2 * e^-5 = 0.013 after one second, well below
    // the limit.
    EXPECT_LT(rb->velocity().x, 0.1f);

    auto* kin = Make<CircleCollider2D>("kin", {0, 5}, true);
    Rigidbody2D* k = kin->GetComponent<Rigidbody2D>();
    k->SetBodyType(RigidbodyType2D::Kinematic);
    k->MovePosition({1, 5});
    world.RunFrames(1);
    EXPECT_NEAR(k->position().x, 1.0f, 1e-4f);
    EXPECT_NEAR(k->velocity().x, 0.0f, 1e-6f) << "MovePosition keeps the body's own velocity";
    // The first step uses up the move; five more frames must neither repeat it nor let the body
    // drift.
    world.RunFrames(5);
    EXPECT_NEAR(k->position().x, 1.0f, 1e-4f);
    // Moving the transform moves the body.
    kin->transform().SetPosition({-3, 5, 0});
    world.RunFrames(1);
    EXPECT_NEAR(k->position().x, -3.0f, 1e-4f);
}

TEST_F(Physics2DWorld, ShapesWithOffsetsAnswerQueries) {
    // The points are chosen to fail if an offset or outline is ignored. With its offset the box
    // covers x 10.5 to 11.5, so 9.6 would hit it just without one. The capsule's cap is centred at
    // y = 1 with radius 0.5, and (30.45, 1.45) is 0.64 from that centre although inside the
    // bounding box. The polygon's notch drops to y = 0.5 at x = 41, so 1.5 is open there.
    struct Case {
        const char* name;
        Collider2D* collider;
        Vector2 inside, outside;
    };
    auto* box = Make<BoxCollider2D>("box", {10, 0});
    box->SetOffset({1, 0});
    auto* circle = Make<CircleCollider2D>("circle", {20, 0});
    circle->SetOffset({0, 2});
    auto* capsule = Make<CapsuleCollider2D>("capsule", {30, 0});
    capsule->SetSize({1, 3});
    auto* poly = Make<PolygonCollider2D>("poly", {40, 0});
    poly->SetPoints({{0, 0}, {2, 0}, {2, 2}, {1, 0.5f}, {0, 2}});  // concave: a notch at the top
    auto* edge = Make<EdgeCollider2D>("edge", {50, 0});
    edge->SetPoints({{0, 0}, {4, 0}});
    const Case cases[] = {
        {"box offset", box, {11.4f, 0}, {9.6f, 0}},
        {"circle offset", circle, {20, 2.4f}, {20, 0}},
        {"capsule end cap", capsule, {30, 1.4f}, {30.45f, 1.45f}},
        {"concave polygon", poly, {0.3f + 40, 1.5f}, {41, 1.5f}},
    };
    // No step has run in this test, so the queries must already see the shapes as they were last
    // set.
    for (const Case& c : cases) {
        EXPECT_EQ(Physics2D::OverlapPoint(c.inside), c.collider) << c.name;
        EXPECT_TRUE(c.collider->OverlapPoint(c.inside)) << c.name;
        EXPECT_EQ(Physics2D::OverlapPoint(c.outside), nullptr) << c.name;
    }
    // Ray casts: nearest first, with the hit's distance and normal; an edge stops a ray too.
    RaycastHit2D hit = Physics2D::Raycast({0, 0}, {1, 0});
    ASSERT_TRUE(hit);
    EXPECT_EQ(hit.collider, box);
    EXPECT_NEAR(hit.distance, 10.5f, 1e-3f);
    EXPECT_NEAR(hit.normal.x, -1.0f, 1e-4f);
    EXPECT_EQ(Physics2D::Raycast({52, 3}, {0, -1}).collider, edge);
    EXPECT_FALSE(Physics2D::Raycast({0, 0}, {1, 0}, 5.0f));
    // At y = 0.1 the ray passes under the circle, which begins at 1.5. The polygon counts once,
    // although a Box2D polygon is convex and a concave outline needs several.
    EXPECT_EQ(Physics2D::RaycastAll({0, 0.1f}, {1, 0}).size(), 3u)
        << "box, capsule, polygon; the edge lies below";
    box->sceneObject().SetLayer(3);
    // The mask has one bit per layer; ~(1 << 3) clears layer 3, so the box is skipped and the
    // capsule is the nearest hit.
    EXPECT_EQ(Physics2D::Raycast({0, 0}, {1, 0}, 1e9f, ~(1 << 3)).collider, capsule);
    // The circle's lowest point is 2 - 0.5 = 1.5 above the query centre, between the radii 1.6 and
    // 1.4.
    EXPECT_EQ(Physics2D::OverlapCircleAll({20, 0}, 1.6f).size(), 1u);
    EXPECT_TRUE(Physics2D::OverlapCircleAll({20, 0}, 1.4f).empty());
    EXPECT_EQ(Physics2D::OverlapBox({35, 0}, {12, 1}, 0), capsule);
    // The query box covers x 29 to 41, so it reaches the capsule at 29.5 to 30.5 and the polygon,
    // which starts at 40.
    EXPECT_EQ(Physics2D::OverlapBoxAll({35, 0}, {12, 1}, 0).size(), 2u);
}

TEST_F(Physics2DWorld, DegenerateShapesMakeNoFixtureAndNoCrash) {
    struct Case {
        const char* name;
        // A factory, not a ready collider: the loop makes one shape, queries it and switches it
        // off, so the shapes at the origin do not answer for each other. std::function lets the
        // lambdas return their own collider types as Collider2D*.
        std::function<Collider2D*()> make;
    };
    const Case cases[] = {
        {"zero radius circle",
         [&] {
             auto* c = Make<CircleCollider2D>("c", {0, 0});
             c->SetRadius(0);
             return c;
         }},
        {"two-point polygon",
         [&] {
             auto* p = Make<PolygonCollider2D>("p", {0, 0});
             p->SetPoints({{0, 0}, {1, 1}});
             return p;
         }},
        {"collinear polygon",
         [&] {
             auto* p = Make<PolygonCollider2D>("p", {0, 0});
             p->SetPoints({{0, 0}, {1, 0}, {2, 0}});
             return p;
         }},
        {"one-point edge",
         [&] {
             auto* e = Make<EdgeCollider2D>("e", {0, 0});
             e->SetPoints({{0, 0}});
             return e;
         }},
        {"zero box",
         [&] {
             auto* b = Make<BoxCollider2D>("b", {0, 0});
             b->SetSize({0, 0});
             return b;
         }},
    };
    for (const Case& c : cases) {
        Collider2D* col = c.make();
        Physics2D::Simulate(0.02f);
        EXPECT_FALSE(col->OverlapPoint({0, 0})) << c.name;
        EXPECT_EQ(Physics2D::OverlapPoint({0.0f, 0.0f}), nullptr) << c.name;
        EXPECT_FALSE(Physics2D::Raycast({-5, 0}, {1, 0})) << c.name;
        col->sceneObject().SetActive(false);
    }
    EXPECT_FALSE(Physics2D::Raycast({0, 0}, {0, 0})) << "no direction";
    EXPECT_FALSE(Physics2D::Raycast({0, 0}, {1, 0}, -1.0f)) << "negative distance";
}

}  // namespace
}  // namespace platform
