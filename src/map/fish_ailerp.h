#pragma once
// A path follower for fish: the follower's object moves, only the visible `fish` turns, within a climb
// limit, and is flipped upside down when swimming left so that it never shows its belly.
#include "platform/core/ref.h"
#include "platform/core/transform.h"
#include "platform/pathfinding/ai_lerp.h"

class Fish_AILerp : public platform::AILerp {
public:
    float yMax = 1.0f;
    float xMax = 1.0f;
    float idleYMax = 1.0f;
    bool idleCheck = false;
    float limitTurnBackAngleY = 1.0f;

    platform::Transform* fish() const { return m_Fish.Get(); }
    void SetFish(platform::Transform* t) { m_Fish = platform::Ref<platform::Transform>(t); }

    void SetLimitAngle(float angle);
    void SetIdleAngle(float angle);
    void SetIdleCheck(bool flag) { idleCheck = flag; }

    // The direction limit on a unit direction.
    platform::Vector3 CheckLimitAngle(const platform::Vector3& d) const;
    // Flips the fish by its local z angle.
    void UpdateFlip();
    // Position and rotation after dt, with the fish's limits.
    void NextPositionAndRotation(float dt, platform::Vector3& nextPosition,
                                 platform::Quaternion& nextRotation);

    void Start() override;
    void Update() override;

    platform::Vector3 rightV3;
    platform::Vector3 leftV3;

private:
    platform::Quaternion RotateTowards(const platform::Vector3& direction, float dt) const;

    platform::Vector3 m_simulatedPosition;
    platform::Quaternion m_simulatedRotation = platform::Quaternion::identity();
    platform::Ref<platform::Transform> m_Fish;
};
