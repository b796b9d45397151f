/*
 * Each call moves local points to world space with one fixed matrix and appends them to the draw
 * list, passing the state as it currently stands.
 */
#include "platform/render/ui_mesh.h"

namespace platform {

void UiMesh::Quad(const Rect& r, const Rect& uv, Color32 color) {
    Vertex v[4];
    v[0] = {m_ToWorld.MultiplyPoint3x4({r.x, r.y, 0}), {uv.x, uv.y}, color};
    v[1] = {m_ToWorld.MultiplyPoint3x4({r.x, r.y + r.height, 0}), {uv.x, uv.y + uv.height}, color};
    v[2] = {m_ToWorld.MultiplyPoint3x4({r.x + r.width, r.y + r.height, 0}),
            {uv.x + uv.width, uv.y + uv.height},
            color};
    v[3] = {m_ToWorld.MultiplyPoint3x4({r.x + r.width, r.y, 0}), {uv.x + uv.width, uv.y}, color};
    m_List.AddQuad(v, m_State);
    ++m_Quads;
}

void UiMesh::Quad(const Vector3* corners, const Vector2* uvs, Color32 color) {
    Vertex v[4];
    for (int i = 0; i < 4; ++i) v[i] = {m_ToWorld.MultiplyPoint3x4(corners[i]), uvs[i], color};
    m_List.AddQuad(v, m_State);
    ++m_Quads;
}

// The vertices are taken by value so their positions can be overwritten here. An empty list adds
// nothing, and a whole mesh raises the count by one however many triangles it has.
void UiMesh::Mesh(std::vector<Vertex> vertices, const std::vector<std::uint32_t>& indices) {
    if (vertices.empty() || indices.empty()) return;
    for (auto& v : vertices) v.position = m_ToWorld.MultiplyPoint3x4(v.position);
    m_List.AddMesh(vertices.data(), vertices.size(), indices.data(), indices.size(), m_State);
    ++m_Quads;
}

}  // namespace platform
