#pragma once
// The linear path follower: moves its object along the latest path at constant speed, straight from point
// to point, asking its Seeker for a new path every `repathRate` seconds while it has a destination.
//
// Each frame (Update): when shouldRecalculatePath(), SearchPath(); when canMove, MovementUpdate(dt) and
// FinalizeMovement(). Subclasses replace Update and use the same pieces.
#include <limits>
#include <vector>

#include "platform/core/behaviour.h"
#include "platform/math/quaternion.h"
#include "platform/math/vector3.h"
#include "platform/pathfinding/path.h"

namespace platform {

class Seeker;

class AILerp : public Behaviour {
public:
    enum class OrientationMode { ZAxisForward = 0, YAxisForward = 1 };

    float speed = 3.0f;
    bool canMove = true;
    bool canSearch = true;
    bool isStopped = false;
    bool updatePosition = true;
    bool updateRotation = true;
    bool enableRotation = true;
    float rotationSpeed = 10.0f;
    OrientationMode orientation = OrientationMode::ZAxisForward;
    float repathRate = 0.5f;
    // No destination while any component is infinite.
    Vector3 destination{std::numeric_limits<float>::infinity(), std::numeric_limits<float>::infinity(),
                        std::numeric_limits<float>::infinity()};

    Transform& tr() const { return transform(); }
    Seeker* seeker();

    bool hasPath() const { return m_Path.size() >= 2; }
    bool pathPending() const { return false; }
    // On a path and at its last point.
    bool reachedEndOfPath() const { return m_ReachedEnd; }
    float remainingDistance() const;
    Vector3 position() const { return m_SimulatedPosition; }

    virtual bool shouldRecalculatePath() const;
    virtual void SearchPath();
    // Follows these points from the current position (the first point is replaced by it).
    void SetPath(const Path& path);
    void Teleport(const Vector3& position);

    // Next position and rotation after dt, without applying them.
    virtual void MovementUpdate(float dt, Vector3& nextPosition, Quaternion& nextRotation);
    // Advances along the path by speed * dt; `direction` is the unit direction of the segment reached (zero
    // without a path).
    Vector3 CalculateNextPosition(Vector3& direction, float dt);
    // Towards the direction by rotationSpeed * dt from the simulated rotation.
    virtual Quaternion SimulateRotationTowards(const Vector3& direction, float dt);
    // Applies what updatePosition / updateRotation allow and records both as the simulated state.
    void FinalizeMovement(const Vector3& nextPosition, const Quaternion& nextRotation);

    void Start() override;
    void Update() override;
    void OnEnable() override;

protected:
    Vector3 m_SimulatedPosition;
    Quaternion m_SimulatedRotation = Quaternion::identity();

private:
    void OnPathComplete(const Path& path);

    std::vector<Vector3> m_Path;
    std::size_t m_Segment = 0;    // moving from m_Path[m_Segment] to m_Path[m_Segment + 1]
    float m_SegmentDistance = 0;  // distance covered on that segment
    bool m_ReachedEnd = false;
    float m_LastRepath = -std::numeric_limits<float>::infinity();
};

}  // namespace platform
