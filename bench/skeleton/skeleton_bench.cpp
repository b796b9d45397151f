// Posing a crowd of skeletons (200 of 60 bones and 80 slots, every bone keyed) against a flat loop that
// samples the same keys and computes the same bone matrices; and their vertices into one batch against a
// flat loop writing the same quads from the same matrices.
#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <numbers>
#include <vector>

#include "platform/skeleton/animation_state.h"
#include "platform/skeleton/skeleton.h"
#include "platform/skeleton/skeleton_mesh.h"

using namespace platform;

namespace {

// Times posing a crowd of skeletons and turning them into vertices, each against flat loops over
// the same numbers. MakeData builds one shared skeleton with its slots and animation, and Crowd
// makes the instances that play it. The pose baseline repeats MakeData's formulas for parents,
// setup values and keys, and the vertex baseline repeats its slot-to-bone mapping and region size.
// A change to those in one place must be made in the other, or the pairs stop doing equal work.
constexpr int kSkeletons = 200;
constexpr int kBones = 60;
constexpr int kSlots = 80;
constexpr float kDt = 1.0f / 60.0f;
constexpr float kDegRad = std::numbers::pi_v<float> / 180.0f;

std::shared_ptr<const SkeletonData> MakeData() {
    auto d = std::make_shared<SkeletonData>();
    d->atlas = "bench";
    for (int i = 0; i < kBones; ++i) {
        BoneData b;
        b.name = "b" + std::to_string(i);
        b.index = i;
        // Bones 1 to 3 hang from bone 0, bones 4 to 6 from bone 1, and bone 59 from bone 19. A
        // parent's index is lower than its child's, so one pass in index order meets parents
        // first. Bone 0 needs its own case because (0 - 1) / 3 truncates to 0, which would make it
        // its own parent.
        b.parent = i == 0 ? -1 : (i - 1) / 3;  // a bushy tree
        b.x = 3.0f + i % 5;
        b.rotation = 10.0f * (i % 7);
        d->bones.push_back(b);
    }
    Skin skin;
    skin.name = "default";
    for (int i = 0; i < kSlots; ++i) {
        SlotData s;
        s.name = "s" + std::to_string(i);
        s.index = i;
        // There are more slots than bones, so slots 60 to 79 wrap round to bones 0 to 19.
        s.bone = i % kBones;
        s.attachment = "r";
        d->slots.push_back(s);
        Attachment a;
        a.name = "r";
        a.id = i;
        a.width = a.height = 8;
        // The corners depend on the width and height, so this follows them and comes before the
        // attachment is copied into the skin.
        a.UpdateRegionCorners();
        skin.attachments.emplace(std::pair<int, std::string>(i, "r"), a);
    }
    d->attachmentCount = kSlots;
    d->skins.push_back(std::move(skin));
    Animation anim;
    anim.name = "run";
    anim.duration = 1.0f;
    for (int i = 0; i < kBones; ++i) {
        // The keys at 0 and 1 second hold equal values, so the loop has no jump where it wraps.
        BoneTimeline r{BoneTimeline::Type::Rotate, i, {{0, 0, 0, {}}, {0.5f, 30, 0, {}}, {1, 0, 0, {}}}};
        BoneTimeline t{BoneTimeline::Type::Translate, i, {{0, 0, 0, {}}, {0.5f, 1, 2, {}}, {1, 0, 0, {}}}};
        anim.bones.push_back(r);
        anim.bones.push_back(t);
    }
    anim.SortTimelines();
    d->animations.push_back(std::move(anim));
    return d;
}

// states[i] drives skeletons[i], and all of them share one SkeletonData.
struct Crowd {
    std::shared_ptr<const SkeletonData> data = MakeData();
    std::vector<std::unique_ptr<Skeleton>> skeletons;
    std::vector<std::unique_ptr<AnimationState>> states;
    Crowd() {
        for (int i = 0; i < kSkeletons; ++i) {
            skeletons.push_back(std::make_unique<Skeleton>(data));
            states.push_back(std::make_unique<AnimationState>(data));
            // Staggered starts spread the crowd over the animation: the last skeleton begins at
            // 0.597 s, past the middle key, while the first begins at 0.
            states.back()->SetAnimation(0, "run", true)->SetTrackTime(0.003f * i);
        }
    }
    // The order matters: the clock advances, the animation at that time is applied to the bones,
    // and then the world matrices are computed from the result. Computing them earlier would leave
    // them a frame behind.
    void Pose() {
        for (int i = 0; i < kSkeletons; ++i) {
            states[i]->Update(kDt);
            states[i]->Apply(*skeletons[i]);
            skeletons[i]->UpdateWorldTransform();
        }
    }
};

void BM_PoseSkeletons(benchmark::State& state) {
    Crowd crowd;
    for (auto _ : state) {
        crowd.Pose();
        benchmark::DoNotOptimize(crowd.skeletons[0]->bones()[kBones - 1].worldX);
    }
    state.SetItemsProcessed(state.iterations() * kSkeletons * kBones);
}
BENCHMARK(BM_PoseSkeletons);

// The same work without the runtime's structure: keys in flat arrays (three per bone and channel), the
// interval found by comparison, values lerped, matrices composed parent first.
void BM_PoseSkeletons_Baseline(benchmark::State& state) {
    // One skeleton's bone matrices as parallel arrays indexed by bone: a, b over c, d is the 2x2
    // part, and wx, wy the position.
    struct Flat {
        float time = 0;
        std::vector<float> a, b, c, d, wx, wy;
    };
    std::vector<int> parent(kBones);
    std::vector<float> setupX(kBones), setupRot(kBones);
    for (int i = 0; i < kBones; ++i) {
        parent[i] = i == 0 ? -1 : (i - 1) / 3;
        setupX[i] = 3.0f + i % 5;
        setupRot[i] = 10.0f * (i % 7);
    }
    const float keyT[3] = {0, 0.5f, 1}, keyRot[3] = {0, 30, 0}, keyX[3] = {0, 1, 0}, keyY[3] = {0, 2, 0};
    std::vector<Flat> crowd(kSkeletons);
    for (int i = 0; i < kSkeletons; ++i) {
        crowd[i].time = 0.003f * i;
        for (auto* v : {&crowd[i].a, &crowd[i].b, &crowd[i].c, &crowd[i].d, &crowd[i].wx, &crowd[i].wy})
            v->assign(kBones, 0);
    }
    for (auto _ : state) {
        for (Flat& f : crowd) {
            f.time += kDt;
            float t = std::fmod(f.time, 1.0f);
            // fmod keeps t below 1, so k is 0 or 1 and k + 1 stays within the three keys. At t =
            // 0.75, k is 1 and u is 0.5, which gives a rotation of 15 and an offset of (0.5, 1).
            int k = t < keyT[1] ? 0 : 1;
            float u = (t - keyT[k]) / (keyT[k + 1] - keyT[k]);
            for (int i = 0; i < kBones; ++i) {
                // Keys are offsets from the setup pose: bone 8 has a setup rotation of 10, so at t
                // = 0.75 it stands at 25 degrees.
                float rot = setupRot[i] + keyRot[k] + (keyRot[k + 1] - keyRot[k]) * u;
                float x = setupX[i] + keyX[k] + (keyX[k + 1] - keyX[k]) * u;
                float y = keyY[k] + (keyY[k + 1] - keyY[k]) * u;
                float cs = std::cos(rot * kDegRad), sn = std::sin(rot * kDegRad);
                int p = parent[i];
                // The root has no parent to multiply by, so its own rotation and position are
                // already its world matrix.
                if (p < 0) {
                    f.a[i] = cs, f.b[i] = -sn, f.c[i] = sn, f.d[i] = cs, f.wx[i] = x, f.wy[i] = y;
                    continue;
                }
                // The parent's 2x2 matrix times this bone's rotation. The parent's entries were
                // written earlier in this same pass.
                f.a[i] = f.a[p] * cs + f.b[p] * sn;
                f.b[i] = -f.a[p] * sn + f.b[p] * cs;
                f.c[i] = f.c[p] * cs + f.d[p] * sn;
                f.d[i] = -f.c[p] * sn + f.d[p] * cs;
                // The local offset is turned by the parent's matrix and then moved by the parent's
                // position.
                f.wx[i] = f.a[p] * x + f.b[p] * y + f.wx[p];
                f.wy[i] = f.c[p] * x + f.d[p] * y + f.wy[p];
            }
        }
        benchmark::DoNotOptimize(crowd[0].wx[kBones - 1]);
    }
    state.SetItemsProcessed(state.iterations() * kSkeletons * kBones);
}
BENCHMARK(BM_PoseSkeletons_Baseline);

void BM_BatchVertices(benchmark::State& state) {
    Crowd crowd;
    // Posed once, outside the loop, so what is timed is the vertex writing.
    crowd.Pose();
    SkeletonMesh mesh;
    mesh.regionUVs.assign(kSlots, Vector4(0, 0, 1, 1));
    SkeletonMeshPart batch;
    for (auto _ : state) {
        // Append adds to what the batch already holds, so without this it would grow with each
        // iteration.
        batch.Clear();
        for (int i = 0; i < kSkeletons; ++i) mesh.Append(*crowd.skeletons[i], batch, {float(i), 0, 0});
        benchmark::DoNotOptimize(batch.vertices.data());
    }
    state.SetItemsProcessed(state.iterations() * kSkeletons * kSlots * 4);
}
BENCHMARK(BM_BatchVertices);

// The same quads from the same bone matrices, written by a flat loop into preallocated arrays.
void BM_BatchVertices_Baseline(benchmark::State& state) {
    Crowd crowd;
    crowd.Pose();
    std::vector<Vector3> verts(kSkeletons * kSlots * 4);
    std::vector<Vector2> uvs(verts.size());
    std::vector<Color32> colors(verts.size());
    std::vector<std::uint32_t> tris(kSkeletons * kSlots * 6);
    // Half of the 8 by 8 region on each side of the bone.
    const float corners[4][2] = {{-4, -4}, {4, -4}, {4, 4}, {-4, 4}};
    for (auto _ : state) {
        std::size_t v = 0, t = 0;
        for (int s = 0; s < kSkeletons; ++s) {
            const auto& bones = crowd.skeletons[s]->bones();
            for (int i = 0; i < kSlots; ++i) {
                const Bone& b = bones[i % kBones];
                auto base = static_cast<std::uint32_t>(v);
                for (int c = 0; c < 4; ++c, ++v) {
                    // Adding s to x matches the offset that BM_BatchVertices passes to Append for
                    // each skeleton.
                    verts[v] = {b.a * corners[c][0] + b.b * corners[c][1] + b.worldX + s,
                                b.c * corners[c][0] + b.d * corners[c][1] + b.worldY, 0};
                    uvs[v] = {corners[c][0] > 0 ? 1.0f : 0.0f, corners[c][1] > 0 ? 1.0f : 0.0f};
                    colors[v] = Color32(255, 255, 255, 255);
                }
                // Two triangles per quad: the second quad has base 4 and gets 4, 5, 6, 6, 7, 4.
                for (std::uint32_t k : {0u, 1u, 2u, 2u, 3u, 0u}) tris[t++] = base + k;
            }
        }
        benchmark::DoNotOptimize(verts.data());
    }
    state.SetItemsProcessed(state.iterations() * kSkeletons * kSlots * 4);
}
BENCHMARK(BM_BatchVertices_Baseline);

}  // namespace

BENCHMARK_MAIN();
