// One Box2D world per engine world, owned by its fixed-step hook: when the engine world frees its hooks the
// Box2D world goes with it, and the components, which hold it weakly, stop touching their bodies.
//
// Box2D reports contacts per fixture; the components speak per collider pair, so the scene counts the
// touching fixture contacts of each pair and turns 0 -> 1 into Enter and 1 -> 0 into Exit. Notifications are
// queued on the engine world, which delivers them right after the fixed-step hooks, to behaviours and through
// them to Lua.
#include "platform/physics2d/physics_scene2d.h"

#include <algorithm>
#include <cmath>

#include "platform/core/scene_object.h"
#include "platform/core/time.h"
#include "platform/core/transform.h"
#include "platform/core/world.h"
#include "platform/physics2d/collider2d.h"
#include "platform/physics2d/physics2d.h"
#include "platform/physics2d/rigidbody2d.h"

namespace platform {

namespace {

struct CurrentScene {
    World* world = nullptr;
    std::weak_ptr<PhysicsScene2D> scene;
};
CurrentScene g_Current;

constexpr float kDegToRad = 0.017453292519943295f;
constexpr float kRadToDeg = 57.29577951308232f;

b2Vec2 B2(const Vector2& v) {
    return {v.x, v.y};
}
Vector2 V2(const b2Vec2& v) {
    return {v.x, v.y};
}
float AngleOf(const Transform& t) {
    return t.eulerAngles().z;
}
bool SameRotation(const Quaternion& a, const Quaternion& b) {
    return a.x == b.x && a.y == b.y && a.z == b.z && a.w == b.w;
}
// Same angle, allowing for the wrap of Euler angles.
bool SameAngle(float a, float b) {
    float d = std::fmod(std::fabs(a - b), 360.0f);
    return std::min(d, 360.0f - d) < 1e-3f;
}

// Box2D gives up on polygons whose corners nearly coincide or lie on one line; such shapes are skipped.
bool Solid(const b2Vec2* v, int n) {
    float area = 0.0f;
    for (int i = 0; i < n; ++i) {
        const b2Vec2& a = v[i];
        const b2Vec2& b = v[(i + 1) % n];
        area += a.x * b.y - b.x * a.y;
        for (int j = i + 1; j < n; ++j)
            if (b2DistanceSquared(v[i], v[j]) < 0.25f * b2_linearSlop * b2_linearSlop) return false;
    }
    return std::fabs(area) * 0.5f > b2_linearSlop * b2_linearSlop;
}

}  // namespace

PhysicsScene2D::PhysicsScene2D() : m_World(b2Vec2(0.0f, -9.81f)) {
    m_World.SetContactListener(this);
    m_World.SetContactFilter(this);
}

PhysicsScene2D::~PhysicsScene2D() {
    // Box2D calls EndContact while it frees its bodies; nothing is listening any more.
    m_World.SetContactListener(nullptr);
    for (Collider2D* c : m_Colliders) {
        c->m_Fixtures.clear();
        c->m_OwnBody = nullptr;
    }
    for (Rigidbody2D* b : m_Bodies) b->m_Body = nullptr;
}

std::shared_ptr<PhysicsScene2D> PhysicsScene2D::Current() {
    World* world = World::CurrentOrNull();
    if (!world) return nullptr;
    if (g_Current.world == world)
        if (auto s = g_Current.scene.lock()) return s;
    auto scene = std::make_shared<PhysicsScene2D>();
    g_Current.world = world;
    g_Current.scene = scene;
    world->AddFrameHook(FramePhase::FixedStep, [scene] {
        scene->Step(Time::fixedDeltaTime());
        scene->QueueNotifications();
    });
    return scene;
}

PhysicsScene2D* PhysicsScene2D::CurrentIfMade() {
    if (g_Current.world != World::CurrentOrNull()) return nullptr;
    return g_Current.scene.lock().get();  // the hook keeps it alive
}

void PhysicsScene2D::Add(Rigidbody2D* body) {
    if (std::find(m_Bodies.begin(), m_Bodies.end(), body) == m_Bodies.end()) m_Bodies.push_back(body);
}

void PhysicsScene2D::Remove(Rigidbody2D* body) {
    DestroyBody(body);
    m_Bodies.erase(std::remove(m_Bodies.begin(), m_Bodies.end(), body), m_Bodies.end());
}

void PhysicsScene2D::Add(Collider2D* collider) {
    if (std::find(m_Colliders.begin(), m_Colliders.end(), collider) == m_Colliders.end())
        m_Colliders.push_back(collider);
    collider->m_Dirty = true;
}

void PhysicsScene2D::Remove(Collider2D* collider) {
    DestroyFixtures(collider);
    m_Colliders.erase(std::remove(m_Colliders.begin(), m_Colliders.end(), collider), m_Colliders.end());
}

void PhysicsScene2D::DestroyBody(Rigidbody2D* body) {
    if (!body->m_Body) return;
    // Colliders on it lose their fixtures with it and look for a body again before the next step.
    for (Collider2D* c : m_Colliders)
        if (!c->m_Fixtures.empty() && c->m_Fixtures.front()->GetBody() == body->m_Body) {
            c->m_Fixtures.clear();
            c->m_Dirty = true;
        }
    m_World.DestroyBody(body->m_Body);
    body->m_Body = nullptr;
}

void PhysicsScene2D::DestroyFixtures(Collider2D* collider) {
    for (b2Fixture* f : collider->m_Fixtures) f->GetBody()->DestroyFixture(f);
    collider->m_Fixtures.clear();
    if (collider->m_OwnBody) {
        m_World.DestroyBody(collider->m_OwnBody);
        collider->m_OwnBody = nullptr;
    }
    collider->m_Dirty = true;
}

void PhysicsScene2D::EnsureBody(Rigidbody2D* body) {
    Transform& t = body->transform();
    const Vector3 p = t.position();
    if (!body->m_Body) {
        const float angle = AngleOf(t);
        b2BodyDef def;
        def.position = {p.x, p.y};
        def.angle = angle * kDegToRad;
        def.linearVelocity = B2(body->m_PendingVelocity);
        def.angularVelocity = body->m_PendingAngularVelocity * kDegToRad;
        def.userData.pointer = reinterpret_cast<std::uintptr_t>(body);
        body->m_Body = m_World.CreateBody(&def);
        body->ApplySettings();
        body->m_WrittenPosition = {p.x, p.y};
        body->m_WrittenAngle = angle;
        body->m_WrittenRotation = t.rotation();
        // Colliders already on the object's static bodies move over to this one.
        for (Collider2D* c : m_Colliders)
            if (c->m_OwnBody && c->transform().IsChildOf(t)) DestroyFixtures(c);
        return;
    }
    // Comparing the rotation as written saves turning it into angles every step.
    const Quaternion q = t.rotation();
    if (p.x != body->m_WrittenPosition.x || p.y != body->m_WrittenPosition.y ||
        !SameRotation(q, body->m_WrittenRotation)) {
        const float angle = AngleOf(t);
        body->m_Body->SetTransform({p.x, p.y}, angle * kDegToRad);
        body->m_Body->SetAwake(true);
        body->m_WrittenPosition = {p.x, p.y};
        body->m_WrittenAngle = angle;
        body->m_WrittenRotation = q;
    }
}

void PhysicsScene2D::BuildFixtures(Collider2D* c) {
    DestroyFixtures(c);
    c->m_Dirty = false;
    Rigidbody2D* rb = c->GetComponentInParent<Rigidbody2D>();
    if (rb && !rb->isActiveAndEnabled()) rb = nullptr;
    b2Body* body = rb ? rb->m_Body : nullptr;
    const Transform& t = c->transform();
    if (!body) {
        b2BodyDef def;
        def.type = b2_staticBody;
        const Vector3 p = t.position();
        def.position = {p.x, p.y};
        def.angle = AngleOf(t) * kDegToRad;
        c->m_OwnBody = body = m_World.CreateBody(&def);
    }
    // Shapes are made in the body's space from the collider's world geometry, so parents, scale and
    // rotation between the collider and its body are all honoured.
    const auto toBody = [&](const Vector2& local) {
        const Vector3 w = t.TransformPoint(Vector3(local.x, local.y, 0.0f));
        return body->GetLocalPoint({w.x, w.y});
    };
    const Vector3 scale = t.lossyScale();
    b2FixtureDef fd;
    fd.density = c->m_Density;
    fd.friction = c->m_Friction;
    fd.restitution = c->m_Bounciness;
    fd.isSensor = c->m_IsTrigger;
    fd.userData.pointer = reinterpret_cast<std::uintptr_t>(c);
    for (const Collider2D::LocalShape& s : c->Shapes()) {
        if (s.kind == Collider2D::LocalShape::Circle) {
            b2CircleShape shape;
            shape.m_p = toBody(s.center);
            shape.m_radius = s.radius * std::max(std::fabs(scale.x), std::fabs(scale.y));
            if (!(shape.m_radius > 0.0f)) continue;
            fd.shape = &shape;
            c->m_Fixtures.push_back(body->CreateFixture(&fd));
        } else if (s.kind == Collider2D::LocalShape::Polygon) {
            if (s.points.size() < 3 || s.points.size() > b2_maxPolygonVertices) continue;
            b2Vec2 v[b2_maxPolygonVertices];
            for (std::size_t i = 0; i < s.points.size(); ++i) v[i] = toBody(s.points[i]);
            if (!Solid(v, static_cast<int>(s.points.size()))) continue;
            b2PolygonShape shape;
            shape.Set(v, static_cast<int>(s.points.size()));
            fd.shape = &shape;
            c->m_Fixtures.push_back(body->CreateFixture(&fd));
        } else {
            if (s.points.size() < 2) continue;
            std::vector<b2Vec2> v;
            for (const Vector2& p : s.points) v.push_back(toBody(p));
            for (std::size_t i = 0; i + 1 < v.size(); ++i) {
                if (b2DistanceSquared(v[i], v[i + 1]) <= b2_linearSlop * b2_linearSlop) continue;
                b2EdgeShape shape;
                shape.SetTwoSided(v[i], v[i + 1]);
                fd.shape = &shape;
                c->m_Fixtures.push_back(body->CreateFixture(&fd));
            }
        }
    }
}

void PhysicsScene2D::Sync() {
    for (Rigidbody2D* b : m_Bodies)
        if (b->isActiveAndEnabled()) EnsureBody(b);
    for (Collider2D* c : m_Colliders) {
        if (!c->isActiveAndEnabled()) continue;
        if (c->m_Dirty) {
            BuildFixtures(c);
            continue;
        }
        if (c->m_OwnBody) {
            const Vector3 p = c->transform().position();
            const float angle = AngleOf(c->transform());
            const b2Vec2 bp = c->m_OwnBody->GetPosition();
            if (bp.x != p.x || bp.y != p.y || !SameAngle(angle, c->m_OwnBody->GetAngle() * kRadToDeg))
                c->m_OwnBody->SetTransform({p.x, p.y}, angle * kDegToRad);
        }
    }
}

void PhysicsScene2D::Step(float dt) {
    if (!(dt > 0.0f)) return;
    Sync();
    // MovePosition: the velocity that gets there in this step, the body's own restored after it.
    struct Moved {
        Rigidbody2D* body;
        b2Vec2 velocity;
    };
    std::vector<Moved> moved;
    for (Rigidbody2D* b : m_Bodies) {
        if (!b->m_HasMove || !b->m_Body) continue;
        b->m_HasMove = false;
        if (b->m_Body->GetType() == b2_staticBody) continue;
        moved.push_back({b, b->m_Body->GetLinearVelocity()});
        const b2Vec2 to = B2(b->m_MoveTarget) - b->m_Body->GetPosition();
        b->m_Body->SetLinearVelocity({to.x / dt, to.y / dt});
        b->m_Body->SetAwake(true);
    }
    m_World.Step(dt, velocityIterations, positionIterations);
    for (const Moved& m : moved)
        if (m.body->m_Body) m.body->m_Body->SetLinearVelocity(m.velocity);
    for (Rigidbody2D* b : m_Bodies) {
        if (!b->m_Body || b->m_Body->GetType() == b2_staticBody || !b->m_Body->IsAwake()) continue;
        Transform& t = b->transform();
        const b2Vec2 p = b->m_Body->GetPosition();
        const float z = t.position().z;
        t.SetPosition({p.x, p.y, z});
        // The body turns about z: the transform turns by the same amount about the world z axis, which keeps
        // whatever tilt it has about x and y.
        const float deg = b->m_Body->GetAngle() * kRadToDeg;
        if (deg != b->m_WrittenAngle) {
            t.SetRotation(Quaternion::AngleAxis(deg - b->m_WrittenAngle, Vector3(0, 0, 1)) * t.rotation());
            b->m_WrittenAngle = deg;
        }
        b->m_WrittenRotation = t.rotation();
        b->m_WrittenPosition = {p.x, p.y};
    }
}

PhysicsScene2D::Key PhysicsScene2D::KeyOf(Collider2D* x, Collider2D* y) {
    const int a = x->GetInstanceID(), b = y->GetInstanceID();
    return a < b ? Key{a, b} : Key{b, a};
}

void PhysicsScene2D::BeginContact(b2Contact* contact) {
    Collider2D* x = ColliderOf(contact->GetFixtureA());
    Collider2D* y = ColliderOf(contact->GetFixtureB());
    if (!x || !y || x == y) return;
    const Key key = KeyOf(x, y);
    auto [index, made] = m_Index.try_emplace(key, 0);
    if (!made) {
        ++m_Live[index->second].touching;
        return;
    }
    index->second = ++m_Order;
    Pair& p = m_Live[index->second];
    p.touching = 1;
    p.order = index->second;
    Collider2D* a = x->GetInstanceID() == key.first ? x : y;
    Collider2D* b = a == x ? y : x;
    p.a = a;
    p.b = b;
    p.objectA = &a->sceneObject();
    p.objectB = &b->sceneObject();
    p.trigger = a->isTrigger() || b->isTrigger();
    p.begunThisStep = true;
    p.info = {};
    if (!p.trigger) {
        b2WorldManifold wm;
        contact->GetWorldManifold(&wm);
        const int n = contact->GetManifold()->pointCount;
        // Box2D's normal points from fixture A to B; ours from the other collider towards a.
        const float sign = ColliderOf(contact->GetFixtureA()) == a ? -1.0f : 1.0f;
        for (int i = 0; i < n; ++i) p.info.contacts.push_back({V2(wm.points[i]), V2(sign * wm.normal)});
        const b2Body* ba = a == x ? contact->GetFixtureA()->GetBody() : contact->GetFixtureB()->GetBody();
        const b2Body* bb = a == x ? contact->GetFixtureB()->GetBody() : contact->GetFixtureA()->GetBody();
        p.info.relativeVelocity = V2(bb->GetLinearVelocity() - ba->GetLinearVelocity());
    }
    m_Begun.push_back(p.order);
}

void PhysicsScene2D::EndContact(b2Contact* contact) {
    Collider2D* x = ColliderOf(contact->GetFixtureA());
    Collider2D* y = ColliderOf(contact->GetFixtureB());
    if (!x || !y || x == y) return;
    auto index = m_Index.find(KeyOf(x, y));
    if (index == m_Index.end()) return;
    auto it = m_Live.find(index->second);
    if (--it->second.touching > 0) return;
    m_Ended.push_back({std::move(it->second), ++m_Order});
    m_Live.erase(it);
    m_Index.erase(index);
}

bool PhysicsScene2D::ShouldCollide(b2Fixture* fa, b2Fixture* fb) {
    if (!b2ContactFilter::ShouldCollide(fa, fb)) return false;
    Collider2D* a = ColliderOf(fa);
    Collider2D* b = ColliderOf(fb);
    if (!a || !b) return true;
    return !ignores(a->sceneObject().layer(), b->sceneObject().layer());
}

bool PhysicsScene2D::ignores(int l1, int l2) const {
    if (l1 < 0 || l1 > 31 || l2 < 0 || l2 > 31) return false;
    return (m_IgnoreMatrix[l1] >> l2) & 1u;
}

void PhysicsScene2D::SetIgnore(int l1, int l2, bool ignore) {
    if (l1 < 0 || l1 > 31 || l2 < 0 || l2 > 31) return;
    const std::uint32_t b2 = 1u << l2, b1 = 1u << l1;
    m_IgnoreMatrix[l1] = ignore ? m_IgnoreMatrix[l1] | b2 : m_IgnoreMatrix[l1] & ~b2;
    m_IgnoreMatrix[l2] = ignore ? m_IgnoreMatrix[l2] | b1 : m_IgnoreMatrix[l2] & ~b1;
    // Existing contacts between those layers are filtered again in the next step.
    for (Collider2D* c : m_Colliders)
        for (b2Fixture* f : c->m_Fixtures) f->Refilter();
}

// Whether any behaviour on the object could take a contact. The physics components take none, so a scene of
// plain bodies queues nothing. Each collider remembers the answer for its object, checked once a step against
// the list of the object's components.
bool PhysicsScene2D::HasListener(SceneObject* o, Collider2D* via) {
    if (via && via->m_ListenStep == m_Step) return via->m_Listens;
    std::uintptr_t signature = static_cast<std::uintptr_t>(o->componentCount());
    for (int i = 1; i < o->componentCount(); ++i)
        signature = signature * 1000003u ^ reinterpret_cast<std::uintptr_t>(o->GetComponentAt(i));
    if (via && via->m_ListenSignature == signature && via->m_ListenStep != 0) {
        via->m_ListenStep = m_Step;
        return via->m_Listens;
    }
    bool any = false;
    for (int i = 1; i < o->componentCount() && !any; ++i) {
        Component* c = o->GetComponentAt(i);
        if (!c || dynamic_cast<Collider2D*>(c) || dynamic_cast<Rigidbody2D*>(c)) continue;
        any = dynamic_cast<Behaviour*>(c) != nullptr;
    }
    if (via) {
        via->m_ListenStep = m_Step;
        via->m_ListenSignature = signature;
        via->m_Listens = any;
    }
    return any;
}

void PhysicsScene2D::Deliver(ContactPhase phase, const Pair& p) {
    World* world = World::CurrentOrNull();
    if (!world) return;
    const auto send = [&](const Ref<SceneObject>& target, const Ref<Collider2D>& self,
                          const Ref<Collider2D>& other, const Ref<SceneObject>& otherObject, bool flip) {
        SceneObject* t = target.Get();
        if (!t || !HasListener(t, self.Get())) return;
        ContactEvent ev;
        ev.target = target;
        ev.phase = phase;
        ev.is2D = true;
        ev.isTrigger = p.trigger;
        Collider2D* oc = other.Get();
        ColliderInfo info{otherObject, Ref<Component>(oc), oc ? oc->isTrigger() : false};
        if (p.trigger) {
            ev.other = info;
        } else {
            ev.collision2D = p.info;
            ev.collision2D.other = info;
            if (flip) {
                ev.collision2D.relativeVelocity =
                    Vector2(-p.info.relativeVelocity.x, -p.info.relativeVelocity.y);
                for (ContactPoint2D& c : ev.collision2D.contacts)
                    c.normal = Vector2(-c.normal.x, -c.normal.y);
            }
        }
        world->QueueContact(std::move(ev));
    };
    send(p.objectA, p.a, p.b, p.objectB, false);
    send(p.objectB, p.b, p.a, p.objectA, true);
}

void PhysicsScene2D::QueueNotifications() {
    if (++m_Step == 0) m_Step = 1;  // 0 means "never asked"
    std::vector<std::uint64_t> begun = std::move(m_Begun);
    m_Begun.clear();
    std::vector<Ended> ended = std::move(m_Ended);
    m_Ended.clear();
    // Enter for every pair that began since the last step, also those that ended again meanwhile.
    std::vector<std::pair<std::uint64_t, const Pair*>> enters;
    for (std::uint64_t order : begun) {
        auto it = m_Live.find(order);
        if (it != m_Live.end() && it->second.begunThisStep) enters.push_back({order, &it->second});
    }
    for (const Ended& e : ended)
        if (e.pair.begunThisStep) enters.push_back({e.pair.order, &e.pair});
    std::sort(enters.begin(), enters.end(), [](const auto& l, const auto& r) { return l.first < r.first; });
    for (const auto& [order, p] : enters) Deliver(ContactPhase::Enter, *p);
    // The live pairs are kept in the order they began.
    for (auto& [order, p] : m_Live) {
        if (!p.begunThisStep) Deliver(ContactPhase::Stay, p);
        p.begunThisStep = false;
    }
    for (const Ended& e : ended) Deliver(ContactPhase::Exit, e.pair);
}

}  // namespace platform
