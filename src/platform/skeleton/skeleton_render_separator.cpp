/*
 * Draws a split skeleton through child objects, each with its own mesh renderer and sorting. On
 * enable the separator subscribes to the skeleton renderer and switches off that renderer's own
 * drawing; each rebuilt mesh then arrives in Hand, which passes parts to the children by index.
 * Disabling undoes both and empties the children. The listener id is the shared state: nonzero
 * means subscribed, which keeps enabling and disabling from being applied twice.
 */
#include "platform/skeleton/skeleton_render_separator.h"

#include "platform/core/scene_object.h"
#include "platform/reflect/type_builder.h"
#include "platform/render/mesh_renderer.h"
#include "platform/skeleton/skeleton_mesh_writer.h"
#include "platform/skeleton/skeleton_renderer.h"
#include "platform/skeleton/sorting_group.h"

namespace platform {

// Copies only the sorting; the mesh and the MeshRenderer reference stay this object's own, so two
// components do not draw through one renderer.
SkeletonPartsRenderer& SkeletonPartsRenderer::operator=(const SkeletonPartsRenderer& o) {
    Behaviour::operator=(o);
    m_SortingLayerID = o.m_SortingLayerID;
    m_SortingOrder = o.m_SortingOrder;
    return *this;
}

// Finds or adds the MeshRenderer on first use and gives it the stored sorting, so values set
// earlier are not lost.
MeshRenderer* SkeletonPartsRenderer::meshRenderer() {
    if (!m_MeshRenderer) {
        MeshRenderer* r = sceneObject().GetComponent<MeshRenderer>();
        m_MeshRenderer = r ? r : sceneObject().AddComponent<MeshRenderer>();
        m_MeshRenderer->SetSortingLayerID(m_SortingLayerID);
        m_MeshRenderer->SetSortingOrder(m_SortingOrder);
    }
    return m_MeshRenderer.Get();
}
int SkeletonPartsRenderer::sortingLayerID() const {
    return m_SortingLayerID;
}
int SkeletonPartsRenderer::sortingOrder() const {
    return m_SortingOrder;
}
void SkeletonPartsRenderer::SetSortingLayerID(int id) {
    m_SortingLayerID = id;
    // Goes through meshRenderer(), so setting the sorting also creates the MeshRenderer when there
    // is none.
    if (MeshRenderer* r = meshRenderer()) r->SetSortingLayerID(id);
}
void SkeletonPartsRenderer::SetSortingOrder(int order) {
    m_SortingOrder = order;
    if (MeshRenderer* r = meshRenderer()) r->SetSortingOrder(order);
}
// Keeps a copy, because the source part is rewritten by the skeleton's next build. A null texture
// leaves the one already set.
void SkeletonPartsRenderer::SetMesh(const SkeletonMeshPart& part, Object* texture) {
    m_Mesh = part;
    if (MeshRenderer* r = meshRenderer()) {
        WriteMesh(m_Mesh, r->editableMesh());
        if (texture) r->SetTexture(texture);
    }
}
void SkeletonPartsRenderer::ClearMesh() {
    m_Mesh.Clear();
    // Reads the reference directly, so clearing does not add a MeshRenderer just to empty it.
    if (MeshRenderer* r = m_MeshRenderer.Get()) r->editableMesh().Clear();
}

// The subscription is not copied; m_Listener belongs to the object that registered it.
SkeletonRenderSeparator& SkeletonRenderSeparator::operator=(const SkeletonRenderSeparator& o) {
    Behaviour::operator=(o);
    skeletonRenderer = o.skeletonRenderer;
    partsRenderers = o.partsRenderers;
    return *this;
}

SkeletonRenderSeparator* SkeletonRenderSeparator::AddToSkeletonRenderer(
    SkeletonRenderer& renderer, int sortingLayerID, int extraPartsRenderers, int sortingOrderIncrement,
    int baseSortingOrder, bool addMinimumPartsRenderers) {
    auto* sep = renderer.sceneObject().AddComponent<SkeletonRenderSeparator>();
    sep->skeletonRenderer = &renderer;
    // Two separator slots need 3 renderers; with one extra, the count is 4. From base order 0 in
    // steps of 5 they sort at 0, 5, 10 and 15.
    int count = (addMinimumPartsRenderers ? sep->RequiredPartsRenderers() : 0) + extraPartsRenderers;
    for (int i = 0; i < count; ++i)
        sep->AddPartsRenderer(sortingLayerID, baseSortingOrder + i * sortingOrderIncrement);
    // Added while enabled, it had no renderer yet: start handing parts now.
    if (sep->isActiveAndEnabled()) {
        // The first OnEnable returned early for lack of a renderer; this pair runs it again now
        // that the reference and the children are in place.
        sep->OnDisable();
        sep->OnEnable();
    }
    return sep;
}

// N separators cut the drawing into at most N + 1 parts; without a renderer there is one.
int SkeletonRenderSeparator::RequiredPartsRenderers() const {
    SkeletonRenderer* r = skeletonRenderer.Get();
    return r ? static_cast<int>(r->separatorSlots().size()) + 1 : 1;
}

// The child is parented to this object's transform. Its place in partsRenderers decides which part
// it draws, so new ones go at the end.
SkeletonPartsRenderer* SkeletonRenderSeparator::AddPartsRenderer(int sortingLayerID, int sortingOrder) {
    int index = static_cast<int>(partsRenderers.size());
    SceneObject* child =
        SceneObject::CreateObject(sceneObject().name() + " Renderer" + std::to_string(index), &transform());
    auto* part = child->AddComponent<SkeletonPartsRenderer>();
    part->SetSortingLayerID(sortingLayerID);
    part->SetSortingOrder(sortingOrder);
    partsRenderers.emplace_back(part);
    return part;
}

void SkeletonRenderSeparator::OnEnable() {
    SkeletonRenderer* r = skeletonRenderer.Get();
    if (!r || m_Listener) return;
    m_Listener = r->AddMeshListener([this](SkeletonRenderer& renderer, bool) { Hand(renderer); });
    // Empties the skeleton renderer's own mesh, otherwise the whole skeleton would be drawn along
    // with its parts.
    r->SetSeparated(true);
    // Hands over parts that are already built, so the drawing does not vanish until the next
    // LateUpdate.
    if (r->partCount() > 0) Hand(*r);
}

void SkeletonRenderSeparator::OnDisable() {
    if (SkeletonRenderer* r = skeletonRenderer.Get(); r && m_Listener) {
        r->RemoveMeshListener(m_Listener);
        // Lets the skeleton renderer fill its own mesh again from its next LateUpdate.
        r->SetSeparated(false);
    }
    m_Listener = 0;
    for (auto& p : partsRenderers)
        if (SkeletonPartsRenderer* pr = p.Get()) pr->ClearMesh();
}

// Harmless after a normal disable: m_Listener is already 0, so only the clearing repeats.
void SkeletonRenderSeparator::OnDestroy() {
    OnDisable();
}

// A null entry still uses up its index, so later parts do not move to other renderers. Renderers
// beyond the part count are cleared, or they would keep showing an old part; parts beyond the
// renderers are not drawn.
void SkeletonRenderSeparator::Hand(SkeletonRenderer& renderer) {
    int parts = renderer.partCount();
    for (int i = 0; i < static_cast<int>(partsRenderers.size()); ++i) {
        SkeletonPartsRenderer* pr = partsRenderers[i].Get();
        if (!pr) continue;
        if (i < parts)
            pr->SetMesh(renderer.part(i), renderer.texture());
        else
            pr->ClearMesh();
    }
}

void RegisterSkeletonRenderSeparatorTypes() {
    // Sorting is exposed through the setters, so a value written by reflection also reaches the
    // MeshRenderer.
    Register<SkeletonPartsRenderer>("SkeletonPartsRenderer")
        .Base<Behaviour>()
        .Doc("One sorted part of a separated skeleton drawing.")
        .Property("sortingLayerID", &SkeletonPartsRenderer::sortingLayerID,
                  &SkeletonPartsRenderer::SetSortingLayerID)
        .Serialized()
        .Property("sortingOrder", &SkeletonPartsRenderer::sortingOrder,
                  &SkeletonPartsRenderer::SetSortingOrder)
        .Serialized();
    Register<SortingGroup>("SortingGroup")
        .Base<Behaviour>()
        .Doc("Sorts an object and its children as one group.")
        .Property("sortingLayerID", &SortingGroup::sortingLayerID, &SortingGroup::SetSortingLayerID)
        .Serialized()
        .Property("sortingOrder", &SortingGroup::sortingOrder, &SortingGroup::SetSortingOrder)
        .Serialized();
    Register<SkeletonRenderSeparator>("SkeletonRenderSeparator")
        .Base<Behaviour>()
        .Doc("Splits a skeleton's drawing at its separator slots into sorted parts renderers.")
        .Field("skeletonRenderer", &SkeletonRenderSeparator::skeletonRenderer)
        .Field("partsRenderers", &SkeletonRenderSeparator::partsRenderers);
}

}  // namespace platform
