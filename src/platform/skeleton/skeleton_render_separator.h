#pragma once
// Splits a world-space skeleton's drawing into parts at its separator slots: while enabled it takes each
// rebuilt mesh of the skeleton and hands part i to parts renderer i (children of the skeleton's object).
#include <cstdint>
#include <vector>

#include "platform/core/behaviour.h"
#include "platform/core/ref.h"
#include "platform/skeleton/skeleton_parts_renderer.h"

namespace platform {

class SkeletonRenderer;

class SkeletonRenderSeparator : public Behaviour {
public:
    SkeletonRenderSeparator() = default;
    SkeletonRenderSeparator& operator=(const SkeletonRenderSeparator& o);

    Ref<SkeletonRenderer> skeletonRenderer;
    std::vector<Ref<SkeletonPartsRenderer>> partsRenderers;

    // Adds a separator to the renderer's object with parts renderers sorted on `sortingLayerID` from
    // `baseSortingOrder` in steps of `sortingOrderIncrement`: as many as the separator slots need when
    // `addMinimumPartsRenderers`, plus `extraPartsRenderers`.
    static SkeletonRenderSeparator* AddToSkeletonRenderer(SkeletonRenderer& renderer, int sortingLayerID,
                                                          int extraPartsRenderers, int sortingOrderIncrement,
                                                          int baseSortingOrder,
                                                          bool addMinimumPartsRenderers);
    // Parts renderers needed for the renderer's separator slots.
    int RequiredPartsRenderers() const;
    SkeletonPartsRenderer* AddPartsRenderer(int sortingLayerID, int sortingOrder);

    void OnEnable() override;
    void OnDisable() override;
    void OnDestroy() override;

private:
    void Hand(SkeletonRenderer& renderer);
    std::uint64_t m_Listener = 0;
};

}  // namespace platform
