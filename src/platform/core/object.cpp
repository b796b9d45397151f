/*
 * Ties objects to the current world and implements their destruction, their survival across scene
 * loads and their cloning. Destroy only queues a request for RunDeferredDestroys, while
 * DestroyImmediate runs the teardown before it returns. Instantiate works in stages: BuildCopy
 * clones the tree under the templates scene and copies the fields, PlaceCopy moves it to its
 * parent or scene, the pose is set, and only then is the tree activated. Callbacks thus first see
 * a complete, placed copy.
 */
#include "platform/core/object.h"

#include <typeinfo>

#include "platform/core/rect_transform.h"
#include "platform/core/transform.h"
#include "platform/core/world_state.h"

namespace platform {

Object::Object() {
    if (World* w = World::CurrentOrNull()) w->state().Register(*this);
}

Object::~Object() {
    // Uses the world stored in the object, since a different one, or none, may be current by now.
    if (m_World) m_World->state().ReleaseSlot(*this);
}

void Object::Destroy(Object* obj, float delay) {
    World* w = World::CurrentOrNull();
    if (!obj || !w || obj->m_Destroyed) return;
    if (dynamic_cast<Transform*>(obj)) {
        Log::Error("Destroying the transform component is not permitted. Destroy the scene object instead.");
        return;
    }
    WorldState& st = w->state();
    obj->m_DestroyPending = true;
    // A negative delay counts as zero: at time 10, a delay of -1 is due at 10 and 2.5 at 12.5.
    // Repeated calls add further entries; the earliest one destroys the object and the rest are
    // dropped when their handle reads null.
    st.pendingDestroys.push_back({Ref<Object>(obj), st.time.time + (delay > 0.0f ? delay : 0.0f)});
}

void Object::DestroyImmediate(Object* obj) {
    World* w = World::CurrentOrNull();
    if (!obj || !w || obj->m_Destroyed) return;
    WorldState& st = w->state();
    st.DestroyNow(*obj);
    // DestroyNow leaves scene objects and components in the graveyard, so the flush has to follow
    // it.
    st.FlushGraveyardIfIdle();
}

void Object::DontDestroyOnLoad(Object* target) {
    World* w = World::CurrentOrNull();
    if (!target || !w) return;
    SceneObject* so = dynamic_cast<SceneObject*>(target);
    if (!so)
        if (auto* c = dynamic_cast<Component*>(target)) so = &c->sceneObject();
    if (!so) return;  // assets are not in scenes
    if (so->transform().parent()) {
        Log::Warning(
            "DontDestroyOnLoad only works for root scene objects or components on root scene objects.");
        return;
    }
    WorldState& st = w->state();
    if (so->m_Scene == st.survivors.get()) return;
    // Read before the move, as ApplyActivation compares it with the state afterwards.
    bool was = so->activeInHierarchy();
    // Must come before SetSceneRecursive, which overwrites the m_Scene used here to find the old
    // root list.
    WorldState::RemoveRoot(*so->m_Scene, *so);
    st.survivors->m_Roots.push_back(so);
    st.SetSceneRecursive(*so, st.survivors.get());
    st.ApplyActivation(*so, was);
}

// Creates the objects and components of the copy, parents first, but copies no component fields
// yet. It records originals and clones in map and leaves the component pairs for BuildCopy.
SceneObject* WorldState::CloneTree(const SceneObject& src, Transform* parent, CloneMap& map,
                                   std::vector<ClonePair>& pairs) {
    const bool rect = src.rectTransform() != nullptr;
    SceneObject* dst = parent ? NewSceneObject(src.name(), parent, nullptr, rect)
                              : NewSceneObject(src.name(), nullptr, templates.get(), rect);
    dst->m_ActiveSelf = src.m_ActiveSelf;
    dst->m_Layer = src.m_Layer;
    dst->m_Tag = src.m_Tag;
    dst->m_Transform->CopyLocalFrom(*src.m_Transform);
    map.Add(&src, dst);
    map.Add(src.m_Transform, dst->m_Transform);
    for (std::size_t i = 1; i < src.m_Components.size(); ++i) {
        const Component* c = src.m_Components[i].get();
        const ComponentFactory::Entry* e = ComponentFactory::Find(std::type_index(typeid(*c)));
        if (!e || !e->create) {
            Log::Error("Instantiate: no factory for component type " + std::string(typeid(*c).name()) +
                       " on '" + src.name() + "'; the copy goes without it");
            continue;
        }
        std::unique_ptr<Component> copy = e->create();
        if (!copy) continue;
        // The copy hangs under a template root until it is complete, so attaching wakes nothing.
        Component* raw = dst->Attach(std::move(copy));
        map.Add(c, raw);
        pairs.push_back({c, raw, e});
    }
    // New objects go under dst, so the child list being walked does not grow, even when the copy
    // will later be placed under the original itself.
    for (Transform* child : src.m_Transform->m_Children)
        CloneTree(child->sceneObject(), dst->m_Transform, map, pairs);
    return dst;
}

// Copiers run in a second pass because a field may refer to an object later in the tree; by now
// map holds every clone that was made.
SceneObject* WorldState::BuildCopy(const SceneObject& original) {
    CloneMap map;
    std::vector<ClonePair> pairs;
    SceneObject* root = CloneTree(original, nullptr, map, pairs);
    for (auto& p : pairs) {
        if (auto* sb = dynamic_cast<const Behaviour*>(p.source))
            static_cast<Behaviour*>(p.target)->m_Enabled = sb->m_Enabled;
        const ComponentFactory::Entry* e = p.entry;
        if (e->copy) Invoke("Instantiate copy", p.source, [&] { e->copy(*p.source, *p.target, map); });
    }
    // Only the root is renamed: "Crate" becomes "Crate(Clone)", while its children keep their
    // names.
    root->SetName(original.name() + "(Clone)");
    return root;
}

// Expects a clone that is still a root of templates. It only relinks, and activation is left to
// the caller.
void WorldState::PlaceCopy(SceneObject& clone, Transform* parent) {
    Transform& t = *clone.m_Transform;
    RemoveRoot(*templates, clone);
    if (parent) {
        t.m_Parent = parent;
        parent->m_Children.push_back(&t);
        SetSceneRecursive(clone, parent->sceneObject().m_Scene);
    } else {
        Scene* scene = TargetScene();
        scene->m_Roots.push_back(&clone);
        SetSceneRecursive(clone, scene);
    }
}

SceneObject* Object::Instantiate(const SceneObject& original, Transform* parent, bool worldPositionStays) {
    World* w = World::CurrentOrNull();
    if (!w || original.IsDestroyed()) return nullptr;
    WorldState& st = w->state();
    SceneObject* clone = st.BuildCopy(original);
    const Transform& src = original.transform();
    st.PlaceCopy(*clone, parent);
    // With no parent the copy keeps the original's place in the world; under a parent it keeps the
    // original's local values unless asked to keep the world placement.
    if (!parent || worldPositionStays) {
        // A child at local x 2 under an unrotated, unscaled parent at x 10 stands at 12; without
        // this its parentless copy would land at 2.
        clone->transform().SetPosition(src.position());
        clone->transform().SetRotation(src.rotation());
    }
    // Awake or OnEnable may destroy the clone, in which case the caller gets null instead of a
    // dead object.
    Ref<SceneObject> ref(clone);
    if (clone->activeInHierarchy()) st.ActivateTree(*clone);
    st.FlushGraveyardIfIdle();
    return ref.Get() ? clone : nullptr;
}

SceneObject* Object::Instantiate(const SceneObject& original, const Vector3& position,
                                 const Quaternion& rotation, Transform* parent) {
    World* w = World::CurrentOrNull();
    if (!w || original.IsDestroyed()) return nullptr;
    WorldState& st = w->state();
    SceneObject* clone = st.BuildCopy(original);
    st.PlaceCopy(*clone, parent);
    // The same setters as in the other overload, so position and rotation are world values even
    // under a parent.
    clone->transform().SetPosition(position);
    clone->transform().SetRotation(rotation);
    Ref<SceneObject> ref(clone);
    if (clone->activeInHierarchy()) st.ActivateTree(*clone);
    st.FlushGraveyardIfIdle();
    return ref.Get() ? clone : nullptr;
}

}  // namespace platform
