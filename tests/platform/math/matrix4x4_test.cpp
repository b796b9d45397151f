/*
 * Checks Matrix4x4 by comparing its results with the same transform done step by step through
 * Quaternion and Vector3, and with points worked out by hand. The hand-worked points matter
 * because a rotation error in Quaternion would appear on both sides of the first comparison and
 * cancel out. Projection, singular input, order of multiplication and element layout are covered
 * as well.
 */
#include "platform/math/matrix4x4.h"

#include <gtest/gtest.h>

using platform::Matrix4x4;
using platform::Quaternion;
using platform::Vector3;
using platform::Vector4;

namespace {

void ExpectVec(const Vector3& a, const Vector3& e, const char* name) {
    EXPECT_NEAR(a.x, e.x, 1e-4f) << name;
    EXPECT_NEAR(a.y, e.y, 1e-4f) << name;
    EXPECT_NEAR(a.z, e.z, 1e-4f) << name;
}

}  // namespace

TEST(Matrix4x4, TrsTransformsPointsAndVectors) {
    struct Case {
        const char* name;
        Vector3 t;
        Vector3 euler;
        Vector3 s;
        Vector3 p;
    };
    // The last row mixes uneven scale with a negative one, so the matrix also mirrors.
    const Case cases[] = {
        {"identity", {0, 0, 0}, {0, 0, 0}, {1, 1, 1}, {1, 2, 3}},
        {"translate", {5, -1, 2}, {0, 0, 0}, {1, 1, 1}, {1, 2, 3}},
        {"yaw and move", {1, 0, 0}, {0, 90, 0}, {1, 1, 1}, {0, 0, 1}},
        {"all", {1, 2, 3}, {30, 45, 60}, {2, 0.5f, -1}, {-1, 4, 0.5f}},
    };
    for (const Case& c : cases) {
        Quaternion q = Quaternion::Euler(c.euler);
        Matrix4x4 m = Matrix4x4::TRS(c.t, q, c.s);
        // The expected order is scale, then rotate, then translate; MultiplyVector leaves out the
        // translation.
        Vector3 scaled = Vector3::Scale(c.s, c.p);
        ExpectVec(m.MultiplyPoint3x4(c.p), q * scaled + c.t, c.name);
        ExpectVec(m.MultiplyPoint(c.p), q * scaled + c.t, c.name);
        ExpectVec(m.MultiplyVector(c.p), q * scaled, c.name);
        ExpectVec(m.inverse().MultiplyPoint3x4(m.MultiplyPoint3x4(c.p)), c.p, c.name);
        EXPECT_TRUE((m * m.inverse()).isIdentity()) << c.name;
        ExpectVec(m.GetPosition(), c.t, c.name);
    }
    // Yaw 90 turns (0, 0, 1) into (1, 0, 0), and the move adds 1 to x.
    ExpectVec(Matrix4x4::TRS({1, 0, 0}, Quaternion::Euler(0, 90, 0), Vector3::one()).MultiplyPoint({0, 0, 1}),
              {2, 0, 0}, "known yaw point");
}

TEST(Matrix4x4, ProjectiveAndSingular) {
    Matrix4x4 m = Matrix4x4::identity();
    m.m32 = 1.0f;  // w = z + 1
    m.m33 = 1.0f;
    // At z = 1, w is 2, so each coordinate is halved.
    ExpectVec(m.MultiplyPoint({2, 4, 1}), {1, 2, 0.5f}, "divides by w");
    ExpectVec(m.MultiplyPoint3x4({2, 4, 1}), {2, 4, 1}, "3x4 ignores w");
    // Flattening y makes the determinant 0; the inverse is then the zero matrix, not infinities.
    Matrix4x4 singular = Matrix4x4::Scale({1, 0, 1});
    EXPECT_EQ(singular.inverse(), Matrix4x4::zero());
    EXPECT_NEAR(Matrix4x4::Scale({2, 3, 4}).determinant(), 24.0f, 1e-5f);
}

TEST(Matrix4x4, ProductComposesRightFirst) {
    Matrix4x4 t = Matrix4x4::Translate({0, 0, 5});
    Matrix4x4 r = Matrix4x4::Rotate(Quaternion::Euler(0, 90, 0));
    ExpectVec((t * r).MultiplyPoint({0, 0, 1}), {1, 0, 5}, "rotate then move");
    // Moving first gives (0, 0, 6), which the yaw turns into (6, 0, 0).
    ExpectVec((r * t).MultiplyPoint({0, 0, 1}), {6, 0, 0}, "move then rotate");
    // The constructor takes columns and the call operator takes (row, column), so c(1, 0) is the
    // second element of the first vector, and row 0 is 1, 5, 9, 13.
    Matrix4x4 c(Vector4(1, 2, 3, 4), Vector4(5, 6, 7, 8), Vector4(9, 10, 11, 12), Vector4(13, 14, 15, 16));
    EXPECT_EQ(c(1, 0), 2.0f);
    EXPECT_EQ(c(0, 1), 5.0f);
    EXPECT_EQ(c.GetRow(0).w, 13.0f);
    EXPECT_EQ(c.transpose()(0, 1), 2.0f);
}
