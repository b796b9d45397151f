/*
 * Turns a mesh into one world-space item of the draw list. Collect picks the assigned mesh or else
 * the renderer's own, checks its indices, transforms and tints the vertices on the CPU, and
 * appends them with the material, texture and sort keys. Because vertices are copied on each call,
 * edits to the mesh show at the next Collect.
 */
#include "platform/render/mesh_renderer.h"

#include "platform/core/log.h"
#include "platform/core/transform.h"
#include "platform/graphics/material.h"
#include "platform/reflect/type_builder.h"
#include "platform/render/camera.h"
#include "platform/render/draw_list.h"
#include "platform/render/sorting_layer.h"

namespace platform {

// The own mesh is held by unique_ptr and is not copied; the target keeps the one it had.
MeshRenderer& MeshRenderer::operator=(const MeshRenderer& o) {
    Renderer::operator=(o);
    m_Mesh = o.m_Mesh;
    m_Texture = o.m_Texture;
    m_Color = o.m_Color;
    return *this;
}

Mesh* MeshRenderer::mesh() const {
    if (Mesh* m = m_Mesh.Get()) return m;
    return m_Own.get();
}

Mesh& MeshRenderer::editableMesh() {
    if (!m_Own) {
        m_Own = std::make_unique<Mesh>();
        m_Own->SetName(name() + " Mesh");
    }
    return *m_Own;
}

void MeshRenderer::Collect(DrawList& list, const Camera&) {
    const Mesh* mesh = this->mesh();
    if (!mesh || mesh->triangles().empty()) return;
    if (!mesh->IsValid()) {
        // Logs once per run of invalid meshes; a later valid mesh clears the flag, so a new
        // failure is reported again.
        if (!m_ReportedInvalid)
            Log::Error("mesh " + mesh->name() + " of " + name() + ": a triangle index is outside the " +
                       std::to_string(mesh->vertexCount()) + " vertices; not drawn");
        m_ReportedInvalid = true;
        return;
    }
    m_ReportedInvalid = false;
    const Matrix4x4 m = transform().localToWorldMatrix();
    // The whole mesh sorts by its transform's position, not by its vertices.
    const float distance = list.DistanceTo(m.GetPosition());
    const auto& pos = mesh->vertices();
    const auto& uv = mesh->uv();
    const auto& col = mesh->colors32();
    const Color tint = m_Color;
    // Reused between calls to avoid allocating each time; AddMesh copies the contents, so the next
    // call may overwrite them.
    static thread_local std::vector<Vertex> verts;
    verts.resize(pos.size());
    for (std::size_t i = 0; i < pos.size(); ++i) {
        Color c = i < col.size() ? Color(col[i]) : Color(1, 1, 1, 1);
        c = Color(c.r * tint.r, c.g * tint.g, c.b * tint.b, c.a * tint.a);
        verts[i] = {m.MultiplyPoint3x4(pos[i]), i < uv.size() ? uv[i] : Vector2(), Color32(c)};
    }
    DrawState state;
    state.material = drawMaterial();
    state.texture = texture();
    if (!state.texture && state.material) state.texture = state.material->GetTexture("_MainTex");
    // An empty block becomes null because batches compare block pointers: two renderers with empty
    // blocks can then share a draw call.
    state.block = propertyBlock().isEmpty() ? nullptr : &propertyBlock();
    list.AddMesh(verts.data(), verts.size(), mesh->triangles().data(), mesh->triangles().size(), state,
                 SortingLayer::GetLayerValueFromID(sortingLayerID()), sortingOrder(), distance);
}

void RegisterMeshRendererTypes() {
    Register<MeshRenderer>("MeshRenderer")
        .Base<Renderer>()
        .Doc("Draws a dynamic mesh at its transform with the renderer's material.")
        .Property("mesh", &MeshRenderer::mesh, &MeshRenderer::SetMesh)
        .Property("color", &MeshRenderer::color, &MeshRenderer::SetColor)
        .Serialized();
}

}  // namespace platform
