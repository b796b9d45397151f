#pragma once
// One part of a separated skeleton drawing: the triangles of a run of slots, drawn with its own sorting
// layer and order so other objects can sit between the parts.
#include "platform/core/behaviour.h"
#include "platform/skeleton/skeleton_mesh.h"

namespace platform {

class SkeletonPartsRenderer : public Behaviour {
public:
    SkeletonPartsRenderer() = default;
    SkeletonPartsRenderer& operator=(const SkeletonPartsRenderer& o);

    int sortingLayerID() const { return m_SortingLayerID; }
    void SetSortingLayerID(int id) { m_SortingLayerID = id; }
    int sortingOrder() const { return m_SortingOrder; }
    void SetSortingOrder(int order) { m_SortingOrder = order; }

    const SkeletonMeshPart& mesh() const { return m_Mesh; }
    void SetMesh(const SkeletonMeshPart& part) { m_Mesh = part; }
    void ClearMesh() { m_Mesh.Clear(); }

private:
    int m_SortingLayerID = 0;
    int m_SortingOrder = 0;
    SkeletonMeshPart m_Mesh;
};

}  // namespace platform
