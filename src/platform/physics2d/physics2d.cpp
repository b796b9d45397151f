/*
 * Answers the static Physics2D calls from the Box2D world of the current engine world. Settings go
 * straight to the scene, and getters fall back to fixed values when there is no world. Queries
 * first call Sync, so they see transforms and colliders changed since the last step, then take
 * candidate fixtures from Box2D, drop those that fail the layer mask or the trigger setting, and
 * reduce the rest to one answer per collider. Ray hits are ordered by distance and overlaps by
 * instance id, since Box2D reports fixtures in no useful order.
 */
#include "platform/physics2d/physics2d.h"

#include <algorithm>
#include <cmath>

#include "platform/core/scene_object.h"
#include "platform/core/world.h"
#include "platform/core/world_state.h"
#include "platform/physics2d/collider2d.h"
#include "platform/physics2d/physics_scene2d.h"
#include "platform/reflect/type_builder.h"

namespace platform {

namespace {

// Current() makes the scene on first use, so null here means that there is no engine world.
PhysicsScene2D* CurrentScene2D() {
    return PhysicsScene2D::Current().get();  // kept alive by the world's hook
}

// Bit n of the mask stands for layer n: mask 5 (binary 101) accepts layers 0 and 2, and -1 has all
// 32 bits set. The range test comes first because shifting by a negative count or by 32 and more
// is undefined.
bool InMask(const Collider2D* c, int mask) {
    const int layer = c->sceneObject().layer();
    return layer >= 0 && layer < 32 && ((static_cast<unsigned>(mask) >> layer) & 1u);
}

struct RayCollector : b2RayCastCallback {
    int mask = Physics2D::kAllLayers;
    bool triggers = true;
    std::vector<RaycastHit2D> hits;
    float ReportFixture(b2Fixture* f, const b2Vec2& point, const b2Vec2& normal, float fraction) override {
        Collider2D* c = PhysicsScene2D::ColliderOf(f);
        if (!c || !InMask(c, mask) || (f->IsSensor() && !triggers)) return -1.0f;  // ignore, go on
        RaycastHit2D h;
        h.collider = c;
        h.point = {point.x, point.y};
        h.normal = {normal.x, normal.y};
        h.fraction = fraction;
        hits.push_back(h);
        // Returning `fraction` instead would clip the ray at this hit and lose farther ones, which
        // RaycastAll needs; 1 leaves the ray at full length.
        return 1.0f;  // every hit along the ray
    }
};

// Casts a segment and returns at most one hit per collider. From (0, 0) with direction (3, 4) and
// distance 10, len is 5 and the segment ends at (6, 8); a hit at fraction 0.5 then gets distance
// 5.
std::vector<RaycastHit2D> Cast(const Vector2& origin, const Vector2& direction, float distance, int mask) {
    PhysicsScene2D* s = CurrentScene2D();
    if (!s) return {};
    const float len = std::sqrt(direction.x * direction.x + direction.y * direction.y);
    // The negated comparisons turn away NaN as well as zero and negative values, and keep the
    // division by len below from dividing by zero.
    if (!(len > 0.0f) || !(distance > 0.0f)) return {};
    // Box2D needs a finite segment; "unlimited" is a long one.
    const float reach = std::isfinite(distance) ? distance : 1e6f;
    s->Sync();
    RayCollector rc;
    rc.mask = mask;
    rc.triggers = s->queriesHitTriggers;
    const b2Vec2 p1{origin.x, origin.y};
    const b2Vec2 p2{origin.x + direction.x / len * reach, origin.y + direction.y / len * reach};
    s->world().RayCast(&rc, p1, p2);
    // Per collider, the nearest of its fixtures; nearest first.
    std::sort(rc.hits.begin(), rc.hits.end(),
              [](const auto& a, const auto& b) { return a.fraction < b.fraction; });
    std::vector<RaycastHit2D> out;
    for (RaycastHit2D& h : rc.hits) {
        // The hits are sorted by now, so the first one seen of a collider is its nearest and later
        // ones, from its other fixtures, are dropped.
        if (std::any_of(out.begin(), out.end(), [&](const auto& o) { return o.collider == h.collider; }))
            continue;
        h.distance = h.fraction * reach;
        out.push_back(h);
    }
    return out;
}

// Works in two passes: the tree gives the fixtures whose bounding boxes meet that of the shape,
// then b2TestOverlap checks the real outlines. Box2D keeps its tree boxes larger than the shapes,
// so the first pass alone would report colliders that are merely close.
std::vector<Collider2D*> Overlap(const b2Shape& shape, const b2Transform& xf, int mask, bool firstOnly) {
    std::vector<Collider2D*> out;
    PhysicsScene2D* s = CurrentScene2D();
    if (!s) return out;
    s->Sync();
    b2AABB box;
    shape.ComputeAABB(&box, xf, 0);
    struct Query : b2QueryCallback {
        std::vector<b2Fixture*> found;
        bool ReportFixture(b2Fixture* f) override {
            found.push_back(f);
            return true;
        }
    } q;
    s->world().QueryAABB(&q, box);
    for (b2Fixture* f : q.found) {
        Collider2D* c = PhysicsScene2D::ColliderOf(f);
        if (!c || !InMask(c, mask) || (f->IsSensor() && !s->queriesHitTriggers)) continue;
        // A collider may have several fixtures, so once one of them has hit, the others need no
        // test and must not add it again.
        if (std::find(out.begin(), out.end(), c) != out.end()) continue;
        bool hit = false;
        for (int child = 0; child < f->GetShape()->GetChildCount() && !hit; ++child)
            hit = b2TestOverlap(&shape, 0, f->GetShape(), child, xf, f->GetBody()->GetTransform());
        if (!hit) continue;
        out.push_back(c);
        if (firstOnly) break;
    }
    // Stable answer: colliders in the order they were made.
    std::sort(out.begin(), out.end(),
              [](Collider2D* a, Collider2D* b) { return a->GetInstanceID() < b->GetInstanceID(); });
    return out;
}

std::vector<Collider2D*> CircleOverlap(const Vector2& point, float radius, int mask, bool first) {
    b2CircleShape c;
    // A negative radius counts as zero, which tests the bare point.
    c.m_radius = std::max(radius, 0.0f);
    b2Transform xf;
    xf.Set({point.x, point.y}, 0.0f);
    return Overlap(c, xf, mask, first);
}

std::vector<Collider2D*> BoxOverlap(const Vector2& point, const Vector2& size, float angle, int mask,
                                    bool first) {
    b2PolygonShape box;
    // SetAsBox takes half extents: size (2, 1) gives 1 and 0.5. A negative size acts like its
    // positive value, and a zero one is widened to b2_linearSlop, since a polygon without area has
    // no usable edge normals.
    const float hw = std::max(std::fabs(size.x) / 2, b2_linearSlop),
                hh = std::max(std::fabs(size.y) / 2, b2_linearSlop);
    box.SetAsBox(hw, hh);
    b2Transform xf;
    // The angle comes in degrees and Box2D wants radians: 90 becomes about 1.5708.
    xf.Set({point.x, point.y}, angle * 0.017453292519943295f);
    return Overlap(box, xf, mask, first);
}

}  // namespace

Vector2 Physics2D::gravity() {
    PhysicsScene2D* s = CurrentScene2D();
    // The same gravity that a new scene starts with, so the value read does not change when a
    // world appears.
    if (!s) return {0.0f, -9.81f};
    const b2Vec2 g = s->world().GetGravity();
    return {g.x, g.y};
}
void Physics2D::SetGravity(const Vector2& g) {
    if (PhysicsScene2D* s = CurrentScene2D()) s->world().SetGravity({g.x, g.y});
}
int Physics2D::velocityIterations() {
    PhysicsScene2D* s = CurrentScene2D();
    return s ? s->velocityIterations : 8;
}
void Physics2D::SetVelocityIterations(int n) {
    // Zero or a negative count is raised to 1, so the solver runs at least one pass; without a
    // world the value is dropped.
    if (PhysicsScene2D* s = CurrentScene2D()) s->velocityIterations = std::max(n, 1);
}
int Physics2D::positionIterations() {
    PhysicsScene2D* s = CurrentScene2D();
    return s ? s->positionIterations : 3;
}
void Physics2D::SetPositionIterations(int n) {
    if (PhysicsScene2D* s = CurrentScene2D()) s->positionIterations = std::max(n, 1);
}
void Physics2D::IgnoreLayerCollision(int layer1, int layer2, bool ignore) {
    // The scene sets the pair in both directions and refilters existing fixtures, so the order of
    // the layers does not matter. Layers outside 0 to 31 are left alone.
    if (PhysicsScene2D* s = CurrentScene2D()) s->SetIgnore(layer1, layer2, ignore);
}
bool Physics2D::GetIgnoreLayerCollision(int layer1, int layer2) {
    PhysicsScene2D* s = CurrentScene2D();
    return s && s->ignores(layer1, layer2);
}
bool Physics2D::queriesHitTriggers() {
    PhysicsScene2D* s = CurrentScene2D();
    return !s || s->queriesHitTriggers;
}
void Physics2D::SetQueriesHitTriggers(bool hit) {
    if (PhysicsScene2D* s = CurrentScene2D()) s->queriesHitTriggers = hit;
}

RaycastHit2D Physics2D::Raycast(const Vector2& origin, const Vector2& direction, float distance,
                                int layerMask) {
    // The front hit is the nearest because Cast sorts them. A miss gives a default hit, whose null
    // collider makes it false when tested as a bool.
    auto hits = Cast(origin, direction, distance, layerMask);
    return hits.empty() ? RaycastHit2D{} : hits.front();
}
std::vector<RaycastHit2D> Physics2D::RaycastAll(const Vector2& origin, const Vector2& direction,
                                                float distance, int layerMask) {
    return Cast(origin, direction, distance, layerMask);
}
// Tests the exact point rather than a tiny shape, so edge colliders, which have no inside, are not
// found here.
Collider2D* Physics2D::OverlapPoint(const Vector2& point, int layerMask) {
    PhysicsScene2D* s = CurrentScene2D();
    if (!s) return nullptr;
    s->Sync();
    b2AABB box;
    // The margin only gives the query box some extent; TestPoint below decides on the point
    // itself.
    box.lowerBound = {point.x - b2_linearSlop, point.y - b2_linearSlop};
    box.upperBound = {point.x + b2_linearSlop, point.y + b2_linearSlop};
    struct Query : b2QueryCallback {
        std::vector<b2Fixture*> found;
        bool ReportFixture(b2Fixture* f) override {
            found.push_back(f);
            return true;
        }
    } q;
    s->world().QueryAABB(&q, box);
    Collider2D* best = nullptr;
    for (b2Fixture* f : q.found) {
        Collider2D* c = PhysicsScene2D::ColliderOf(f);
        if (!c || !InMask(c, layerMask) || (f->IsSensor() && !s->queriesHitTriggers)) continue;
        if (!f->TestPoint({point.x, point.y})) continue;
        // The lowest instance id wins, as in the sorted overlap queries: with colliders 12 and 7
        // under the point the answer is 7, whichever was reported first.
        if (!best || c->GetInstanceID() < best->GetInstanceID()) best = c;
    }
    return best;
}
Collider2D* Physics2D::OverlapCircle(const Vector2& point, float radius, int layerMask) {
    // All overlaps are gathered even for one answer: stopping at the first would return whichever
    // fixture the tree reported first, not the collider with the lowest id.
    auto all = CircleOverlap(point, radius, layerMask, false);
    return all.empty() ? nullptr : all.front();
}
std::vector<Collider2D*> Physics2D::OverlapCircleAll(const Vector2& point, float radius, int layerMask) {
    return CircleOverlap(point, radius, layerMask, false);
}
Collider2D* Physics2D::OverlapBox(const Vector2& point, const Vector2& size, float angle, int layerMask) {
    auto all = BoxOverlap(point, size, angle, layerMask, false);
    return all.empty() ? nullptr : all.front();
}
std::vector<Collider2D*> Physics2D::OverlapBoxAll(const Vector2& point, const Vector2& size, float angle,
                                                  int layerMask) {
    return BoxOverlap(point, size, angle, layerMask, false);
}

// Follows the same sequence as the fixed-step hook, plus the delivery. With dt zero or less Step
// returns at once, but the notifications still run, so pairs already touching get another Stay.
void Physics2D::Simulate(float dt) {
    auto s = PhysicsScene2D::Current();
    if (!s) return;
    s->Step(dt);
    s->QueueNotifications();
    // QueueNotifications only puts events on the engine world's queue; outside the frame loop they
    // have to be handed out here.
    World::Current().state().DeliverContacts();
}

void RegisterPhysics2dTypes() {
    Register<RaycastHit2D>("RaycastHit2D")
        .Field("collider", &RaycastHit2D::collider)
        .Field("point", &RaycastHit2D::point)
        .Field("normal", &RaycastHit2D::normal)
        .Field("distance", &RaycastHit2D::distance)
        .Field("fraction", &RaycastHit2D::fraction);
    // A function pointer does not carry C++ default arguments, so the argument lists name their
    // own defaults, apart from those in the header.
    Register<Physics2D>("Physics2D")
        .Static()
        .Doc("2D physics of the current world: gravity, layer matrix, ray casts and overlap queries.")
        .StaticProperty("gravity", &Physics2D::gravity, &Physics2D::SetGravity)
        .StaticProperty("velocityIterations", &Physics2D::velocityIterations,
                        &Physics2D::SetVelocityIterations)
        .StaticProperty("positionIterations", &Physics2D::positionIterations,
                        &Physics2D::SetPositionIterations)
        .StaticProperty("queriesHitTriggers", &Physics2D::queriesHitTriggers,
                        &Physics2D::SetQueriesHitTriggers)
        .StaticField("AllLayers", &Physics2D::kAllLayers)
        .StaticMethod("IgnoreLayerCollision", &Physics2D::IgnoreLayerCollision,
                      {"layer1", "layer2", {"ignore", true}})
        .StaticMethod("GetIgnoreLayerCollision", &Physics2D::GetIgnoreLayerCollision, {"layer1", "layer2"})
        .StaticMethod("Raycast", &Physics2D::Raycast,
                      {"origin", "direction", {"distance", 1e30f}, {"layerMask", Physics2D::kAllLayers}})
        .StaticMethod("RaycastAll", &Physics2D::RaycastAll,
                      {"origin", "direction", {"distance", 1e30f}, {"layerMask", Physics2D::kAllLayers}})
        .StaticMethod("OverlapPoint", &Physics2D::OverlapPoint,
                      {"point", {"layerMask", Physics2D::kAllLayers}})
        .StaticMethod("OverlapCircle", &Physics2D::OverlapCircle,
                      {"point", "radius", {"layerMask", Physics2D::kAllLayers}})
        .StaticMethod("OverlapCircleAll", &Physics2D::OverlapCircleAll,
                      {"point", "radius", {"layerMask", Physics2D::kAllLayers}})
        .StaticMethod("OverlapBox", &Physics2D::OverlapBox,
                      {"point", "size", "angle", {"layerMask", Physics2D::kAllLayers}})
        .StaticMethod("OverlapBoxAll", &Physics2D::OverlapBoxAll,
                      {"point", "size", "angle", {"layerMask", Physics2D::kAllLayers}})
        .StaticMethod("Simulate", &Physics2D::Simulate, {"dt"});
}

}  // namespace platform
