#pragma once
// The Box2D world behind the components, one per engine world (internal to physics2d).
#include <box2d/box2d.h>

#include <cstdint>
#include <map>
#include <memory>
#include <unordered_map>
#include <utility>
#include <vector>

#include "platform/core/collision.h"
#include "platform/core/ref.h"
#include "platform/math/vector2.h"

namespace platform {

class Collider2D;
class Rigidbody2D;
class SceneObject;

class PhysicsScene2D final : public b2ContactListener, public b2ContactFilter {
public:
    PhysicsScene2D();
    ~PhysicsScene2D() override;

    // The scene of the current world, made (and hooked into its fixed step) on first use; null without a
    // world.
    static std::shared_ptr<PhysicsScene2D> Current();
    static PhysicsScene2D* CurrentIfMade();

    b2World& world() { return m_World; }

    void Add(Rigidbody2D* body);
    void Remove(Rigidbody2D* body);
    void Add(Collider2D* collider);
    void Remove(Collider2D* collider);
    void DestroyBody(Rigidbody2D* body);
    void DestroyFixtures(Collider2D* collider);

    // Bodies and shapes made and moved to their transforms.
    void Sync();
    void Step(float dt);
    // The step's notifications, queued on the world in the documented order.
    void QueueNotifications();

    bool ignores(int layer1, int layer2) const;
    void SetIgnore(int layer1, int layer2, bool ignore);
    int velocityIterations = 8;
    int positionIterations = 3;
    bool queriesHitTriggers = true;

    static Collider2D* ColliderOf(b2Fixture* f) {
        return reinterpret_cast<Collider2D*>(f->GetUserData().pointer);
    }

private:
    void BeginContact(b2Contact* contact) override;
    void EndContact(b2Contact* contact) override;
    bool ShouldCollide(b2Fixture* a, b2Fixture* b) override;

    void EnsureBody(Rigidbody2D* body);
    void BuildFixtures(Collider2D* collider);

    struct Pair {
        Ref<Collider2D> a, b;  // a was made first
        Ref<SceneObject> objectA, objectB;
        bool trigger = false;
        int touching = 0;  // fixture contacts between the two colliders
        std::uint64_t order = 0;
        bool begunThisStep = false;
        Collision2D info;  // contact as seen by a's object
    };
    using Key = std::pair<int, int>;
    struct Ended {
        Pair pair;
        std::uint64_t order;
    };
    static Key KeyOf(Collider2D* x, Collider2D* y);
    void Deliver(ContactPhase phase, const Pair& p);
    bool HasListener(SceneObject* o, Collider2D* via);

    b2World m_World;
    std::vector<Rigidbody2D*> m_Bodies;
    std::vector<Collider2D*> m_Colliders;
    struct KeyHash {
        std::size_t operator()(const Key& k) const {
            return std::hash<std::uint64_t>()((std::uint64_t(std::uint32_t(k.first)) << 32) |
                                              std::uint32_t(k.second));
        }
    };
    std::unordered_map<Key, std::uint64_t, KeyHash> m_Index;  // pair -> its begin order
    std::map<std::uint64_t, Pair> m_Live;                     // touching pairs by begin order
    std::vector<std::uint64_t> m_Begun;
    std::vector<Ended> m_Ended;
    std::uint64_t m_Order = 0;
    std::uint32_t m_IgnoreMatrix[32] = {};
    std::uint32_t m_Step = 0;
};

}  // namespace platform
