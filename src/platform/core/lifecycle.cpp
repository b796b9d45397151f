// Activation, deactivation and destruction: the order of the lifecycle callbacks lives here.
#include <algorithm>

#include "platform/core/rect_transform.h"
#include "platform/core/transform.h"
#include "platform/core/world_state.h"

namespace platform {
namespace {

// Shares m_LifeFlags with the Behaviour bits, so its bit must stay distinct from theirs. Once set,
// the behaviour is not enabled again and its OnDestroy is not started a second time.
constexpr std::uint8_t kDestroying = 16;

// Takes a snapshot of handles, because callbacks may add or destroy components while the caller is
// still looping; a handle whose target was destroyed reads as null.
std::vector<Ref<Behaviour>> BehavioursOf(const SceneObject& o,
                                         const std::vector<std::unique_ptr<Component>>& comps) {
    (void)o;
    std::vector<Ref<Behaviour>> out;
    for (const auto& c : comps)
        if (auto* b = dynamic_cast<Behaviour*>(c.get())) out.emplace_back(b);
    return out;
}

std::vector<Ref<SceneObject>> ChildrenOf(const Transform& t) {
    std::vector<Ref<SceneObject>> out;
    out.reserve(t.children().size());
    for (Transform* c : t.children()) out.emplace_back(&c->sceneObject());
    return out;
}

void CollectTree(SceneObject& o, std::vector<SceneObject*>& out) {
    out.push_back(&o);
    for (Transform* c : o.transform().children()) CollectTree(c->sceneObject(), out);
}

}  // namespace

// Marks the whole subtree before any callback runs, so a callback that destroys one of these
// objects returns at the top of DestroyObjectNow instead of starting a nested teardown.
void WorldState::MarkDying(SceneObject& o) {
    o.m_Dying = true;
    for (Transform* c : o.transform().children()) MarkDying(c->sceneObject());
}

// Builds an object without waking anything. With a parent, the scene comes from the parent and the
// argument is ignored; without one, scene must not be null.
SceneObject* WorldState::NewSceneObject(const std::string& name, Transform* parent, Scene* scene, bool rect) {
    auto so = std::unique_ptr<SceneObject>(new SceneObject());
    so->SetName(name);
    std::unique_ptr<Transform> t;
    if (rect)
        t = std::make_unique<RectTransform>();
    else
        t = std::make_unique<Transform>();
    t->m_SceneObject = so.get();
    so->m_Transform = t.get();
    // The transform goes in first and so sits at index 0; CloneTree counts on this when it copies
    // components from index 1.
    so->m_Components.push_back(std::move(t));
    SceneObject* raw = so.get();
    raw->m_OwnerIndex = static_cast<std::uint32_t>(owned.size());
    owned.push_back(std::move(so));
    if (parent) {
        raw->m_Scene = parent->sceneObject().m_Scene;
        raw->m_Transform->m_Parent = parent;
        parent->m_Children.push_back(raw->m_Transform);
    } else {
        raw->m_Scene = scene;
        scene->m_Roots.push_back(raw);
    }
    return raw;
}

// Awake runs at most once and even for a disabled behaviour; OnEnable needs it enabled, active and
// not being destroyed. Each flag is set before its callback, so a callback that leads back here
// does not run the same step twice.
void WorldState::AwakeAndEnable(Behaviour& b) {
    Ref<Behaviour> rb(&b);
    if (!(b.m_LifeFlags & Behaviour::kAwoken)) {
        b.m_LifeFlags |= Behaviour::kAwoken;
        Invoke("Awake", &b, [&] { b.Awake(); });
        if (!rb) return;
    }
    // Checked after Awake because Awake may have disabled the behaviour or deactivated its object.
    if (b.m_Enabled && !(b.m_LifeFlags & (Behaviour::kRunning | kDestroying)) &&
        b.sceneObject().activeInHierarchy()) {
        b.m_LifeFlags |= Behaviour::kRunning;
        // One entry is enough: enabling, disabling and enabling again before Start finds
        // kStartQueued set. Queuing before OnEnable puts behaviours that OnEnable activates behind
        // this one.
        if (!(b.m_LifeFlags & (Behaviour::kStarted | Behaviour::kStartQueued))) {
            b.m_LifeFlags |= Behaviour::kStartQueued;
            startQueue.emplace_back(&b);
        }
        Invoke("OnEnable", &b, [&] { b.OnEnable(); });
    }
}

// Wakes an object's own behaviours before its children. Any callback may destroy or deactivate the
// object, so both are checked before each step, and the handle comes first because it tells
// whether o may still be used.
void WorldState::ActivateTree(SceneObject& o) {
    Ref<SceneObject> self(&o);
    for (auto& rb : BehavioursOf(o, o.m_Components)) {
        if (!self || !o.activeInHierarchy()) return;
        if (Behaviour* b = rb.Get()) AwakeAndEnable(*b);
    }
    if (!self || !o.activeInHierarchy()) return;
    for (auto& rc : ChildrenOf(*o.m_Transform)) {
        SceneObject* c = rc.Get();
        if (!self) return;
        // An earlier sibling's callback may have moved this child elsewhere or switched it off;
        // then it is no longer part of this walk.
        if (c && c->m_Transform->m_Parent == o.m_Transform && c->activeInHierarchy()) ActivateTree(*c);
    }
}

void WorldState::DeactivateTree(SceneObject& o) {
    Ref<SceneObject> self(&o);
    for (auto& rb : BehavioursOf(o, o.m_Components)) {
        Behaviour* b = rb.Get();
        if (!b) continue;
        // Routines stop even when the behaviour is not running, and before OnDisable is called.
        if (!b->m_Routines.empty()) routines.StopAllOf(*b);
        if (b->m_LifeFlags & Behaviour::kRunning) {
            b->m_LifeFlags &= ~Behaviour::kRunning;
            Invoke("OnDisable", b, [b] { b->OnDisable(); });
        }
    }
    if (!self) return;
    for (auto& rc : ChildrenOf(*o.m_Transform)) {
        SceneObject* c = rc.Get();
        if (!self) return;
        // Children that were inactive themselves had nothing running.
        if (c && c->m_ActiveSelf && c->m_Transform->m_Parent == o.m_Transform) DeactivateTree(*c);
    }
}

// The caller reads activeInHierarchy before changing a parent, scene or active flag and passes it
// here afterwards. Switching on an object under an inactive parent gives false before and false
// after, so no callback runs.
void WorldState::ApplyActivation(SceneObject& o, bool wasActive) {
    bool now = o.activeInHierarchy();
    if (wasActive && !now)
        DeactivateTree(o);
    else if (!wasActive && now)
        ActivateTree(o);
}

// Changes only the scene pointers; the caller keeps the m_Roots lists in step.
void WorldState::SetSceneRecursive(SceneObject& o, Scene* scene) {
    o.m_Scene = scene;
    for (Transform* c : o.m_Transform->m_Children) SetSceneRecursive(c->sceneObject(), scene);
}

void WorldState::RemoveRoot(Scene& scene, SceneObject& o) {
    std::erase(scene.m_Roots, &o);
}

// Tears down a subtree in fixed order: OnDisable throughout, OnDestroy throughout, unlinking from
// the parent or scene, then release of every object. Callbacks therefore still find the hierarchy
// in place.
void WorldState::DestroyObjectNow(SceneObject& o) {
    if (o.m_Destroyed || o.m_Dying) return;
    const bool wasActive = o.activeInHierarchy();
    MarkDying(o);
    if (wasActive) DeactivateTree(o);

    // OnDestroy for everything that was ever awake, parents before children.
    struct Pass {
        WorldState& st;
        void Run(SceneObject& x) {
            Ref<SceneObject> self(&x);
            for (auto& rb : BehavioursOf(x, x.m_Components)) {
                Behaviour* b = rb.Get();
                if (!b || (b->m_LifeFlags & kDestroying)) continue;
                b->m_LifeFlags |= kDestroying;
                // Catches routines started during OnDisable, and those of an inactive tree, for
                // which DeactivateTree did not run.
                if (!b->m_Routines.empty()) st.routines.StopAllOf(*b);
                if (b->m_LifeFlags & Behaviour::kAwoken) st.Invoke("OnDestroy", b, [b] { b->OnDestroy(); });
            }
            if (!self) return;
            for (auto& rc : ChildrenOf(*x.m_Transform))
                if (SceneObject* c = rc.Get()) Run(*c);
        }
    };
    Pass{*this}.Run(o);
    if (o.m_Destroyed) return;

    if (Transform* p = o.m_Transform->m_Parent) {
        std::erase(p->m_Children, o.m_Transform);
        o.m_Transform->m_Parent = nullptr;
    } else if (o.m_Scene) {
        RemoveRoot(*o.m_Scene, o);
    }

    // Whatever the callbacks attached meanwhile goes too (it never woke: its parent was dying).
    std::vector<SceneObject*> tree;
    CollectTree(o, tree);
    for (SceneObject* x : tree) {
        for (auto& c : x->m_Components) {
            if (auto* b = dynamic_cast<Behaviour*>(c.get())) {
                if (!b->m_Routines.empty()) routines.StopAllOf(*b);
                Unlist(*b);
            }
            c->m_Destroyed = true;
            ReleaseSlot(*c);
        }
        x->m_Destroyed = true;
        ReleaseSlot(*x);
        std::uint32_t idx = x->m_OwnerIndex;
        std::unique_ptr<SceneObject> mine = std::move(owned[idx]);
        // Fills the gap with the last element to avoid shifting the rest. With five objects and
        // idx 1, the object from slot 4 moves to slot 1, its m_OwnerIndex becomes 1, and the list
        // shrinks to four. When idx is the last slot, it is simply popped.
        if (idx + 1 != owned.size()) {
            owned[idx] = std::move(owned.back());
            owned[idx]->m_OwnerIndex = idx;
        }
        owned.pop_back();
        // Kept rather than deleted here, since the object may be destroyed from inside one of its
        // own callbacks.
        graveyard.push_back(std::move(mine));
    }
}

void WorldState::DestroyAllRoots(Scene& scene) {
    // Callbacks may create new roots, hence the repeated rounds. The limit of eight stops a
    // callback that spawns a root each time from looping forever; roots left after that stay in
    // the scene.
    for (int round = 0; round < 8 && !scene.m_Roots.empty(); ++round) {
        std::vector<Ref<SceneObject>> roots(scene.m_Roots.begin(), scene.m_Roots.end());
        for (auto& r : roots)
            if (SceneObject* o = r.Get()) DestroyObjectNow(*o);
    }
}

void WorldState::DestroyComponentNow(Component& c) {
    if (c.m_Destroyed) return;
    if (dynamic_cast<Transform*>(&c)) {
        Log::Error("Destroying the transform component is not permitted. Destroy the scene object instead.");
        return;
    }
    SceneObject& o = c.sceneObject();
    if (auto* b = dynamic_cast<Behaviour*>(&c)) {
        if (b->m_LifeFlags & kDestroying) return;
        b->m_LifeFlags |= kDestroying;
        Ref<Behaviour> rb(b);
        if (!b->m_Routines.empty()) routines.StopAllOf(*b);
        if (b->m_LifeFlags & Behaviour::kRunning) {
            b->m_LifeFlags &= ~Behaviour::kRunning;
            Invoke("OnDisable", b, [b] { b->OnDisable(); });
        }
        // The callback may have destroyed the whole scene object, which already released this
        // component; going on would release it twice.
        if (!rb) return;
        if (b->m_LifeFlags & Behaviour::kAwoken) Invoke("OnDestroy", b, [b] { b->OnDestroy(); });
        if (!rb) return;
        // Stops routines that OnDisable or OnDestroy started.
        if (!b->m_Routines.empty()) routines.StopAllOf(*b);
        Unlist(*b);
    }
    auto it = std::find_if(o.m_Components.begin(), o.m_Components.end(),
                           [&](const std::unique_ptr<Component>& p) { return p.get() == &c; });
    c.m_Destroyed = true;
    ReleaseSlot(c);
    if (it != o.m_Components.end()) {
        // Ownership must move out before the erase, which would otherwise delete the component at
        // once.
        graveyard.push_back(std::move(*it));
        o.m_Components.erase(it);
    }
}

void WorldState::DestroyNow(Object& o) {
    if (auto* so = dynamic_cast<SceneObject*>(&o))
        DestroyObjectNow(*so);
    else if (auto* c = dynamic_cast<Component*>(&o))
        DestroyComponentNow(*c);
    else if (!o.m_Destroyed) {
        // An object owned elsewhere (an asset): it reads as destroyed and handles to it turn null.
        o.m_Destroyed = true;
        ReleaseSlot(o);
    }
}

// Repeats until nothing is due, so a destroy without delay requested by a callback is carried out
// in the same call.
void WorldState::RunDeferredDestroys() {
    for (;;) {
        std::vector<Object*> due;
        std::vector<PendingDestroy> later;
        for (auto& p : pendingDestroys) {
            Object* o = p.target.Get();
            if (!o) continue;
            // The small margin absorbs rounding. At time 2.0 a request due at 2.0 is taken now,
            // while one due at 2.5 waits.
            if (p.due > time.time + 1e-6)
                later.push_back(p);
            else
                due.push_back(o);
        }
        // Stored before anything is destroyed, so requests that callbacks add land in the new list
        // and are not overwritten.
        pendingDestroys = std::move(later);
        if (due.empty()) return;
        // Handles again, because destroying one object may take another due one with it, such as
        // its child.
        std::vector<Ref<Object>> refs(due.begin(), due.end());
        for (auto& r : refs)
            if (Object* o = r.Get()) DestroyNow(*o);
    }
}

}  // namespace platform
