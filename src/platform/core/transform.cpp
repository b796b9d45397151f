/*
 * Keeps the transform tree and derives world values from it. A transform stores local position,
 * rotation and scale; world values are worked out on each call by walking up the parents, so a
 * moved parent needs no update of its children. A transform is listed in its parent's children or,
 * as a root, in its scene's root list, and SetParent keeps these links in step. World setters
 * convert through the current parent, so the parent must be linked first.
 */
#include "platform/core/transform.h"

#include <algorithm>
#include <sstream>

#include "platform/core/world_state.h"

namespace platform {

Transform::~Transform() = default;

void Transform::SetParent(Transform* parent, bool worldPositionStays) {
    if (parent == m_Parent) return;
    // Refusing a parent from the own subtree keeps the tree free of cycles; root(), IsChildOf and
    // the world getters walk up to a null parent and would never end in a loop.
    if (parent && parent->IsChildOf(*this)) {
        Log::Error("Cannot make '" + name() + "' a child of itself or of one of its children.");
        return;
    }
    WorldState& st = World::Current().state();
    SceneObject& so = sceneObject();
    // World values and the active state must be read before relinking, because they depend on the
    // old parent.
    const Vector3 worldPos = position();
    const Quaternion worldRot = rotation();
    const Vector3 worldScale = lossyScale();
    const bool was = so.activeInHierarchy();

    if (m_Parent)
        std::erase(m_Parent->m_Children, this);
    else if (so.m_Scene)
        WorldState::RemoveRoot(*so.m_Scene, so);
    m_Parent = parent;
    if (parent) {
        parent->m_Children.push_back(this);
        if (parent->sceneObject().m_Scene != so.m_Scene)
            st.SetSceneRecursive(so, parent->sceneObject().m_Scene);
    } else if (so.m_Scene) {
        so.m_Scene->m_Roots.push_back(&so);
    }

    if (worldPositionStays) {
        SetPosition(worldPos);
        SetRotation(worldRot);
        Vector3 ps = parent ? parent->lossyScale() : Vector3::one();
        // A zero parent scale cannot be undone, so the world scale is stored as it is. Otherwise
        // world scale 2 under a parent of 4 gives local 0.5.
        auto div = [](float a, float b) { return b != 0.0f ? a / b : a; };
        m_LocalScale = {div(worldScale.x, ps.x), div(worldScale.y, ps.y), div(worldScale.z, ps.z)};
    }
    // Compares with the state from before the move. Callbacks run here may destroy objects, so the
    // flush comes last.
    st.ApplyActivation(so, was);
    st.FlushGraveyardIfIdle();
}

Transform& Transform::root() {
    Transform* t = this;
    while (t->m_Parent) t = t->m_Parent;
    return *t;
}

Transform* Transform::GetChild(int index) const {
    if (index < 0 || index >= childCount()) return nullptr;
    return m_Children[static_cast<std::size_t>(index)];
}

// Takes the first child with a matching name at each level and does not try later ones of the same
// name. Empty segments are skipped, so "/a//b" equals "a/b"; a path with no names gives null.
Transform* Transform::Find(const std::string& path) const {
    const Transform* t = this;
    std::istringstream in(path);
    std::string part;
    bool any = false;
    while (std::getline(in, part, '/')) {
        if (part.empty()) continue;
        any = true;
        const Transform* next = nullptr;
        for (Transform* c : t->m_Children)
            if (c->name() == part) {
                next = c;
                break;
            }
        if (!next) return nullptr;
        t = next;
    }
    return any ? const_cast<Transform*>(t) : nullptr;
}

bool Transform::IsChildOf(const Transform& ancestor) const {
    for (const Transform* t = this; t; t = t->m_Parent)
        if (t == &ancestor) return true;
    return false;
}

int Transform::GetSiblingIndex() const {
    if (m_Parent) {
        auto it = std::find(m_Parent->m_Children.begin(), m_Parent->m_Children.end(), this);
        return static_cast<int>(it - m_Parent->m_Children.begin());
    }
    const auto& roots = sceneObject().scene().GetRootObjects();
    auto it = std::find(roots.begin(), roots.end(), &sceneObject());
    return it == roots.end() ? 0 : static_cast<int>(it - roots.begin());
}

namespace {
template <class T>
void MoveTo(std::vector<T*>& list, T* item, int index) {
    auto it = std::find(list.begin(), list.end(), item);
    if (it == list.end()) return;
    list.erase(it);
    // The index counts after the removal: in [A, B, C], moving A to 1 gives [B, A, C]. Anything
    // past the end is clamped, which SetAsLastSibling relies on.
    std::size_t at = index < 0 ? 0 : std::min(static_cast<std::size_t>(index), list.size());
    list.insert(list.begin() + static_cast<std::ptrdiff_t>(at), item);
}
}  // namespace

void Transform::SetSiblingIndex(int index) {
    if (m_Parent)
        MoveTo(m_Parent->m_Children, this, index);
    else if (Scene* s = sceneObject().m_Scene)
        MoveTo(s->m_Roots, &sceneObject(), index);
}

void Transform::SetAsLastSibling() {
    SetSiblingIndex(1 << 30);
}

void Transform::DetachChildren() {
    // A copy, because each SetParent erases the child from m_Children.
    auto kids = m_Children;
    for (Transform* c : kids) c->SetParent(nullptr, true);
}

Vector3 Transform::position() const {
    return m_Parent ? m_Parent->localToWorldMatrix().MultiplyPoint3x4(localPosition()) : localPosition();
}

void Transform::SetPosition(const Vector3& p) {
    // Goes through the virtual SetLocalPosition, so an override in a derived class takes effect
    // here too.
    SetLocalPosition(m_Parent ? m_Parent->InverseTransformPoint(p) : p);
}

Quaternion Transform::rotation() const {
    return m_Parent ? m_Parent->rotation() * m_LocalRotation : m_LocalRotation;
}

void Transform::SetRotation(const Quaternion& q) {
    m_LocalRotation = m_Parent ? Quaternion::Inverse(m_Parent->rotation()) * q : q;
}

Vector3 Transform::lossyScale() const {
    return m_Parent ? Vector3::Scale(m_Parent->lossyScale(), m_LocalScale) : m_LocalScale;
}

Matrix4x4 Transform::localToWorldMatrix() const {
    Matrix4x4 local = Matrix4x4::TRS(localPosition(), m_LocalRotation, m_LocalScale);
    return m_Parent ? m_Parent->localToWorldMatrix() * local : local;
}

void Transform::Translate(const Vector3& translation, bool relativeToSelf) {
    SetPosition(position() + (relativeToSelf ? TransformDirection(translation) : translation));
}

void Transform::Rotate(const Vector3& eulers, bool relativeToSelf) {
    Quaternion q = Quaternion::Euler(eulers);
    if (relativeToSelf)
        m_LocalRotation = m_LocalRotation * q;
    else
        SetRotation(q * rotation());
}

void Transform::LookAt(const Vector3& worldPosition, const Vector3& worldUp) {
    Vector3 dir = worldPosition - position();
    // Closer than 1e-6 units there is no usable direction, so the rotation is kept.
    if (dir.sqrMagnitude() < 1e-12f) return;
    SetRotation(Quaternion::LookRotation(dir, worldUp));
}

void Transform::CopyLocalFrom(const Transform& source) {
    m_LocalPosition = source.localPosition();
    m_LocalRotation = source.m_LocalRotation;
    m_LocalScale = source.m_LocalScale;
}

}  // namespace platform
