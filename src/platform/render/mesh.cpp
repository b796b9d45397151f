/*
 * Clears and validates the mesh's arrays and registers its type for reflection.
 */
#include "platform/render/mesh.h"

#include "platform/reflect/type_builder.h"

namespace platform {

void Mesh::Clear() {
    m_Vertices.clear();
    m_Uv.clear();
    m_Colors.clear();
    m_Triangles.clear();
}

// An empty triangle list passes. With 4 vertices, index 3 passes and 4 fails; uv and colour counts
// are not checked.
bool Mesh::IsValid() const {
    if (m_Triangles.size() % 3 != 0) return false;
    for (auto i : m_Triangles)
        if (i >= m_Vertices.size()) return false;
    return true;
}

void RegisterMeshTypes() {
    Register<Mesh>("Mesh")
        .Base<Object>()
        .Doc("A dynamic triangle mesh: positions, uvs, colours and indices.")
        .Property("vertexCount", &Mesh::vertexCount)
        .Method("Clear", &Mesh::Clear);
}

}  // namespace platform
