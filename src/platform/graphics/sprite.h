#pragma once
// A sprite asset: a rectangle of a texture with a pivot, a pixel density and the mesh that covers its
// pixels (the full rectangle unless content gave a tighter one).
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/core/object.h"
#include "platform/core/ref.h"
#include "platform/core/status.h"
#include "platform/math/rect.h"
#include "platform/math/vector2.h"
#include "platform/math/vector4.h"

namespace platform {

class Texture2D;

class Sprite : public Object {
public:
    // Triangles over the sprite: vertices in pixels from the rectangle's lower-left corner, three indices
    // per triangle.
    struct Mesh {
        std::vector<Vector2> vertices;
        std::vector<std::uint16_t> triangles;
    };

    // rect: pixels of the texture; pivot: fractions of rect (0.5, 0.5 is the centre); border: left,
    // bottom, right, top pixels kept unscaled when sliced. The caller owns the sprite (a content cache,
    // a test); images refer to it weakly and show nothing once it is destroyed.
    static std::unique_ptr<Sprite> Create(const std::string& name, const Rect& rect,
                                          const Vector2& pivot = {0.5f, 0.5f}, float pixelsPerUnit = 100.0f,
                                          const Vector4& border = {});

    Sprite() = default;

    const Rect& rect() const { return m_Rect; }
    // In pixels from the rectangle's lower-left corner.
    Vector2 pivot() const { return m_Pivot; }
    float pixelsPerUnit() const { return m_PixelsPerUnit; }
    Vector4 border() const { return m_Border; }
    // Size in world units: rect size / pixelsPerUnit.
    Vector2 size() const;
    // The picture the rectangle is cut from (an atlas page or the sprite's own file); null when none was
    // given or it was destroyed.
    Texture2D* texture() const;
    void SetTexture(Texture2D* texture);

    // The mesh in pixels of the rectangle (the four corners and two triangles of the quad by default).
    const Mesh& mesh() const { return m_Mesh; }
    // Vertices in world units relative to the pivot.
    std::vector<Vector2> vertices() const;
    // Vertices on the texture in 0..1 (on the rectangle in 0..1 without a texture).
    std::vector<Vector2> uv() const;
    const std::vector<std::uint16_t>& triangles() const { return m_Mesh.triangles; }
    // Takes a mesh after checking it against the rectangle; a bad one is refused with an error naming the
    // sprite, and the mesh stays as it was.
    Status SetMesh(Mesh mesh);
    // What is wrong with `mesh` for a sprite `name` of `size` pixels; ok when nothing.
    static Status CheckMesh(const std::string& name, Vector2 size, const Mesh& mesh);
    // The two triangles covering a rectangle of `size` pixels.
    static Mesh Quad(Vector2 size);

private:
    Rect m_Rect;
    Vector2 m_Pivot;
    float m_PixelsPerUnit = 100.0f;
    Vector4 m_Border;
    Ref<Texture2D> m_Texture;
    Mesh m_Mesh;
};

}  // namespace platform
