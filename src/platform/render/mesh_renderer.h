#pragma once
// Draws a mesh at its transform with the renderer's material, sorted like sprites. The mesh is either one the
// caller owns (SetMesh) or the renderer's own dynamic mesh (editableMesh), rewritten as often as needed.
#include <memory>

#include "platform/core/ref.h"
#include "platform/math/color.h"
#include "platform/render/mesh.h"
#include "platform/render/renderer.h"

namespace platform {

class MeshRenderer : public Renderer {
public:
    MeshRenderer() = default;
    MeshRenderer& operator=(const MeshRenderer& o);

    // The mesh drawn: the one set, else the own dynamic mesh when it was touched, else null.
    Mesh* mesh() const;
    void SetMesh(Mesh* mesh) { m_Mesh = Ref<Mesh>(mesh); }
    // The renderer's own mesh (made on first use); drawn when no other mesh is set.
    Mesh& editableMesh();
    // The texture bound as _MainTex (a Texture2D or RenderTexture); the material's _MainTex when null.
    Object* texture() const { return m_Texture.Get(); }
    void SetTexture(Object* texture) { m_Texture = Ref<Object>(texture); }
    // Multiplies the mesh's vertex colours.
    Color color() const { return m_Color; }
    void SetColor(const Color& c) { m_Color = c; }

    void Collect(DrawList& list, const Camera& camera) override;

private:
    Ref<Mesh> m_Mesh;
    std::unique_ptr<Mesh> m_Own;
    Ref<Object> m_Texture;
    Color m_Color{1, 1, 1, 1};
    bool m_ReportedInvalid = false;
};

}  // namespace platform
