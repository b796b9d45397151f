/*
 * Moves an object along a polyline at constant speed. Update first requests a path when one is
 * due, then MovementUpdate computes the next pose and FinalizeMovement applies it. Progress is
 * kept as a segment index plus the distance covered on that segment. Each step starts from the
 * simulated pose, which is reloaded from the transform only for the parts that updatePosition and
 * updateRotation cover; with those off, it runs on apart from the transform.
 */
#include "platform/pathfinding/ai_lerp.h"

#include <cmath>

#include "platform/core/time.h"
#include "platform/core/transform.h"
#include "platform/pathfinding/seeker.h"
#include "platform/reflect/type_builder.h"

namespace platform {

Seeker* AILerp::seeker() {
    return GetComponent<Seeker>();
}

void AILerp::OnEnable() {
    m_SimulatedPosition = tr().position();
    m_SimulatedRotation = tr().rotation();
}

void AILerp::Start() {
    m_SimulatedPosition = tr().position();
    m_SimulatedRotation = tr().rotation();
}

// A destination with an infinite or NaN component counts as none. The last repath time starts at
// minus infinity, so the first check with a finite destination is due at once if canSearch is set.
bool AILerp::shouldRecalculatePath() const {
    return canSearch && std::isfinite(destination.x) && std::isfinite(destination.y) &&
           std::isfinite(destination.z) && Time::time() - m_LastRepath >= repathRate;
}

void AILerp::SearchPath() {
    // Stamped before the Seeker lookup, so an object without a Seeker tries again after repathRate
    // instead of on each frame.
    m_LastRepath = Time::time();
    Seeker* s = seeker();
    if (!s) return;
    if (updatePosition) m_SimulatedPosition = tr().position();
    // StartPath runs the callback before it returns, so a successful search has already replaced
    // the path when this call ends.
    s->StartPath(m_SimulatedPosition, destination, [this](const Path& p) { OnPathComplete(p); });
}

void AILerp::OnPathComplete(const Path& path) {
    if (path.error) return;  // keeps following the old path
    SetPath(path);
}

void AILerp::SetPath(const Path& path) {
    m_Path = path.vectorPath;
    m_Segment = 0;
    m_SegmentDistance = 0;
    m_ReachedEnd = false;
    if (m_Path.empty()) return;
    // The path starts where the object is now, so a new path causes no jump.
    m_Path.front() = m_SimulatedPosition;
    // hasPath() needs two points. Doubling a lone point makes a segment of length zero, which the
    // next step reports as reached.
    if (m_Path.size() == 1) m_Path.push_back(m_Path.front());
}

void AILerp::Teleport(const Vector3& p) {
    m_SimulatedPosition = p;
    tr().SetPosition(p);
    // The segment index keeps its old value, which is harmless while hasPath() is false; SetPath
    // resets it before it is used again.
    m_Path.clear();
    m_ReachedEnd = false;
}

float AILerp::remainingDistance() const {
    if (!hasPath()) return std::numeric_limits<float>::infinity();
    // Starts below zero by the part already covered: with segments of 3 and 4 and 1 covered on the
    // first, -1 + 3 + 4 gives 6.
    float d = -m_SegmentDistance;
    for (std::size_t i = m_Segment; i + 1 < m_Path.size(); ++i)
        d += Vector3::Distance(m_Path[i], m_Path[i + 1]);
    return std::max(d, 0.0f);
}

Vector3 AILerp::CalculateNextPosition(Vector3& direction, float dt) {
    direction = Vector3::zero();
    if (!hasPath()) return m_SimulatedPosition;
    // A negative speed stands still instead of running backwards.
    float move = std::max(speed * dt, 0.0f);
    for (;;) {
        const Vector3 a = m_Path[m_Segment], b = m_Path[m_Segment + 1];
        const float len = Vector3::Distance(a, b);
        // A segment of almost no length keeps the direction of the one before it, which avoids
        // dividing by zero.
        if (len > 1e-6f) direction = (b - a) / len;
        // Carries the rest of the move over corners. With 1 covered on a segment of 3 and a move
        // of 5, 2 are used up to the corner and the remaining 3 go into the next segment.
        if (m_SegmentDistance + move < len) {
            m_SegmentDistance += move;
            break;
        }
        // On the last segment the rest of the move is dropped and the object stops exactly at the
        // end.
        if (m_Segment + 2 >= m_Path.size()) {
            m_SegmentDistance = len;
            break;
        }
        move -= len - m_SegmentDistance;
        m_SegmentDistance = 0;
        ++m_Segment;
    }
    const Vector3 a = m_Path[m_Segment], b = m_Path[m_Segment + 1];
    const float len = Vector3::Distance(a, b);
    m_ReachedEnd = m_Segment + 2 >= m_Path.size() && m_SegmentDistance >= len - 1e-5f;
    return len > 1e-6f ? Vector3::Lerp(a, b, m_SegmentDistance / len) : b;
}

Quaternion AILerp::SimulateRotationTowards(const Vector3& direction, float dt) {
    if (direction.sqrMagnitude() < 1e-10f) return m_SimulatedRotation;
    Quaternion target =
        orientation == OrientationMode::YAxisForward
            ? Quaternion::LookRotation(direction, Vector3(0, 0, -1)) * Quaternion::Euler(90, 0, 90)
            : Quaternion::LookRotation(direction, Vector3::up());
    // Turns by a fraction of the remaining angle, so the turn slows down as it nears the target:
    // rotationSpeed 10 and dt 0.02 cover a fifth of it. The cap at 1 prevents overshooting on long
    // frames.
    return Quaternion::Slerp(m_SimulatedRotation, target, std::min(rotationSpeed * dt, 1.0f));
}

void AILerp::MovementUpdate(float dt, Vector3& nextPosition, Quaternion& nextRotation) {
    if (updatePosition) m_SimulatedPosition = tr().position();
    if (updateRotation) m_SimulatedRotation = tr().rotation();
    Vector3 direction;
    // While stopped, a dt of 0 holds the position but still yields the segment's direction, so the
    // object goes on turning towards it.
    nextPosition = CalculateNextPosition(direction, isStopped ? 0.0f : dt);
    nextRotation = enableRotation ? SimulateRotationTowards(direction, dt) : m_SimulatedRotation;
}

void AILerp::FinalizeMovement(const Vector3& nextPosition, const Quaternion& nextRotation) {
    m_SimulatedPosition = nextPosition;
    m_SimulatedRotation = nextRotation;
    if (updatePosition) tr().SetPosition(nextPosition);
    if (updateRotation) tr().SetRotation(nextRotation);
}

void AILerp::Update() {
    if (shouldRecalculatePath()) SearchPath();
    if (canMove) {
        Vector3 p;
        Quaternion r;
        MovementUpdate(Time::deltaTime(), p, r);
        FinalizeMovement(p, r);
    }
}

GS_REGISTRATION {
    Register<AILerp>("AILerp")
        .Base<Behaviour>()
        .Doc("Moves along its Seeker's path at constant speed.")
        .Enum<AILerp::OrientationMode>("OrientationMode", {{"ZAxisForward", 0}, {"YAxisForward", 1}})
        .Field("speed", &AILerp::speed)
        .Serialized()
        .Field("canMove", &AILerp::canMove)
        .Serialized()
        .Field("canSearch", &AILerp::canSearch)
        .Serialized()
        .Field("isStopped", &AILerp::isStopped)
        .Field("updatePosition", &AILerp::updatePosition)
        .Serialized()
        .Field("updateRotation", &AILerp::updateRotation)
        .Serialized()
        .Field("enableRotation", &AILerp::enableRotation)
        .Serialized()
        .Field("rotationSpeed", &AILerp::rotationSpeed)
        .Serialized()
        .Field("orientation", &AILerp::orientation)
        .Serialized()
        .Field("repathRate", &AILerp::repathRate)
        .Serialized()
        .Field("destination", &AILerp::destination)
        .Property("reachedEndOfPath", &AILerp::reachedEndOfPath)
        .Property("hasPath", &AILerp::hasPath)
        .Property("remainingDistance", &AILerp::remainingDistance)
        .Method("SearchPath", &AILerp::SearchPath)
        .Method("Teleport", &AILerp::Teleport, {"position"});
}

}  // namespace platform
