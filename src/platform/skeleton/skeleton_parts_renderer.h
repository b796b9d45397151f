#pragma once
// One part of a separated skeleton drawing: the triangles of a run of slots, drawn with its own sorting
// layer and order so other objects can sit between the parts.
#include "platform/core/behaviour.h"
#include "platform/core/ref.h"
#include "platform/render/mesh_renderer.h"
#include "platform/skeleton/skeleton_mesh.h"

namespace platform {

class SkeletonPartsRenderer : public Behaviour {
public:
    SkeletonPartsRenderer() = default;
    SkeletonPartsRenderer& operator=(const SkeletonPartsRenderer& o);

    // The sorting of the mesh renderer that draws this part.
    int sortingLayerID() const;
    void SetSortingLayerID(int id);
    int sortingOrder() const;
    void SetSortingOrder(int order);
    MeshRenderer* meshRenderer();

    const SkeletonMeshPart& mesh() const { return m_Mesh; }
    // Takes the part and hands it to the mesh renderer, drawn with `texture` (the atlas page).
    void SetMesh(const SkeletonMeshPart& part, Object* texture);
    void ClearMesh();

private:
    Ref<MeshRenderer> m_MeshRenderer;
    int m_SortingLayerID = 0;
    int m_SortingOrder = 0;
    SkeletonMeshPart m_Mesh;
};

}  // namespace platform
