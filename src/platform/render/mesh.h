#pragma once
// A dynamic triangle mesh in local space: positions, texture coordinates, colours and indices. Skeleton
// parts and effects rewrite it every frame; the renderer copies it into its batch when drawn.
#include <cstdint>
#include <vector>

#include "platform/core/object.h"
#include "platform/math/color.h"
#include "platform/math/vector2.h"
#include "platform/math/vector3.h"

namespace platform {

class Mesh : public Object {
public:
    Mesh() = default;

    const std::vector<Vector3>& vertices() const { return m_Vertices; }
    void SetVertices(std::vector<Vector3> v) { m_Vertices = std::move(v); }
    const std::vector<Vector2>& uv() const { return m_Uv; }
    void SetUVs(std::vector<Vector2> uv) { m_Uv = std::move(uv); }
    // Missing colours draw white; missing uvs sample (0, 0).
    const std::vector<Color32>& colors32() const { return m_Colors; }
    void SetColors(std::vector<Color32> c) { m_Colors = std::move(c); }
    // Triangle list; indices outside the vertices make the mesh draw nothing (logged once per mesh).
    const std::vector<std::uint32_t>& triangles() const { return m_Triangles; }
    void SetTriangles(std::vector<std::uint32_t> t) { m_Triangles = std::move(t); }
    int vertexCount() const { return static_cast<int>(m_Vertices.size()); }
    void Clear();
    // Whether every index points at a vertex.
    bool IsValid() const;

private:
    std::vector<Vector3> m_Vertices;
    std::vector<Vector2> m_Uv;
    std::vector<Color32> m_Colors;
    std::vector<std::uint32_t> m_Triangles;
};

}  // namespace platform
