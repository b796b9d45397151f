#pragma once
// Position, rotation and scale of a scene object relative to its parent, and the hierarchy itself.
#include <string>
#include <vector>

#include "platform/core/component.h"
#include "platform/math/matrix4x4.h"
#include "platform/math/quaternion.h"
#include "platform/math/vector3.h"

namespace platform {

class Transform : public Component {
public:
    Transform() = default;
    ~Transform() override;
    Transform& operator=(const Transform&) = delete;

    // Hierarchy. Re-parenting moves the object into the parent's scene and runs OnEnable/OnDisable when its
    // active-in-hierarchy state changes. A parent inside this transform's own subtree is refused.
    Transform* parent() const { return m_Parent; }
    void SetParent(Transform* parent, bool worldPositionStays = true);
    Transform& root();
    int childCount() const { return static_cast<int>(m_Children.size()); }
    Transform* GetChild(int index) const;
    const std::vector<Transform*>& children() const { return m_Children; }
    // Path of child names separated by '/', one level per segment, inactive children included.
    Transform* Find(const std::string& path) const;
    // True when this is `ancestor` or lies below it.
    bool IsChildOf(const Transform& ancestor) const;
    // Index among the parent's children, or among the scene's roots for a root.
    int GetSiblingIndex() const;
    void SetSiblingIndex(int index);
    void SetAsFirstSibling() { SetSiblingIndex(0); }
    void SetAsLastSibling();
    void DetachChildren();

    // Local values, relative to the parent.
    virtual Vector3 localPosition() const { return m_LocalPosition; }
    virtual void SetLocalPosition(const Vector3& p) { m_LocalPosition = p; }
    Quaternion localRotation() const { return m_LocalRotation; }
    void SetLocalRotation(const Quaternion& q) { m_LocalRotation = q; }
    Vector3 localScale() const { return m_LocalScale; }
    void SetLocalScale(const Vector3& s) { m_LocalScale = s; }
    Vector3 localEulerAngles() const { return m_LocalRotation.eulerAngles(); }
    void SetLocalEulerAngles(const Vector3& e) { m_LocalRotation = Quaternion::Euler(e); }

    // World values.
    Vector3 position() const;
    void SetPosition(const Vector3& p);
    Quaternion rotation() const;
    void SetRotation(const Quaternion& q);
    Vector3 eulerAngles() const { return rotation().eulerAngles(); }
    void SetEulerAngles(const Vector3& e) { SetRotation(Quaternion::Euler(e)); }
    void SetPositionAndRotation(const Vector3& p, const Quaternion& q) {
        SetPosition(p);
        SetRotation(q);
    }
    Vector3 lossyScale() const;
    Vector3 right() const { return rotation() * Vector3::right(); }
    Vector3 up() const { return rotation() * Vector3::up(); }
    Vector3 forward() const { return rotation() * Vector3::forward(); }

    Matrix4x4 localToWorldMatrix() const;
    Matrix4x4 worldToLocalMatrix() const { return localToWorldMatrix().inverse(); }
    Vector3 TransformPoint(const Vector3& p) const { return localToWorldMatrix().MultiplyPoint3x4(p); }
    Vector3 InverseTransformPoint(const Vector3& p) const { return worldToLocalMatrix().MultiplyPoint3x4(p); }
    Vector3 TransformDirection(const Vector3& d) const { return rotation() * d; }
    Vector3 InverseTransformDirection(const Vector3& d) const { return Quaternion::Inverse(rotation()) * d; }
    Vector3 TransformVector(const Vector3& v) const { return localToWorldMatrix().MultiplyVector(v); }
    Vector3 InverseTransformVector(const Vector3& v) const { return worldToLocalMatrix().MultiplyVector(v); }

    void Translate(const Vector3& translation, bool relativeToSelf = true);
    void Rotate(const Vector3& eulers, bool relativeToSelf = true);
    void LookAt(const Vector3& worldPosition, const Vector3& worldUp = Vector3::up());
    void LookAt(const Transform& target, const Vector3& worldUp = Vector3::up()) {
        LookAt(target.position(), worldUp);
    }

    // Copies the local values of `source` (rectangle fields too when both are RectTransforms).
    virtual void CopyLocalFrom(const Transform& source);

protected:
    Vector3 m_LocalPosition;
    Quaternion m_LocalRotation = Quaternion::identity();
    Vector3 m_LocalScale = Vector3::one();

private:
    friend class SceneObject;
    friend class World;
    friend struct WorldState;
    Transform* m_Parent = nullptr;
    std::vector<Transform*> m_Children;
};

}  // namespace platform
