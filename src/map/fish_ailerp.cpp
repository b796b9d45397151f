/*
 * Follows a path while turning a separate fish transform smoothly towards the direction of travel.
 * Each Update moves the follower, limits the direction's slope, eases m_simulatedRotation towards
 * it, hands the result to the fish and then mirrors the fish if it has changed sides. Start has to
 * run first, since it records the two mirrored scales and turns off the follower's own rotation.
 */
#include "map/fish_ailerp.h"

#include <cmath>

#include "platform/core/time.h"
#include "platform/reflect/type_builder.h"

using platform::Quaternion;
using platform::Vector3;

namespace {
constexpr float kDegToRad = 0.017453292519943295f;
// Zero counts as minus, so the result is never 0 and a limited direction always gets a side.
float SignOrMinus(float v) {
    return v > 0.0f ? 1.0f : -1.0f;
}
}  // namespace

// Takes degrees and stores the unit vector at that slope: 30 gives yMax 0.5 and xMax about 0.866.
// Until it is called, yMax is 1 and no unit direction is limited.
void Fish_AILerp::SetLimitAngle(float angle) {
    yMax = std::sin(angle * kDegToRad);
    xMax = std::cos(angle * kDegToRad);
}

void Fish_AILerp::SetIdleAngle(float angle) {
    idleYMax = std::sin(angle * kDegToRad);
}

void Fish_AILerp::Start() {
    AILerp::Start();
    limitTurnBackAngleY = 0.9961947f;
    if (platform::Transform* f = fish()) {
        const Vector3 s = f->localScale();
        // The scales are captured only here, so the fish has to be set before Start for UpdateFlip
        // to use them.
        rightV3 = {s.x, std::fabs(s.y), s.z};
        leftV3 = {s.x, -std::fabs(s.y), s.z};
        m_simulatedRotation = f->rotation();
    } else {
        m_simulatedRotation = tr().rotation();
    }
    // Otherwise NextPositionAndRotation would reload m_simulatedRotation from the follower each
    // frame and lose the smoothing.
    updateRotation = false;
}

Vector3 Fish_AILerp::CheckLimitAngle(const Vector3& d) const {
    if (d.y == 1.0f) return d;
    // With a limit of 30 degrees, (0.6, 0.8, 0) is too steep and becomes (0.866, 0.5, 0). With
    // idleCheck on and an idle angle of 10, (0.995, 0.1, 0) is levelled to (1, 0, 0).
    if (-yMax <= d.y && d.y <= yMax) {
        if (idleCheck && std::fabs(d.y) > 0.0f && std::fabs(d.y) <= idleYMax)
            return {SignOrMinus(d.x), 0.0f, d.z};
        return d;
    }
    return {SignOrMinus(d.x) * xMax, SignOrMinus(d.y) * yMax, d.z};
}

Quaternion Fish_AILerp::RotateTowards(const Vector3& direction, float dt) const {
    // A zero direction has no heading to look along, so the fish keeps its rotation.
    if (direction.sqrMagnitude() < 1e-10f) return m_simulatedRotation;
    Quaternion target =
        orientation == OrientationMode::YAxisForward
            ? Quaternion::LookRotation(direction, Vector3(0, 0, -1)) * Quaternion::Euler(90, 0, 90)
            : Quaternion::LookRotation(direction, Vector3(0, 1, 0));
    // Covers a share of the remaining turn: speed 10 and dt 0.02 give 0.2. The cap at 1 prevents
    // overshooting on long frames.
    return Quaternion::Slerp(m_simulatedRotation, target, std::min(rotationSpeed * dt, 1.0f));
}

void Fish_AILerp::NextPositionAndRotation(float dt, Vector3& nextPosition, Quaternion& nextRotation) {
    if (updatePosition) m_simulatedPosition = tr().position();
    if (updateRotation) m_simulatedRotation = tr().rotation();
    Vector3 direction;
    // When stopped, the position gets a zero time step while the turn below still uses the full
    // dt.
    nextPosition = CalculateNextPosition(direction, isStopped ? 0.0f : dt);
    const float len = direction.magnitude();
    direction = len < 0.00001f ? Vector3::zero() : direction / len;
    // Close to vertical the last rotation is held. The test needs the normalised direction, as it
    // compares y with a fixed bound.
    if (-limitTurnBackAngleY <= direction.y && direction.y <= limitTurnBackAngleY && enableRotation)
        nextRotation = RotateTowards(CheckLimitAngle(direction), dt);
    else
        nextRotation = m_simulatedRotation;
    // The smoothing goes on from where it got to, since the follower's own rotation is not updated.
    m_simulatedRotation = nextRotation;
}

void Fish_AILerp::UpdateFlip() {
    platform::Transform* f = fish();
    if (!f) return;
    float a = std::fmod(f->localEulerAngles().z, 360.0f);
    if (a < 0) a += 360.0f;
    // Euler angles come back from a rotation with float noise: 90 set reads 90.00001.
    if (std::fabs(a - 90.0f) < 1e-3f || std::fabs(a - 270.0f) < 1e-3f) return;
    // An angle of 200 counts as left and selects leftV3; -30 has become 330 and counts as right.
    // The scale is written only when the side changes.
    const bool right = a <= 90.0f || a > 270.0f;
    if (right != (f->localScale().y >= 0.0f)) f->SetLocalScale(right ? rightV3 : leftV3);
}

void Fish_AILerp::Update() {
    if (shouldRecalculatePath()) SearchPath();
    if (canMove) {
        Vector3 p;
        Quaternion r;
        NextPositionAndRotation(platform::Time::deltaTime(), p, r);
        FinalizeMovement(p, r);
        if (platform::Transform* f = fish()) f->SetRotation(r);
    }
    // Comes after SetRotation because it reads the fish's new angle; it also runs when canMove is
    // off.
    UpdateFlip();
}

GS_REGISTRATION {
    using namespace platform;
    Register<Fish_AILerp>("Fish_AILerp")
        .Base<AILerp>()
        .Doc("Path follower that turns and flips the fish sprite within angle limits.")
        .Field("yMax", &Fish_AILerp::yMax)
        .Serialized()
        .Field("xMax", &Fish_AILerp::xMax)
        .Serialized()
        .Field("idleYMax", &Fish_AILerp::idleYMax)
        .Serialized()
        .Field("idleCheck", &Fish_AILerp::idleCheck)
        .Serialized()
        .Property("fish", &Fish_AILerp::fish, &Fish_AILerp::SetFish)
        .Serialized()
        .Method("SetLimitAngle", &Fish_AILerp::SetLimitAngle, {"angle"})
        .Method("SetIdleAngle", &Fish_AILerp::SetIdleAngle, {"angle"})
        .Method("SetIdleCheck", &Fish_AILerp::SetIdleCheck, {"flag"});
}
