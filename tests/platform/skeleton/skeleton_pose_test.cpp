/*
 * Checks the numbers that come out of posing: bone transforms, slot state, draw order and mesh
 * vertices. Most tests follow the same path: Update moves an AnimationState, Apply writes local
 * values into a Skeleton, UpdateWorldTransform turns those into world values, and SkeletonMesh
 * builds vertices from them. World values and meshes are read only after UpdateWorldTransform. The
 * last test plays the demo's own character from the source tree instead of the fixture.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <nlohmann/json.hpp>
#include <numbers>

#include "platform/skeleton/animation_state.h"
#include "platform/skeleton/skeleton.h"
#include "platform/skeleton/skeleton_fixture.h"
#include "platform/skeleton/skeleton_json.h"
#include "platform/skeleton/skeleton_mesh.h"

namespace platform {
namespace {

constexpr float kRad = std::numbers::pi_v<float> / 180.0f;

// Reports a parse failure and returns null, so callers assert on the pointer before using it.
std::shared_ptr<const SkeletonData> Load() {
    auto data = SkeletonJson::Parse(skeleton_test::BaseDocument().dump(), "test.skel.json",
                                    &skeleton_test::Regions());
    EXPECT_TRUE(data) << data.message();
    return data ? *data : nullptr;
}

// World pose of the chain computed from angle sums rather than matrix products: upper sits at (10, 0)
// turned by 90 + swing; lower sits 5 (+ its translation) along upper's axes, turned a further -45, its own
// x axis stretched by 2 * its animated scale.
struct Expected {
    float upperRot, lowerX, lowerY, lowerRot, lowerScaleX;
};
// For swing 45, translation (4, 2) and scale 2, upper stands at 135 degrees. Lower is then at x =
// 10 - 0.7071 * 9 - 0.7071 * 2 = 2.222 and y = 0.7071 * 9 - 0.7071 * 2 = 4.950, turned to 90 and
// stretched by 4.
Expected Chain(float swing, float tx, float ty, float sx) {
    float ur = 90 + swing;
    float lx = 10 + std::cos(ur * kRad) * (5 + tx) - std::sin(ur * kRad) * ty;
    float ly = std::sin(ur * kRad) * (5 + tx) + std::cos(ur * kRad) * ty;
    return {ur, lx, ly, ur - 45, 2 * sx};
}

TEST(SkeletonPose, BoneWorldTransformsAfterGivenTimes) {
    auto data = Load();
    ASSERT_TRUE(data);
    struct Case {
        const char* name;
        float time;
        Expected want;
    };
    // Control times of 1/3 and 2/3 make the curve's time run evenly, which leaves 3s² - 2s³ for
    // the value. At 0.25 that is 0.15625, so the scale between keys 1 and 3 is 1.3125.
    auto smooth = [](float s) { return 3 * s * s - 2 * s * s * s; };  // the fixture's Bezier is smoothstep
    const Case cases[] = {
        {"set-up at 0 (stepped translate holds 0)", 0.0f, Chain(0, 0, 0, 1)},
        {"quarter: linear rotate, stepped translate, bezier scale", 0.25f,
         Chain(22.5f, 0, 0, 1 + 2 * smooth(0.25f))},
        {"translate key reached at 0.5", 0.5f, Chain(45, 4, 2, 2)},
        {"three quarters", 0.75f, Chain(67.5f, 4, 2, 1 + 2 * smooth(0.75f))},
        {"end holds the last keys", 1.0f, Chain(90, 4, 2, 3)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new skeleton and state for each case, so every time is reached from the set-up pose in
        // one step.
        Skeleton sk(data);
        AnimationState state(data);
        state.SetAnimation(0, "swing", false);
        state.Update(c.time);
        state.Apply(sk);
        // Apply sets only local values; the world fields read below come from this call.
        sk.UpdateWorldTransform();
        const Bone& upper = *sk.FindBone("upper");
        const Bone& lower = *sk.FindBone("lower");
        EXPECT_NEAR(upper.worldX, 10, 1e-4);
        EXPECT_NEAR(upper.worldY, 0, 1e-4);
        // The remainder brings the difference into -180..180, so angles a whole turn apart count
        // as equal.
        EXPECT_NEAR(std::remainder(upper.worldRotation() - c.want.upperRot, 360.0f), 0, 1e-3);
        EXPECT_NEAR(lower.worldX, c.want.lowerX, 1e-4);
        EXPECT_NEAR(lower.worldY, c.want.lowerY, 1e-4);
        EXPECT_NEAR(std::remainder(lower.worldRotation() - c.want.lowerRot, 360.0f), 0, 1e-3);
        // (a, c) is the bone's x axis in world space, and its length is the scale along it.
        EXPECT_NEAR(std::hypot(lower.a, lower.c), c.want.lowerScaleX, 1e-4);
    }
}

// The posing plan (shared key searches, precomputed steps) must give the plain path's pose: timelines
// alone and sharing key times, every curve, a rotation across ±180, before the first key, past the end,
// replacing and blended over an earlier pose.
TEST(SkeletonPose, PlannedPoseMatchesThePlainPath) {
    auto doc = skeleton_test::BaseDocument();
    // The three bones share the key times 0.2, 0.6 and 1. Root turns from 170 to -170, which is 20
    // degrees the short way round and 340 the long way.
    doc["animations"]["wave"] = nlohmann::json::parse(R"({"bones": {
      "root":  {"rotate": [{"time": 0.2, "angle": 170}, {"time": 0.6, "angle": -170}, {"time": 1, "angle": 10}],
                "translate": [{"time": 0.2, "x": 1, "y": 1}, {"time": 0.6, "x": -2, "y": 3, "curve": "stepped"},
                              {"time": 1, "x": 0, "y": 0}]},
      "upper": {"rotate": [{"time": 0.2, "angle": 0, "curve": [0.25, 0.1, 0.25, 1]}, {"time": 0.6, "angle": 45},
                           {"time": 1, "angle": 0}],
                "scale": [{"time": 0.2, "x": 1, "y": 1}, {"time": 0.6, "x": 2, "y": 0.5}, {"time": 1, "x": 1, "y": 1}]},
      "lower": {"rotate": [{"time": 0.2, "angle": -30}, {"time": 0.6, "angle": 30}, {"time": 1, "angle": 0}]}}})");
    auto parsed = SkeletonJson::Parse(doc.dump(), "test.skel.json", &skeleton_test::Regions());
    ASSERT_TRUE(parsed) << parsed.message();
    const auto& data = *parsed;
    for (const char* name : {"swing", "still", "wave"}) {
        const Animation& planned = *data->FindAnimation(name);
        ASSERT_TRUE(planned.planned()) << name;
        // Only the name, duration and bone timelines are copied, so Apply has no plan to use here
        // and the loop below compares bones alone.
        Animation plain;  // the same timelines, never planned
        plain.name = planned.name;
        plain.duration = planned.duration;
        plain.bones = planned.bones;
        ASSERT_FALSE(plain.planned());
        // For wave, 0 and 0.1 fall before the first key, 0.2, 0.6 and 1 land on keys, and 1.7 is
        // past the end. For still, which lasts 2, 1.7 is inside the animation but past its only
        // key.
        for (float time : {0.0f, 0.1f, 0.2f, 0.35f, 0.5f, 0.6f, 0.75f, 0.99f, 1.0f, 1.7f}) {
            for (float alpha : {1.0f, 0.4f}) {
                SCOPED_TRACE(std::string(name) + " at " + std::to_string(time) + ", alpha " +
                             std::to_string(alpha));
                Skeleton a(data), b(data);
                // Both skeletons are moved off the set-up pose by the same amounts, so with alpha
                // 0.4 a path that blended from the wrong starting values would show a difference.
                for (Skeleton* sk : {&a, &b})
                    for (Bone& bone : sk->bones()) bone.rotation += 33, bone.x += 1, bone.scaleY *= 1.5f;
                planned.Apply(a, time, alpha, true);
                plain.Apply(b, time, alpha, true);
                for (std::size_t i = 0; i < a.bones().size(); ++i) {
                    const Bone &p = a.bones()[i], &q = b.bones()[i];
                    // The two paths may settle on angles a whole turn apart, so the difference is
                    // reduced first.
                    EXPECT_NEAR(std::remainder(p.rotation - q.rotation, 360.0f), 0, 1e-3) << "bone " << i;
                    EXPECT_NEAR(p.x, q.x, 1e-4) << "bone " << i;
                    EXPECT_NEAR(p.y, q.y, 1e-4) << "bone " << i;
                    EXPECT_NEAR(p.scaleX, q.scaleX, 1e-4) << "bone " << i;
                    EXPECT_NEAR(p.scaleY, q.scaleY, 1e-4) << "bone " << i;
                }
            }
        }
    }
}

TEST(SkeletonPose, ParentsArePlacedBeforeChildrenWhateverTheFileOrder) {
    auto data = Load();
    ASSERT_TRUE(data);
    // The file lists lower before upper; the parsed order puts each parent ahead of its child, so
    // world transforms can be worked out in one pass from the front.
    EXPECT_EQ(data->bones[0].name, "root");
    EXPECT_EQ(data->bones[1].name, "upper");
    EXPECT_EQ(data->bones[2].name, "lower");
    // The parent index refers to the sorted list, where 1 is upper.
    EXPECT_EQ(data->bones[2].parent, 1);
}

TEST(SkeletonPose, AttachmentColourAndDrawOrderTimelines) {
    auto data = Load();
    ASSERT_TRUE(data);
    struct Case {
        const char* name;
        float time;
        const char* attachmentA;  // null: hidden
        std::vector<std::string> order;
        float colourB;
    };
    // Slot b's colour runs from black at 0 to white at 1, so its red equals the time. The
    // attachment and order keys start at 0.5, so at 0.2 both still show the set-up state.
    const Case cases[] = {
        {"before the keys: set-up", 0.2f, "a", {"a", "b"}, 0.2f},
        {"at 0.5 the attachment and the order switch", 0.5f, "a2", {"b", "a"}, 0.5f},
        {"a null key hides the slot", 0.9f, nullptr, {"b", "a"}, 0.9f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Skeleton sk(data);
        AnimationState state(data);
        state.SetAnimation(0, "order", false);
        state.Update(c.time);
        state.Apply(sk);
        const Slot& a = *sk.FindSlot("a");
        if (c.attachmentA) {
            ASSERT_TRUE(a.attachment);
            EXPECT_EQ(a.attachment->name, c.attachmentA);
        } else {
            EXPECT_EQ(a.attachment, nullptr);
        }
        std::vector<std::string> order;
        // The draw order holds slot indices, turned into names here for the comparison.
        for (int i : sk.drawOrder()) order.push_back(sk.slots()[i].data->name);
        EXPECT_EQ(order, c.order);
        EXPECT_NEAR(sk.FindSlot("b")->color.r, c.colourB, 1e-4);
        // Both colour keys are opaque and replace the set-up alpha of 80 hex.
        EXPECT_NEAR(sk.FindSlot("b")->color.a, 1.0f, 1e-4);
    }
}

TEST(SkeletonPose, SkeletonFlipAndPosition) {
    auto data = Load();
    ASSERT_TRUE(data);
    Skeleton sk(data);
    sk.x = 3;
    // Mirrors about the skeleton's own x: upper's 10 becomes 3 - 10 = -7. Lower sits 5 straight
    // above upper, so it shares that x and keeps its height.
    sk.scaleX = -1;
    sk.UpdateWorldTransform();
    EXPECT_NEAR(sk.FindBone("upper")->worldX, 3 - 10, 1e-4);
    EXPECT_NEAR(sk.FindBone("lower")->worldX, 3 - 10, 1e-4);
    EXPECT_NEAR(sk.FindBone("lower")->worldY, 5, 1e-4);
}

TEST(SkeletonMeshTest, RegionAndWeightedMeshVertices) {
    auto data = Load();
    ASSERT_TRUE(data);
    Skeleton sk(data);
    sk.UpdateWorldTransform();
    SkeletonMesh mesh;
    // One rectangle per attachment in the data, each covering the full 0..1 range.
    mesh.regionUVs.assign(data->attachmentCount, Vector4(0, 0, 1, 1));
    std::vector<SkeletonMeshPart> parts;
    ASSERT_EQ(mesh.Build(sk, parts), 1);
    const SkeletonMeshPart& p = parts[0];
    ASSERT_EQ(p.vertices.size(), 4u + 3u);  // region quad on slot a, then the mesh on slot b
    ASSERT_EQ(p.triangles.size(), 6u + 3u);
    // The 2x2 region centred on the root.
    EXPECT_NEAR(p.vertices[0].x, -1, 1e-5);
    EXPECT_NEAR(p.vertices[0].y, -1, 1e-5);
    EXPECT_NEAR(p.vertices[2].x, 1, 1e-5);
    EXPECT_NEAR(p.vertices[2].y, 1, 1e-5);
    // Mesh vertex 0: (0, 0) on lower, which sits at (10, 5). Vertex 1: half of (1, 0) on lower (lower
    // points at 45 degrees, stretched by 2) and half of (1, 0) on upper (pointing up from (10, 0)).
    EXPECT_NEAR(p.vertices[4].x, 10, 1e-4);
    EXPECT_NEAR(p.vertices[4].y, 5, 1e-4);
    float c = std::cos(45 * kRad);
    // With c = 0.7071 the vertex comes to x = 5.7071 + 5 = 10.7071 and y = 3.2071 + 0.5 = 3.7071.
    EXPECT_NEAR(p.vertices[5].x, 0.5f * (10 + 2 * c) + 0.5f * 10, 1e-4);
    EXPECT_NEAR(p.vertices[5].y, 0.5f * (5 + 2 * c) + 0.5f * 1, 1e-4);
    // The mesh's own index 0 is shifted by the four vertices of the quad in front of it.
    EXPECT_EQ(p.triangles[6], 4u);
    // Slot b's colour ff000080 tints its vertices.
    EXPECT_EQ(p.colors[4].r, 255);
    EXPECT_EQ(p.colors[4].g, 0);
    EXPECT_EQ(p.colors[4].a, 128);

    // A fully transparent slot draws nothing and leaves no room behind: the mesh comes first, indexed from 0.
    sk.slots()[0].color.a = 0;
    // Builds into the same parts vector, so the seven vertices of the first build must be gone.
    ASSERT_EQ(mesh.Build(sk, parts), 1);
    ASSERT_EQ(parts[0].vertices.size(), 3u);
    ASSERT_EQ(parts[0].uvs.size(), 3u);
    ASSERT_EQ(parts[0].colors.size(), 3u);
    ASSERT_EQ(parts[0].triangles.size(), 3u);
    EXPECT_EQ(parts[0].triangles[0], 0u);
    EXPECT_NEAR(parts[0].vertices[0].x, 10, 1e-4);
}

TEST(SkeletonMeshTest, SeparatorSlotsSplitTheDrawing) {
    auto data = Load();
    ASSERT_TRUE(data);
    Skeleton sk(data);
    sk.UpdateWorldTransform();
    SkeletonMesh mesh;
    std::vector<SkeletonMeshPart> parts;
    struct Case {
        const char* name;
        std::vector<bool> separators;
        int parts;
        std::vector<std::size_t> vertices;
    };
    // The quad on slot a has four vertices and the mesh on slot b three. A separator starts a new
    // part at its slot, giving 4 and 3; at the first slot there is nothing in front to split off,
    // so all 7 stay together.
    const Case cases[] = {
        {"no separator", {}, 1, {7}},
        {"separator at the second slot", {false, true}, 2, {4, 3}},
        {"separator at the first slot starts no empty part", {true, false}, 1, {7}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        mesh.separators = c.separators;
        // mesh and parts are shared by the cases, so the last one must also bring the count back
        // from two to one.
        ASSERT_EQ(mesh.Build(sk, parts), c.parts);
        for (int i = 0; i < c.parts; ++i) EXPECT_EQ(parts[i].vertices.size(), c.vertices[i]);
    }
}

}  // namespace
}  // namespace platform

namespace platform {
namespace {

// The demo's generated character (demo/tools/make_skeleton.py) reads, validates against its atlas and plays
// its three animations; the action fires its event once.
TEST(DemoSkeleton, LoadsAndPlaysItsAnimations) {
    // The test reads files from the source tree, so its location has to come from the environment.
    const char* root = std::getenv("GS_SOURCE_DIR");
    ASSERT_TRUE(root) << "GS_SOURCE_DIR is not set";
    std::string dir = std::string(root) + "/demo/content/1.0.0/ui/spine/";
    auto read = [](const std::string& path) {
        std::ifstream f(path);
        // A file that cannot be opened gives an empty string, which the parsers below then refuse.
        return std::string(std::istreambuf_iterator<char>(f), {});
    };
    auto sheet = nlohmann::json::parse(read(dir + "hero.spriteatlas.json"));
    // The region names come from the demo's real atlas, so every region the skeleton uses must
    // exist there.
    std::vector<std::string> regions;
    for (const auto& s : sheet["sprites"]) regions.push_back(s["name"]);
    auto parsed = SkeletonJson::Parse(read(dir + "hero.skel.json"), "hero.skel.json", &regions);
    ASSERT_TRUE(parsed) << parsed.message();
    const auto& data = *parsed;
    for (const char* name : {"idle", "walk", "action"}) EXPECT_TRUE(data->FindAnimation(name)) << name;
    Skeleton sk(data);
    AnimationState state(data);
    std::vector<std::string> events;
    state.onEvent = [&](TrackEntry&, const SkeletonEvent& e) {
        events.push_back(e.data->name + ":" + e.stringValue);
    };
    state.SetAnimation(0, "action", false);
    // Sixty frames of 1/60 add up to about one second. The event must come up once in all, not
    // once per frame after its time.
    for (int i = 0; i < 60; ++i) state.Update(1.0f / 60);
    // No pose values are compared; this only runs the demo's timelines through Apply.
    state.Apply(sk);
    EXPECT_EQ(events, std::vector<std::string>{"hit:punch"});
}

}  // namespace
}  // namespace platform
