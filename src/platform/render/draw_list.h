#pragma once
// One pass's geometry: world or canvas vertices with the state to draw them in. World renderers append in
// any order and the list is sorted; canvases append in hierarchy order and are not. Consecutive items with
// the same material, texture, property block and mask state become one draw call.
#include <cstdint>
#include <vector>

#include "platform/math/color.h"
#include "platform/math/rect.h"
#include "platform/math/vector2.h"
#include "platform/math/vector3.h"

namespace platform {

class Material;
class MaterialPropertyBlock;
class Object;

struct Vertex {
    Vector3 position;
    Vector2 uv;
    Color32 color;
};

// How a UI item uses the stencil: masks write their shape one level deeper, masked items draw where the
// stencil equals their depth, and a mask pops its level after its children.
enum class StencilMode : std::uint8_t { None, Test, PushMask, PopMask };

struct DrawState {
    const Material* material = nullptr;            // null: the default shader of the pass
    Object* texture = nullptr;                     // _MainTex: a Texture2D or a RenderTexture; null is white
    const MaterialPropertyBlock* block = nullptr;  // null when empty
    StencilMode stencil = StencilMode::None;
    std::uint8_t stencilRef = 0;
    bool colorWrite = true;
    bool clip = false;
    Rect clipRect;  // in target pixels, when clip

    bool SameBatch(const DrawState& o) const {
        return material == o.material && texture == o.texture && block == o.block && stencil == o.stencil &&
               stencilRef == o.stencilRef && colorWrite == o.colorWrite && clip == o.clip &&
               (!clip || (clipRect.x == o.clipRect.x && clipRect.y == o.clipRect.y &&
                          clipRect.width == o.clipRect.width && clipRect.height == o.clipRect.height)) &&
               stencil != StencilMode::PushMask && stencil != StencilMode::PopMask;
    }
};

// What an item sorts as against the rest of the list: a sorting group's keys for the renderers under one
// (group is then the group's number, from 1), else the item's own keys with group 0.
struct SortUnit {
    int sortingLayer = 0;
    int sortingOrder = 0;
    float distance = 0.0f;
    std::uint32_t group = 0;
    bool operator==(const SortUnit&) const = default;
};

struct DrawItem {
    DrawState state;
    SortUnit unit;
    int sortingLayer = 0;  // layer value
    int sortingOrder = 0;
    float distance = 0.0f;  // to the camera; farther draws first
    std::uint32_t sequence = 0;
    std::uint32_t firstIndex = 0;
    std::uint32_t indexCount = 0;
};

struct DrawBatch {
    DrawState state;
    std::uint32_t firstIndex = 0;
    std::uint32_t indexCount = 0;
};

class DrawList {
public:
    void Clear();
    void Reserve(std::size_t quads);
    // The camera drawing the list, so renderers measure their distance without asking the camera each time.
    void SetViewer(const Vector3& position, const Vector3& forward) {
        m_ViewerPosition = position, m_ViewerForward = forward;
    }
    float DistanceTo(const Vector3& p) const { return Vector3::Dot(p - m_ViewerPosition, m_ViewerForward); }
    // Items added from now on sort as the unit (a sorting group); null: each as itself.
    void SetSortUnit(const SortUnit* unit) {
        m_HasUnit = unit != nullptr;
        if (unit) m_Unit = *unit;
    }
    // Appends four vertices (lower-left, upper-left, upper-right, lower-right) as two triangles.
    void AddQuad(const Vertex* v, const DrawState& state, int sortingLayer = 0, int sortingOrder = 0,
                 float distance = 0.0f);
    // Appends vertices and triangle indices (relative to the first vertex) as one item.
    void AddMesh(const Vertex* v, std::size_t vertexCount, const std::uint32_t* indices,
                 std::size_t indexCount, const DrawState& state, int sortingLayer = 0, int sortingOrder = 0,
                 float distance = 0.0f);
    // Appends items [first, end) again with another state (a mask's shape drawn a second time to pop it).
    void Repeat(std::size_t first, std::size_t end, const DrawState& state);
    // Orders items by their unit's sorting layer, order in layer, distance (far first) and group, then by
    // their own keys within a group, then append order.
    void Sort();
    // Merges consecutive items of equal state; rewrites the indices in item order.
    const std::vector<DrawBatch>& BuildBatches();

    const std::vector<Vertex>& vertices() const { return m_Vertices; }
    const std::vector<std::uint32_t>& indices() const { return m_Reordered ? m_Ordered : m_Indices; }
    const std::vector<DrawItem>& items() const { return m_Items; }
    const std::vector<DrawBatch>& batches() const { return m_Batches; }
    bool empty() const { return m_Items.empty(); }

private:
    std::vector<Vertex> m_Vertices;
    std::vector<std::uint32_t> m_Indices;
    std::vector<std::uint32_t> m_Ordered;
    std::vector<DrawItem> m_Items;
    std::vector<DrawBatch> m_Batches;
    SortUnit m_Unit;
    bool m_HasUnit = false;
    bool m_Sorted = true;
    bool m_Reordered = false;  // items no longer in append order: indices are rewritten in item order
    Vector3 m_ViewerPosition;
    Vector3 m_ViewerForward{0, 0, 1};
};

}  // namespace platform
