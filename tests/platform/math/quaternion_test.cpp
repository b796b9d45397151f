/*
 * Checks how Quaternion is built from Euler angles, axes and directions, and how it multiplies,
 * interpolates and converts back. Results are held against two independent references: constants
 * worked out by hand, and the RotX, RotY and RotZ helpers, which rotate a vector with plain sines
 * and cosines. ExpectSameRotation compares rotations regardless of sign, while ExpectVec compares
 * what a rotation does to a vector. Several tests also feed degenerate input, such as zero
 * vectors, opposite directions and gimbal lock, where the result must still be well defined.
 */
#include "platform/math/quaternion.h"

#include <gtest/gtest.h>

#include <cmath>

using platform::Quaternion;
using platform::Vector3;

namespace {

// The sine and cosine of 45 degrees: a quaternion stores half angles, so this is what a 90 degree
// turn contains.
constexpr float kS = 0.70710678f;
constexpr float kTol = 1e-4f;

// Same rotation: q and -q are equal.
void ExpectSameRotation(const Quaternion& actual, const Quaternion& expected, const char* name) {
    // For unit quaternions this is the cosine of half the angle between the two rotations, so 1
    // means equal. A tolerance of 1e-4 corresponds to about 1.6 degrees.
    float d = std::fabs(Quaternion::Dot(actual, expected));
    EXPECT_NEAR(d, 1.0f, kTol) << name << ": got (" << actual.x << ", " << actual.y << ", " << actual.z
                               << ", " << actual.w << ")";
}

void ExpectVec(const Vector3& actual, const Vector3& expected, const char* name) {
    EXPECT_NEAR(actual.x, expected.x, kTol) << name;
    EXPECT_NEAR(actual.y, expected.y, kTol) << name;
    EXPECT_NEAR(actual.z, expected.z, kTol) << name;
}

// Rotation about one axis by explicit matrix, left-handed with y up (positive angles turn +Z towards +X about
// Y).
Vector3 RotX(const Vector3& v, float deg) {
    // At 90 degrees (0, 0, 1) becomes (0, -1, 0): positive pitch turns forward down.
    float a = deg * platform::Mathf::Deg2Rad, c = std::cos(a), s = std::sin(a);
    return {v.x, c * v.y - s * v.z, s * v.y + c * v.z};
}
Vector3 RotY(const Vector3& v, float deg) {
    // At 90 degrees (0, 0, 1) becomes (1, 0, 0).
    float a = deg * platform::Mathf::Deg2Rad, c = std::cos(a), s = std::sin(a);
    return {c * v.x + s * v.z, v.y, -s * v.x + c * v.z};
}
Vector3 RotZ(const Vector3& v, float deg) {
    // At 90 degrees (1, 0, 0) becomes (0, 1, 0).
    float a = deg * platform::Mathf::Deg2Rad, c = std::cos(a), s = std::sin(a);
    return {c * v.x - s * v.y, s * v.x + c * v.y, v.z};
}

}  // namespace

TEST(Quaternion, EulerKnownValues) {
    struct Case {
        const char* name;
        Vector3 euler;
        Quaternion expected;
    };
    // Two 90 degree turns multiply kS by kS, so each component is 0.5 in size. The one negative
    // sign depends on the order of the axes, so these rows fail if the turns are combined the
    // other way round.
    const Case cases[] = {
        {"zero", {0, 0, 0}, {0, 0, 0, 1}},
        {"pitch 90", {90, 0, 0}, {kS, 0, 0, kS}},
        {"yaw 90", {0, 90, 0}, {0, kS, 0, kS}},
        {"roll 90", {0, 0, 90}, {0, 0, kS, kS}},
        {"yaw 180", {0, 180, 0}, {0, 1, 0, 0}},
        {"pitch 90 yaw 90", {90, 90, 0}, {0.5f, 0.5f, -0.5f, 0.5f}},
        {"yaw 90 roll 90", {0, 90, 90}, {0.5f, 0.5f, 0.5f, 0.5f}},
        {"pitch 90 roll 90", {90, 0, 90}, {0.5f, -0.5f, 0.5f, 0.5f}},
        {"30 45 60", {30, 45, 60}, {0.3919038f, 0.2005621f, 0.3604234f, 0.8223632f}},
        {"negative -45 pitch", {-45, 0, 0}, {-0.3826834f, 0, 0, 0.9238795f}},
    };
    for (const Case& c : cases) ExpectSameRotation(Quaternion::Euler(c.euler), c.expected, c.name);
}

TEST(Quaternion, EulerAppliesZThenXThenY) {
    struct Case {
        const char* name;
        Vector3 euler;
        Vector3 v;
    };
    const Case cases[] = {
        {"yaw forward", {0, 90, 0}, Vector3::forward()}, {"pitch forward", {90, 0, 0}, Vector3::forward()},
        {"roll right", {0, 0, 90}, Vector3::right()},    {"yaw roll right", {0, 90, 90}, Vector3::right()},
        {"pitch roll up", {90, 0, 90}, Vector3::up()},   {"mixed", {30, 45, 60}, {0.3f, -1.2f, 2.0f}},
        {"mixed negative", {-70, 200, -15}, {1, 2, 3}},
    };
    for (const Case& c : cases) {
        // Read from the inside out: roll, then pitch, then yaw, each about a fixed world axis.
        Vector3 expected = RotY(RotX(RotZ(c.v, c.euler.z), c.euler.x), c.euler.y);
        ExpectVec(Quaternion::Euler(c.euler) * c.v, expected, c.name);
    }
    // The next three checks use fixed directions, so they hold the sign conventions even if the
    // helpers above were changed along with the class.
    ExpectVec(Quaternion::Euler(0, 90, 0) * Vector3::forward(), Vector3::right(), "yaw turns forward right");
    ExpectVec(Quaternion::Euler(90, 0, 0) * Vector3::forward(), Vector3::down(), "pitch turns forward down");
    ExpectVec(Quaternion::Euler(0, 0, 90) * Vector3::right(), Vector3::up(), "roll turns right up");
}

TEST(Quaternion, EulerAnglesRoundTrip) {
    struct Case {
        const char* name;
        Vector3 euler;
        Vector3 expected;
    };
    // Angles come back in 0..360, so -30 reads 330 and 370 reads 10. At pitch 90 or -90, yaw and
    // roll turn about the same line and cannot be told apart, so the gimbal rows use zero roll,
    // where the expected yaw is clear.
    const Case cases[] = {
        {"plain", {30, 45, 60}, {30, 45, 60}},       {"negative wraps", {-30, -45, -60}, {330, 315, 300}},
        {"over 360", {370, 0, 0}, {10, 0, 0}},       {"yaw only", {0, 270, 0}, {0, 270, 0}},
        {"roll only", {0, 0, 135}, {0, 0, 135}},     {"pitch 80", {80, 10, 20}, {80, 10, 20}},
        {"pitch -80", {-80, 10, 20}, {280, 10, 20}}, {"gimbal up", {90, 45, 0}, {90, 45, 0}},
        {"gimbal down", {-90, 30, 0}, {270, 30, 0}},
    };
    for (const Case& c : cases) {
        Vector3 e = Quaternion::Euler(c.euler).eulerAngles();
        EXPECT_NEAR(e.x, c.expected.x, 0.01f) << c.name;
        EXPECT_NEAR(e.y, c.expected.y, 0.01f) << c.name;
        EXPECT_NEAR(e.z, c.expected.z, 0.01f) << c.name;
    }
    // Gimbal lock with roll: angles change but the rotation must not.
    Quaternion q = Quaternion::Euler(90, 20, 45);
    // At pitch 90, roll cancels yaw: yaw 20 with roll 45 is the same turn as yaw -25 with no roll.
    // Only the rebuilt rotation is compared for that reason.
    ExpectSameRotation(Quaternion::Euler(q.eulerAngles()), q, "gimbal with roll");
}

TEST(Quaternion, LookRotationKnownValues) {
    struct Case {
        const char* name;
        Vector3 forward;
        Vector3 up;
        Quaternion expected;
    };
    // The sine and cosine of 22.5 degrees, half of the 45 degree turns below.
    const float s45 = 0.3826834f, c45 = 0.9238795f;
    // Forward need not be unit length, and any part of up that lies along forward is ignored.
    // Looking straight up or down leaves no sideways direction to derive from up, yet a plain
    // pitch of -90 or 90 is expected. A zero forward gives the identity.
    const Case cases[] = {
        {"forward", Vector3::forward(), Vector3::up(), {0, 0, 0, 1}},
        {"right", Vector3::right(), Vector3::up(), {0, kS, 0, kS}},
        {"left", Vector3::left(), Vector3::up(), {0, -kS, 0, kS}},
        {"back", Vector3::back(), Vector3::up(), {0, 1, 0, 0}},
        {"diagonal", {1, 0, 1}, Vector3::up(), {0, s45, 0, c45}},
        {"down 45 unnormalised", {0, -3, 3}, Vector3::up(), {s45, 0, 0, c45}},
        {"straight up", Vector3::up(), Vector3::up(), {-kS, 0, 0, kS}},
        {"straight down", Vector3::down(), Vector3::up(), {kS, 0, 0, kS}},
        {"rolled up vector", Vector3::forward(), Vector3::right(), {0, 0, -kS, kS}},
        {"up not orthogonal", Vector3::forward(), {0, 1, 5}, {0, 0, 0, 1}},
        {"zero forward", Vector3::zero(), Vector3::up(), {0, 0, 0, 1}},
    };
    for (const Case& c : cases)
        ExpectSameRotation(Quaternion::LookRotation(c.forward, c.up), c.expected, c.name);
}

TEST(Quaternion, LookRotationAlignsAxes) {
    struct Case {
        const char* name;
        Vector3 forward;
        Vector3 up;
    };
    const Case cases[] = {
        {"skew", {0.3f, -0.5f, 2.0f}, {0.1f, 1.0f, 0.2f}},
        {"behind", {-1, 0.2f, -3}, Vector3::up()},
        {"sideways up", {0, 0, 1}, {1, 1, 0}},
    };
    for (const Case& c : cases) {
        Quaternion q = Quaternion::LookRotation(c.forward, c.up);
        // Forward has to match exactly, within tolerance; up is only a hint, so it gets the looser
        // checks that follow.
        ExpectVec(q * Vector3::forward(), c.forward.normalized(), c.name);
        Vector3 up = q * Vector3::up();
        EXPECT_NEAR(Vector3::Dot(up, c.forward.normalized()), 0.0f, kTol) << c.name;
        // Being perpendicular would also hold for an upside-down result; the positive sign rules
        // that out.
        EXPECT_GT(Vector3::Dot(up, c.up), 0.0f) << c.name;
        // The rotated up lies in the plane spanned by forward and the requested up.
        EXPECT_NEAR(Vector3::Dot(up, Vector3::Cross(c.forward, c.up).normalized()), 0.0f, kTol) << c.name;
    }
}

TEST(Quaternion, AngleAxisInverseProductAngle) {
    Quaternion a = Quaternion::AngleAxis(90, Vector3::up());
    ExpectSameRotation(a, Quaternion::Euler(0, 90, 0), "angle axis yaw");
    // A zero axis has no direction to turn about, so the result is the identity and not NaN.
    ExpectSameRotation(Quaternion::AngleAxis(30, Vector3::zero()), Quaternion::identity(), "zero axis");
    Quaternion q = Quaternion::Euler(10, 20, 30);
    ExpectSameRotation(q * Quaternion::Inverse(q), Quaternion::identity(), "inverse");
    ExpectSameRotation(Quaternion::Euler(0, 30, 0) * Quaternion::Euler(0, 60, 0), Quaternion::Euler(0, 90, 0),
                       "product adds yaw");
    // Product applies the right operand first.
    Vector3 v = (Quaternion::Euler(0, 90, 0) * Quaternion::Euler(90, 0, 0)) * Vector3::forward();
    // Pitch first takes forward to down, which yaw leaves in place. The other order would end at
    // right, so a swapped product shows up here.
    ExpectVec(v, Quaternion::Euler(0, 90, 0) * (Quaternion::Euler(90, 0, 0) * Vector3::forward()), "order");
    EXPECT_NEAR(Quaternion::Angle(Quaternion::identity(), Quaternion::Euler(0, 90, 0)), 90.0f, 0.01f);
    // The angle is the shorter way round, so a yaw of 270 counts as 90.
    EXPECT_NEAR(Quaternion::Angle(Quaternion::identity(), Quaternion::Euler(0, 270, 0)), 90.0f, 0.01f);
    // Compared exactly: rounding in the dot product must not leave a tiny angle between equal
    // rotations.
    EXPECT_EQ(Quaternion::Angle(q, q), 0.0f);
    float angle;
    Vector3 axis;
    // The axis goes in with length sqrt(2) and must come back with length 1, while the angle stays
    // 75.
    Quaternion::AngleAxis(75, Vector3(1, 1, 0)).ToAngleAxis(angle, axis);
    EXPECT_NEAR(angle, 75.0f, 0.01f);
    ExpectVec(axis, Vector3(1, 1, 0).normalized(), "axis");
}

TEST(Quaternion, SlerpAndLerp) {
    struct Case {
        const char* name;
        float t;
        float expectedYaw;
    };
    // Slerp moves evenly in angle, so a quarter of 90 is 22.5. Factors outside 0..1 stop at the
    // ends.
    const Case cases[] = {
        {"start", 0.0f, 0.0f}, {"quarter", 0.25f, 22.5f}, {"half", 0.5f, 45.0f},
        {"end", 1.0f, 90.0f},  {"clamped", 2.0f, 90.0f},  {"clamped low", -1.0f, 0.0f},
    };
    Quaternion a = Quaternion::identity(), b = Quaternion::Euler(0, 90, 0);
    for (const Case& c : cases) {
        ExpectSameRotation(Quaternion::Slerp(a, b, c.t), Quaternion::Euler(0, c.expectedYaw, 0), c.name);
    }
    // Shortest path: from 350 to 10 degrees passes through 0.
    ExpectSameRotation(Quaternion::Slerp(Quaternion::Euler(0, 350, 0), Quaternion::Euler(0, 10, 0), 0.5f),
                       Quaternion::identity(), "short way");
    // Lerp agrees with Slerp at the midpoint by symmetry; elsewhere its angle differs, so at 0.3
    // only the length is checked.
    ExpectSameRotation(Quaternion::Lerp(a, b, 0.5f), Quaternion::Euler(0, 45, 0), "lerp half");
    Quaternion l = Quaternion::Lerp(a, b, 0.3f);
    // The plain blend of these two would have a squared length of about 0.88, so this fails unless
    // Lerp normalises its result.
    EXPECT_NEAR(Quaternion::Dot(l, l), 1.0f, kTol) << "lerp stays unit";
}

TEST(Quaternion, FromToRotation) {
    struct Case {
        const char* name;
        Vector3 from, to;
    };
    // Opposite vectors have a zero cross product and no single turning axis; any half turn that
    // lands on the target passes. Two directions are tried because a fixed fallback axis could be
    // parallel to one of them. The "same" row differs only in length, which a rotation cannot
    // change, so both sides are normalised before comparing.
    const Case cases[] = {
        {"right to up", Vector3::right(), Vector3::up()},
        {"opposite", Vector3::forward(), Vector3::back()},
        {"opposite x", Vector3::right(), Vector3::left()},
        {"same", {1, 2, 3}, {2, 4, 6}},
        {"skew", {0.3f, -2, 1}, {4, 1, -1}},
    };
    for (const Case& c : cases)
        ExpectVec(Quaternion::FromToRotation(c.from, c.to) * c.from.normalized(), c.to.normalized(), c.name);
}
