#pragma once
// What a UI graphic's mesh builder writes into: quads and meshes in the element's local space (its rect
// transform's coordinates), transformed to the canvas's world space and appended to the canvas's draw list
// with the element's draw state.
#include <cstdint>
#include <vector>

#include "platform/math/color.h"
#include "platform/math/matrix4x4.h"
#include "platform/math/rect.h"
#include "platform/render/draw_list.h"

namespace platform {

class UiMesh {
public:
    UiMesh(DrawList& list, const Matrix4x4& localToWorld, const DrawState& state)
        : m_List(list), m_ToWorld(localToWorld), m_State(state) {}

    // The state the next quads use (material, texture); builders change the texture for glyph atlases.
    DrawState& state() { return m_State; }
    const Matrix4x4& localToWorld() const { return m_ToWorld; }

    // A local rectangle showing the uv rectangle.
    void Quad(const Rect& local, const Rect& uv, Color32 color);
    // Four local corners (lower-left, upper-left, upper-right, lower-right) with their uvs.
    void Quad(const Vector3* corners, const Vector2* uvs, Color32 color);
    // Local vertices (positions are transformed here) and triangle indices relative to them.
    void Mesh(std::vector<Vertex> vertices, const std::vector<std::uint32_t>& indices);
    int quads() const { return m_Quads; }

private:
    DrawList& m_List;
    Matrix4x4 m_ToWorld;
    DrawState m_State;
    int m_Quads = 0;
};

}  // namespace platform
