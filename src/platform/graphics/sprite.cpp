/*
 * Describes a cut-out of a texture as a pixel rectangle, a pivot, a pixel density and a mesh. The
 * mesh is stored in pixels relative to the rectangle's corner; vertices() and uv() derive units
 * and texture coordinates from it on each call. Create() starts with a plain quad, and SetMesh()
 * replaces it only after CheckMesh() accepts the new one.
 */
#include "platform/graphics/sprite.h"

#include <algorithm>
#include <cmath>

#include "platform/graphics/texture_2d.h"
#include "platform/reflect/type_builder.h"

namespace platform {

std::unique_ptr<Sprite> Sprite::Create(const std::string& name, const Rect& rect, const Vector2& pivot,
                                       float pixelsPerUnit, const Vector4& border) {
    auto sprite = std::make_unique<Sprite>();
    sprite->SetName(name);
    sprite->m_Rect = rect;
    // The pivot arrives as a fraction of the rectangle and is kept in pixels: 0.5 of a width of 64
    // becomes 32.
    sprite->m_Pivot = {pivot.x * rect.width, pivot.y * rect.height};
    // Zero, negative and NaN densities all fail the comparison and become 100, which keeps the
    // later divisions away from zero.
    sprite->m_PixelsPerUnit = pixelsPerUnit > 0.0f ? pixelsPerUnit : 100.0f;
    sprite->m_Border = border;
    sprite->m_Mesh = Quad({rect.width, rect.height});
    return sprite;
}

Sprite::Mesh Sprite::Quad(Vector2 size) {
    // Corners run from the origin up the left side, across and down the right. The two triangles
    // share the diagonal from corner 0 to corner 2 and wind the same way.
    return {{{0, 0}, {0, size.y}, {size.x, size.y}, {size.x, 0}}, {0, 1, 2, 2, 3, 0}};
}

std::vector<Vector2> Sprite::vertices() const {
    std::vector<Vector2> out;
    out.reserve(m_Mesh.vertices.size());
    // Measured from the pivot: with a pivot of 32 and 100 pixels per unit, x = 64 becomes 0.32 and
    // x = 0 becomes -0.32.
    for (const Vector2& p : m_Mesh.vertices)
        out.push_back({(p.x - m_Pivot.x) / m_PixelsPerUnit, (p.y - m_Pivot.y) / m_PixelsPerUnit});
    return out;
}

std::vector<Vector2> Sprite::uv() const {
    const Texture2D* tex = texture();
    // A texture without a positive size would mean dividing by zero, so it is treated like no
    // texture, and coordinates then span the sprite's own rectangle.
    const bool onTexture = tex && tex->width() > 0 && tex->height() > 0;
    std::vector<Vector2> out;
    out.reserve(m_Mesh.vertices.size());
    for (const Vector2& p : m_Mesh.vertices) {
        // A vertex at x = 64 in a rectangle starting at 128 on a texture 256 wide gives 192 / 256
        // = 0.75.
        if (onTexture)
            out.push_back({(m_Rect.x + p.x) / static_cast<float>(tex->width()),
                           (m_Rect.y + p.y) / static_cast<float>(tex->height())});
        else
            out.push_back({m_Rect.width > 0 ? p.x / m_Rect.width : 0.0f,
                           m_Rect.height > 0 ? p.y / m_Rect.height : 0.0f});
    }
    return out;
}

Status Sprite::CheckMesh(const std::string& name, Vector2 size, const Mesh& mesh) {
    auto fail = [&](const std::string& what) { return Status::Error("sprite " + name + ": mesh: " + what); };
    if (mesh.vertices.size() < 3) return fail("needs at least 3 vertices");
    // At this limit the highest index is 65535, which still fits in 16 bits.
    if (mesh.vertices.size() > 65536) return fail("more than 65536 vertices");
    if (mesh.triangles.empty()) return fail("has no triangles");
    if (mesh.triangles.size() % 3 != 0)
        return fail(std::to_string(mesh.triangles.size()) + " triangle indices are not a multiple of 3");
    // Half a hundredth of a pixel absorbs what a round trip through text does to an edge vertex.
    constexpr float kSlack = 0.005f;
    for (std::size_t i = 0; i < mesh.vertices.size(); ++i) {
        const Vector2 v = mesh.vertices[i];
        // The finite test is needed because NaN makes each of the range comparisons false and
        // would otherwise pass.
        if (!std::isfinite(v.x) || !std::isfinite(v.y) || v.x < -kSlack || v.y < -kSlack ||
            v.x > size.x + kSlack || v.y > size.y + kSlack)
            return fail("vertex " + std::to_string(i) + " (" + std::to_string(v.x) + ", " +
                        std::to_string(v.y) + ") is outside the " + std::to_string(static_cast<int>(size.x)) +
                        "x" + std::to_string(static_cast<int>(size.y)) + " rectangle");
    }
    // Indices equal to the vertex count are refused too: four vertices allow 0 to 3.
    for (std::size_t i = 0; i < mesh.triangles.size(); ++i)
        if (mesh.triangles[i] >= mesh.vertices.size())
            return fail("triangle index " + std::to_string(i) + " is " + std::to_string(mesh.triangles[i]) +
                        ", out of range for " + std::to_string(mesh.vertices.size()) + " vertices");
    return Status::Ok();
}

Status Sprite::SetMesh(Mesh mesh) {
    // Checked before the assignment, so a refused mesh leaves the current one in place.
    if (Status ok = CheckMesh(name(), {m_Rect.width, m_Rect.height}, mesh); !ok) return ok;
    m_Mesh = std::move(mesh);
    return Status::Ok();
}

Vector2 Sprite::size() const {
    return {m_Rect.width / m_PixelsPerUnit, m_Rect.height / m_PixelsPerUnit};
}

Texture2D* Sprite::texture() const {
    return m_Texture.Get();
}

void Sprite::SetTexture(Texture2D* texture) {
    // Changing the texture leaves the rectangle and mesh alone, but the next uv() divides by the
    // new texture's size.
    m_Texture = Ref<Texture2D>(texture);
}

void RegisterSpriteTypes() {
    // Scripts get properties backed by getters alone; texture and mesh changes go through the C++
    // setters.
    Register<Sprite>("Sprite")
        .Base<Object>()
        .Doc("A rectangle of a texture with a pivot (pixels) and a pixel density.")
        .Property("rect", &Sprite::rect)
        .Property("pivot", &Sprite::pivot)
        .Property("pixelsPerUnit", &Sprite::pixelsPerUnit)
        .Property("border", &Sprite::border)
        .Property("size", &Sprite::size)
        .Property("texture", &Sprite::texture)
        .Property("vertices", &Sprite::vertices)
        .Property("uv", &Sprite::uv)
        .Property("triangles", [](const Sprite& s) { return s.triangles(); });
}

}  // namespace platform
