/*
 * Checks the platform's vector, plane, scalar, colour, rectangle and frustum helpers against
 * values worked out by hand. The cases lean towards the edges: cutoffs, clamping, rounding of
 * halves, wrapped angles, exclusive borders and boxes that straddle a plane. Larger groups are
 * tables of named rows, and the name is printed on failure to show which row broke. The tests
 * share no state, so they can run in any order.
 */
#include <gtest/gtest.h>

#include "platform/math/geometry_utility.h"
#include "platform/math/math_types.h"

using namespace platform;

TEST(Vector, NormaliseTinyGivesZero) {
    struct Case {
        const char* name;
        Vector3 v;
        Vector3 expected;
    };
    // The middle rows sit on either side of a length of 1e-5: just above it the result is a full
    // unit vector, just below it is exactly zero. {0, 3, 4} has length 5, hence 0.6 and 0.8.
    const Case cases[] = {
        {"unit", {0, 3, 4}, {0, 0.6f, 0.8f}},
        {"just above", {0.000011f, 0, 0}, {1, 0, 0}},
        {"just below", {0.0000099f, 0, 0}, {0, 0, 0}},
        {"zero", {0, 0, 0}, {0, 0, 0}},
    };
    for (const Case& c : cases) {
        Vector3 n = c.v.normalized();
        EXPECT_NEAR(n.x, c.expected.x, 1e-5f) << c.name;
        EXPECT_NEAR(n.y, c.expected.y, 1e-5f) << c.name;
        EXPECT_NEAR(n.z, c.expected.z, 1e-5f) << c.name;
    }
    EXPECT_EQ(Vector2(0.000005f, 0).normalized(), Vector2::zero());
    // Left-handed cross product: up x forward = right.
    EXPECT_EQ(Vector3::Cross(Vector3::up(), Vector3::forward()), Vector3::right());
    EXPECT_NEAR(Vector3::SignedAngle(Vector3::forward(), Vector3::right(), Vector3::up()), 90.0f, 1e-3f);
    // In 2D, counter-clockwise is positive.
    EXPECT_NEAR(Vector2::SignedAngle(Vector2::right(), Vector2::up()), 90.0f, 1e-3f);
    // The step is at most 3: a target 10 away is approached to 3, while one only 1 away is reached
    // and not passed.
    EXPECT_EQ(Vector3::MoveTowards({0, 0, 0}, {10, 0, 0}, 3), Vector3(3, 0, 0));
    EXPECT_EQ(Vector3::MoveTowards({0, 0, 0}, {1, 0, 0}, 3), Vector3(1, 0, 0));
    // Halves go to the even neighbour, so 1.5 and 2.5 both become 2.
    EXPECT_EQ(Vector3Int::RoundToInt({1.5f, 2.5f, -0.6f}), Vector3Int(2, 2, -1));
}

TEST(Plane, Raycast) {
    struct Case {
        const char* name;
        Ray ray;
        bool hit;
        float enter;
    };
    Plane ground(Vector3::up(), Vector3(0, 1, 0));  // y = 1
    // The distance to the plane is y - 1. The slanted ray drops 2 along a diagonal, so it travels
    // 2 * sqrt(2) = 2.828, which holds only if the ray's direction is normalised. A plane behind
    // the ray is a miss but still reports its negative distance.
    const Case cases[] = {
        {"down onto it", Ray({0, 5, 0}, {0, -1, 0}), true, 4.0f},
        {"slanted", Ray({0, 3, 0}, {1, -1, 0}), true, 2.8284271f},
        {"from below", Ray({0, -1, 0}, {0, 1, 0}), true, 2.0f},
        {"away", Ray({0, 5, 0}, {0, 1, 0}), false, -4.0f},
        {"parallel", Ray({0, 5, 0}, {1, 0, 0}), false, 0.0f},
    };
    for (const Case& c : cases) {
        // Starts at a value no row expects, so a Raycast that left it unset on a miss would fail
        // the check.
        float enter = -99.0f;
        EXPECT_EQ(ground.Raycast(c.ray, enter), c.hit) << c.name;
        EXPECT_NEAR(enter, c.enter, 1e-4f) << c.name;
    }
    EXPECT_NEAR(ground.GetDistanceToPoint({3, 4, 5}), 3.0f, 1e-5f);
    EXPECT_EQ(ground.ClosestPointOnPlane({3, 4, 5}), Vector3(3, 1, 5));
    EXPECT_TRUE(ground.GetSide({0, 2, 0}));
}

TEST(Mathf, Helpers) {
    EXPECT_EQ(Mathf::Clamp(5.0f, 0.0f, 1.0f), 1.0f);
    EXPECT_EQ(Mathf::Clamp01(-2.0f), 0.0f);
    // The factor is clamped to 0..1, so 2 acts as 1.
    EXPECT_EQ(Mathf::Lerp(0, 10, 2), 10.0f);
    EXPECT_EQ(Mathf::MoveTowards(0, 10, 3), 3.0f);
    EXPECT_EQ(Mathf::MoveTowards(9, 10, 3), 10.0f);
    // Halves go to the even neighbour: 2.5 gives 2, but 3.5 gives 4.
    EXPECT_EQ(Mathf::RoundToInt(2.5f), 2);
    EXPECT_EQ(Mathf::RoundToInt(3.5f), 4);
    EXPECT_TRUE(Mathf::Approximately(1.0f, 1.0f + 1e-7f));
    EXPECT_FALSE(Mathf::Approximately(1.0f, 1.001f));
    EXPECT_NEAR(Mathf::DeltaAngle(350, 10), 20.0f, 1e-4f);
    // The short way from 350 to 10 is +20, and half of that gives 360; the result is not wrapped
    // back to 0.
    EXPECT_NEAR(Mathf::LerpAngle(350, 10, 0.5f), 360.0f, 1e-4f);
    // With length 2 the value rises to 2 and falls back over a period of 4, so 3.5 gives 4 - 3.5 =
    // 0.5.
    EXPECT_NEAR(Mathf::PingPong(3.5f, 2.0f), 0.5f, 1e-5f);
    EXPECT_EQ(Mathf::NextPowerOfTwo(33), 64);
    EXPECT_EQ(Mathf::ClosestPowerOfTwo(33), 32);
    // SmoothDamp approaches monotonically and never overshoots.
    float v = 0.0f, x = 0.0f, prev = 0.0f;
    for (int i = 0; i < 200; ++i) {
        // v carries the speed from one call to the next, so the same variable must be passed each
        // time. 200 steps of 0.02 make 4 seconds, over 13 times the smoothing time.
        x = Mathf::SmoothDamp(x, 10.0f, v, 0.3f, 0.02f);
        EXPECT_GE(x, prev);
        EXPECT_LE(x, 10.0f);
        prev = x;
    }
    EXPECT_NEAR(x, 10.0f, 0.01f);
    Vector3 vel;
    Vector3 p;
    for (int i = 0; i < 200; ++i) p = Vector3::SmoothDamp(p, {0, 0, 5}, vel, 0.3f, 0.02f);
    EXPECT_NEAR(p.z, 5.0f, 0.01f);
}

TEST(Color, Color32RoundTrip) {
    // Channels are clamped before conversion, so -1 gives 0 and 2 gives 255; 0.5 * 255 = 127.5
    // rounds up to 128.
    Color32 c = Color(1.0f, 0.5f, -1.0f, 2.0f);
    EXPECT_EQ(c, Color32(255, 128, 0, 255));
    Color back = Color32(255, 0, 51, 102);
    EXPECT_EQ(back, Color(1.0f, 0.0f, 0.2f, 0.4f));
    // Both ends have alpha 1, so alpha stays 1 while the colour is halved.
    EXPECT_EQ(Color::Lerp(Color::black(), Color::white(), 0.5f), Color(0.5f, 0.5f, 0.5f, 1.0f));
}

TEST(Rect, ContainsAndOverlaps) {
    Rect r(0, 0, 10, 5);
    EXPECT_TRUE(r.Contains(Vector2(0, 0)));
    EXPECT_FALSE(r.Contains(Vector2(10, 2)));  // max edge exclusive
    EXPECT_EQ(r.center(), Vector2(5, 2.5f));
    EXPECT_TRUE(r.Overlaps(Rect(9, 4, 5, 5)));
    // Rectangles that only share the edge at x = 10 do not overlap.
    EXPECT_FALSE(r.Overlaps(Rect(10, 0, 5, 5)));
    // Negative sizes extend back from the corner, so this covers the same 0..10 by 0..5 area as r.
    Rect neg(10, 5, -10, -5);
    EXPECT_TRUE(neg.Contains(Vector2(5, 2)));
    RectInt ri(0, 0, 4, 4);
    EXPECT_TRUE(ri.Contains({3, 3}));
    EXPECT_FALSE(ri.Contains({4, 0}));
}

TEST(GeometryUtility, BoxesAgainstAPerspectiveFrustum) {
    // GL projection, 90 degrees, aspect 1, near 1, far 100, looking along +z from the origin: at depth d
    // the view spans -d..d on both axes.
    Matrix4x4 projection;
    projection(0, 0) = 1.0f;
    projection(1, 1) = 1.0f;
    // These are -(far + near) / (far - near) and, below, -2 * far * near / (far - near), for near
    // 1 and far 100.
    projection(2, 2) = -101.0f / 99.0f;
    projection(2, 3) = -200.0f / 99.0f;
    projection(3, 2) = -1.0f;
    // GL looks along -z, so z is mirrored first. Depth 1 then gives (101 - 200) / 99 = -1 with w =
    // 1, the near limit; depth 100 gives 100 with w = 100, the far limit.
    const auto planes =
        GeometryUtility::CalculateFrustumPlanes(projection * Matrix4x4::Scale({1.0f, 1.0f, -1.0f}));
    // Index 4 is the near plane at z = 1 and index 5 the far plane at z = 100, so the points lie 1
    // and 10 inside.
    EXPECT_NEAR(planes[4].GetDistanceToPoint({0, 0, 2}), 1.0f, 1e-4f) << "near plane, normal inwards";
    EXPECT_NEAR(planes[5].GetDistanceToPoint({0, 0, 90}), 10.0f, 1e-3f) << "far plane, normal inwards";
    struct Case {
        const char* name;
        Vector3 centre;
        float size;
        bool visible;
    };
    // Touching the view is enough: with size as the full edge, the box at x = 50.4 starts at 49.9,
    // inside the limit of about 50. The last box encloses the whole view with no corner in it, so
    // a test of corners alone would wrongly reject it.
    const Case cases[] = {
        {"centre of the view", {0, 0, 50}, 1, true},
        {"behind the camera", {0, 0, -5}, 1, false},
        {"beyond the far plane", {0, 0, 150}, 1, false},
        {"straddling the far plane", {0, 0, 100.4f}, 1, true},
        {"right of the view", {60, 0, 50}, 1, false},
        {"straddling the right side", {50.4f, 0, 50}, 1, true},
        {"below the view", {0, -54, 50}, 2, false},
        {"before the near plane", {0, 0, 0.5f}, 0.2f, false},
        {"larger than the view", {0, 0, 50}, 500, true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(GeometryUtility::TestPlanesAABB(planes, Bounds(c.centre, Vector3::one() * c.size)),
                  c.visible)
            << c.name;
}
