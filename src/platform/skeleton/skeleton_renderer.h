#pragma once
// The world-space skeleton component: plays its skeleton data on an animation state every frame, poses the
// skeleton and builds its triangles in the late update (the pose pass), split at separator slots into the
// parts a SkeletonRenderSeparator hands to its parts renderers. Listeners hear when the mesh (and the
// materials) were rebuilt, which is when the colour grading re-applies its per-renderer values.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/core/behaviour.h"
#include "platform/core/ref.h"
#include "platform/render/mesh_renderer.h"
#include "platform/skeleton/animation_state_component.h"
#include "platform/skeleton/skeleton_instance.h"

namespace platform {

class SkeletonDataAsset;

class SkeletonRenderer : public Behaviour, public IAnimationStateComponent {
public:
    SkeletonRenderer() = default;
    SkeletonRenderer& operator=(const SkeletonRenderer& o);

    // Authored settings.
    Ref<SkeletonDataAsset> skeletonDataAsset;
    std::string initialSkinName;
    std::string AnimationName;  // started, looping when `loop`, at initialisation
    bool loop = true;
    float timeScale = 1.0f;
    float zSpacing = 0.0f;
    // Names of the separator slots, kept with the scene; SetSeparatorSlots replaces the slots in use.
    std::vector<std::string> separatorSlotNames;

    // Builds the skeleton and state from the data asset; without `overwrite` an existing valid skeleton
    // is kept. Runs on first need.
    void Initialize(bool overwrite);
    bool valid() const { return m_Instance.valid(); }
    // Skeleton data given directly (tests, generated content) instead of an asset.
    void SetSkeletonData(std::shared_ptr<const SkeletonData> data);

    AnimationState* animationState() override;
    Skeleton* skeleton() override;

    // Immediate: advance the state by `delta` and pose (the per-frame update does this with the frame time).
    void Update(float delta);
    void Update() override;
    // The pose pass: triangles from the current pose, then the mesh listeners.
    void LateUpdate() override;

    // Separator slots: exactly the slots whose names satisfy the predicate.
    void SetSeparatorSlots(const std::function<bool(const std::string&)>& isSeparator);
    const std::vector<int>& separatorSlots() const { return m_SeparatorSlots; }

    int partCount() const { return m_Instance.partCount(); }
    // While a render separator draws the parts, the skeleton's own mesh renderer draws nothing.
    void SetSeparated(bool separated);
    bool separated() const { return m_Separated; }
    // The atlas page the attachments are drawn from, or null.
    Object* texture() const;
    // The mesh renderer on this object that draws the whole skeleton (added at creation).
    MeshRenderer* meshRenderer() const { return m_MeshRenderer.Get(); }
    const SkeletonMeshPart& part(int i) { return m_Instance.parts()[i]; }

    // (renderer, materials changed).
    using MeshListener = std::function<void(SkeletonRenderer&, bool)>;
    std::uint64_t AddMeshListener(MeshListener l);
    void RemoveMeshListener(std::uint64_t id);

    void Awake() override;

private:
    SkeletonInstance m_Instance;
    std::shared_ptr<const SkeletonData> m_DirectData;
    std::vector<int> m_SeparatorSlots;
    std::vector<std::pair<std::uint64_t, MeshListener>> m_Listeners;
    std::uint64_t m_NextListener = 1;
    bool m_MaterialsChanged = true;
    bool m_Separated = false;
    Ref<MeshRenderer> m_MeshRenderer;
};

}  // namespace platform
