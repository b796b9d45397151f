#pragma once
// The pose machinery one skeleton component owns: skeleton, animation state and the triangles built from
// them, made from shared skeleton data (and the UVs of its atlas). Shared by the world-space and the UI
// component so both pose and build the same way.
#include <memory>
#include <string>
#include <vector>

#include "platform/skeleton/animation_state.h"
#include "platform/skeleton/skeleton.h"
#include "platform/skeleton/skeleton_mesh.h"

namespace platform {

class SkeletonDataAsset;

class SkeletonInstance {
public:
    // Replaces everything with a fresh skeleton in its set-up pose; null data clears.
    void Reset(std::shared_ptr<const SkeletonData> data, const SkeletonDataAsset* asset,
               const std::string& skin);
    bool valid() const { return m_Skeleton != nullptr; }
    Skeleton* skeleton() { return m_Skeleton.get(); }
    AnimationState* state() { return m_State.get(); }
    SkeletonMesh& mesh() { return m_Mesh; }
    std::vector<SkeletonMeshPart>& parts() { return m_Parts; }
    int partCount() const { return m_PartCount; }

    // Advances the state and poses the skeleton.
    void Update(float delta);
    // Rebuilds the parts from the current pose.
    void BuildMesh();

private:
    std::unique_ptr<Skeleton> m_Skeleton;
    std::unique_ptr<AnimationState> m_State;
    SkeletonMesh m_Mesh;
    std::vector<SkeletonMeshPart> m_Parts;
    int m_PartCount = 0;
};

}  // namespace platform
