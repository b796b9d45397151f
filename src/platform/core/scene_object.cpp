/*
 * Creates scene objects, finds them by name or component type, switches them on and off and stores
 * their components. An object owns its components, with the transform in slot 0 and m_Transform
 * pointing at the same instance; the hierarchy exists only as parent and child links between
 * transforms. Searches recurse through those links from the scene roots. Activation changes and
 * new behaviours are passed to WorldState, which needs the object's links and lists to be up to
 * date by then.
 */
#include "platform/core/scene_object.h"

#include <algorithm>
#include <sstream>

#include "platform/core/rect_transform.h"
#include "platform/core/transform.h"
#include "platform/core/world_state.h"

namespace platform {
namespace {

WorldState& St() {
    return World::Current().state();
}

// Empty parts are dropped: "/UI//Panel/" gives "UI" and "Panel", and "/" gives an empty list.
std::vector<std::string> SplitPath(const std::string& path) {
    std::vector<std::string> parts;
    std::string part;
    std::istringstream in(path);
    while (std::getline(in, part, '/'))
        if (!part.empty()) parts.push_back(part);
    return parts;
}

// Loaded scenes in search order: regular scenes, then the survivors.
template <class F>
bool ForEachLoadedScene(WorldState& st, F&& f) {
    // A true result from f ends the walk. A scene still being built is not live and is passed
    // over, while the survivors' scene is visited without that test.
    for (auto& s : st.scenes)
        if (s->isLoaded() && f(*s)) return true;
    return f(*st.survivors);
}

// Depth first, parent before children. An inactive object ends the search of its whole branch,
// since nothing below it can be active in the hierarchy.
SceneObject* FindByName(SceneObject& o, const std::string& name) {
    if (!o.activeInHierarchy()) return nullptr;
    if (o.name() == name) return &o;
    for (Transform* c : o.transform().children())
        if (SceneObject* r = FindByName(c->sceneObject(), name)) return r;
    return nullptr;
}

bool Visible(const SceneObject& o, bool includeInactive) {
    return includeInactive || o.activeInHierarchy();
}

// Without includeInactive, an inactive object cuts off its branch as well as itself.
Component* FindInTree(const SceneObject& o, SceneObject::ComponentTest test, bool includeInactive) {
    if (!Visible(o, includeInactive)) return nullptr;
    if (Component* c = o.FindComponent(test)) return c;
    for (Transform* t : o.transform().children())
        if (Component* c = FindInTree(t->sceneObject(), test, includeInactive)) return c;
    return nullptr;
}

// Appends to out without clearing it, so results from several roots or scenes add up in one list.
void CollectInTree(const SceneObject& o, SceneObject::ComponentTest test, bool includeInactive,
                   std::vector<Component*>& out) {
    if (!Visible(o, includeInactive)) return;
    o.CollectComponents(test, out);
    for (Transform* t : o.transform().children()) CollectInTree(t->sceneObject(), test, includeInactive, out);
}

}  // namespace

SceneObject* SceneObject::CreateObject(const std::string& name, Transform* parent, bool rectTransform) {
    WorldState& st = St();
    // A parent that is being destroyed still takes the child; it goes with it.
    return st.NewSceneObject(name, parent, st.TargetScene(), rectTransform);
}

SceneObject* SceneObject::CreateTemplate(const std::string& name, bool rectTransform) {
    WorldState& st = St();
    return st.NewSceneObject(name, nullptr, st.templates.get(), rectTransform);
}

SceneObject* SceneObject::Find(const std::string& nameOrPath) {
    WorldState& st = St();
    SceneObject* found = nullptr;
    // A plain name can match at any depth, whereas the first part of a path must be the name of a
    // root.
    if (nameOrPath.find('/') == std::string::npos) {
        ForEachLoadedScene(st, [&](Scene& s) {
            for (SceneObject* r : s.GetRootObjects())
                if ((found = FindByName(*r, nameOrPath))) return true;
            return false;
        });
        return found;
    }
    auto parts = SplitPath(nameOrPath);
    if (parts.empty()) return nullptr;
    std::string rest;
    // "UI/Panel/Title" leaves parts[0] as "UI" and rest as "Panel/Title". For "/UI" rest stays
    // empty and the root itself is the candidate.
    for (std::size_t i = 1; i < parts.size(); ++i) rest += (i > 1 ? "/" : "") + parts[i];
    ForEachLoadedScene(st, [&](Scene& s) {
        for (SceneObject* r : s.GetRootObjects()) {
            // Roots may share a name, so a root where the rest of the path is absent or inactive
            // doesn't end the search; the next one is tried.
            if (r->name() != parts[0]) continue;
            Transform* t = rest.empty() ? &r->transform() : r->transform().Find(rest);
            if (t && t->sceneObject().activeInHierarchy()) {
                found = &t->sceneObject();
                return true;
            }
        }
        return false;
    });
    return found;
}

SceneObject::~SceneObject() = default;

RectTransform* SceneObject::rectTransform() const {
    return dynamic_cast<RectTransform*>(m_Transform);
}

// Climbs from this object to its root and fails at the first one that is switched off or dying.
// The scene is tested last, so an active object in a scene that is not live still gives false.
bool SceneObject::activeInHierarchy() const {
    const SceneObject* o = this;
    for (;;) {
        if (!o->m_ActiveSelf || o->m_Dying) return false;
        Transform* p = o->m_Transform->m_Parent;
        if (!p) break;
        o = p->m_SceneObject;
    }
    return m_Scene && m_Scene->m_Live;
}

void SceneObject::SetActive(bool active) {
    if (m_ActiveSelf == active || m_Destroyed) return;
    WorldState& st = St();
    // Must be read before the flag changes, as ApplyActivation is given the earlier state. Under
    // an inactive parent the object is inactive both before and after.
    bool was = activeInHierarchy();
    m_ActiveSelf = active;
    st.ApplyActivation(*this, was);
    st.FlushGraveyardIfIdle();
}

bool SceneObject::isDontDestroyOnLoad() const {
    return m_Scene && m_Scene->kind() == Scene::Kind::Survivors;
}

// The back pointer and the list entry are set before AwakeAndEnable, so code run from there can
// already reach the object and find this component on it. On an inactive object a behaviour is
// just listed.
Component* SceneObject::Attach(std::unique_ptr<Component> component) {
    Component* raw = component.get();
    raw->m_SceneObject = this;
    m_Components.push_back(std::move(component));
    if (auto* b = dynamic_cast<Behaviour*>(raw)) {
        WorldState& st = St();
        st.List(*b);
        if (activeInHierarchy()) st.AwakeAndEnable(*b);
    }
    return raw;
}

// Swaps the plain transform for a new RectTransform that takes over its parent, children, place
// among siblings and local values. An existing RectTransform is returned unchanged. Pointers to
// the old transform must be fetched again, because it is marked destroyed.
RectTransform* SceneObject::AddRectTransform() {
    if (auto* rt = dynamic_cast<RectTransform*>(m_Transform)) return rt;
    Transform* old = m_Transform;
    auto rt = std::make_unique<RectTransform>();
    RectTransform* raw = rt.get();
    raw->m_SceneObject = this;
    raw->m_Parent = old->m_Parent;
    raw->m_Children = std::move(old->m_Children);
    old->m_Children.clear();
    // The children still point at the old transform and would climb through it to reach their
    // parent.
    for (Transform* c : raw->m_Children) c->m_Parent = raw;
    // Replacing in place keeps the sibling order: children A, old, B become A, raw, B.
    if (Transform* p = raw->m_Parent)
        std::replace(p->m_Children.begin(), p->m_Children.end(), old, static_cast<Transform*>(raw));
    raw->SetLocalRotation(old->localRotation());
    raw->SetLocalScale(old->localScale());
    raw->SetLocalPosition(old->localPosition());
    m_Transform = raw;
    WorldState& st = St();
    old->m_Destroyed = true;
    st.ReleaseSlot(*old);
    // The old transform is parked in the graveyard instead of being freed while callers may still
    // hold it. The move leaves slot 0 null, and the component walks dereference or test each slot,
    // so it is refilled at once.
    st.graveyard.push_back(std::move(m_Components[0]));
    m_Components[0] = std::move(rt);
    return raw;
}

Component* SceneObject::AddComponent(const std::string& typeName) {
    // Both transform names are answered before the factory lookup, since an object has one
    // transform and a second must not be attached.
    if (typeName == "Transform") return m_Transform;
    if (typeName == "RectTransform") return AddRectTransform();
    const ComponentFactory::Entry* e = ComponentFactory::Find(typeName);
    // A registered type without a create function is logged as unknown too; a create function that
    // returns null gives null with no log entry.
    if (!e || !e->create) {
        Log::Error("AddComponent: unknown component type '" + typeName + "'");
        return nullptr;
    }
    auto c = e->create();
    if (!c) return nullptr;
    return Attach(std::move(c));
}

Component* SceneObject::GetComponent(const std::string& typeName) const {
    if (typeName == "Transform") return m_Transform;
    if (typeName == "RectTransform") return rectTransform();
    const ComponentFactory::Entry* e = ComponentFactory::Find(typeName);
    if (!e) return nullptr;
    for (const auto& c : m_Components) {
        const Component& component = *c;
        // Compares the exact dynamic type, so the name of a base class doesn't find a derived
        // component. The template GetComponent uses dynamic_cast and does find it.
        if (std::type_index(typeid(component)) == e->type) return c.get();
    }
    return nullptr;
}

Component* SceneObject::GetComponentAt(int index) const {
    if (index < 0 || index >= componentCount()) return nullptr;
    return m_Components[static_cast<std::size_t>(index)].get();
}

// Gives -1 for a component of another object. Object::Instantiate relies on the index to pick the
// matching component in the clone.
int SceneObject::GetComponentIndex(const Component& c) const {
    for (std::size_t i = 0; i < m_Components.size(); ++i)
        if (m_Components[i].get() == &c) return static_cast<int>(i);
    return -1;
}

Component* SceneObject::FindComponent(ComponentTest test) const {
    for (const auto& c : m_Components)
        if (test(c.get())) return c.get();
    return nullptr;
}

void SceneObject::CollectComponents(ComponentTest test, std::vector<Component*>& out) const {
    for (const auto& c : m_Components)
        if (test(c.get())) out.push_back(c.get());
}

Component* SceneObject::FindComponentInChildren(ComponentTest test, bool includeInactive) const {
    return FindInTree(*this, test, includeInactive);
}

void SceneObject::CollectComponentsInChildren(ComponentTest test, bool includeInactive,
                                              std::vector<Component*>& out) const {
    CollectInTree(*this, test, includeInactive, out);
}

// An inactive object is skipped but the climb goes on, unlike the downward searches. Starting from
// an inactive child of an active parent, the parent's component is still found.
Component* SceneObject::FindComponentInParent(ComponentTest test, bool includeInactive) const {
    for (const SceneObject* o = this; o;) {
        if (Visible(*o, includeInactive))
            if (Component* c = o->FindComponent(test)) return c;
        Transform* p = o->m_Transform->parent();
        o = p ? &p->sceneObject() : nullptr;
    }
    return nullptr;
}

Component* SceneObject::FindLoadedComponent(ComponentTest test, bool includeInactive) {
    Component* found = nullptr;
    ForEachLoadedScene(St(), [&](Scene& s) {
        for (SceneObject* r : s.GetRootObjects())
            if ((found = FindInTree(*r, test, includeInactive))) return true;
        return false;
    });
    return found;
}

void SceneObject::CollectLoadedComponents(ComponentTest test, bool includeInactive,
                                          std::vector<Component*>& out) {
    ForEachLoadedScene(St(), [&](Scene& s) {
        for (SceneObject* r : s.GetRootObjects()) CollectInTree(*r, test, includeInactive, out);
        // Returning false keeps the walk going, so the live regular scenes and the survivors all
        // add to out.
        return false;
    });
}

}  // namespace platform
