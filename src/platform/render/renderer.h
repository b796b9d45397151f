#pragma once
// Base of the world renderers (sprites, meshes, tilemaps): material, sorting and per-renderer overrides.
// Enabled renderers on active objects are drawn by every camera whose culling mask has their object's layer,
// ordered by sorting layer, then order in layer, then distance to the camera (far first).
#include <memory>
#include <string>
#include <vector>

#include "platform/core/behaviour.h"
#include "platform/core/ref.h"
#include "platform/graphics/material.h"
#include "platform/render/material_property_block.h"

namespace platform {

class DrawList;
class Camera;

class Renderer : public Behaviour {
public:
    Renderer() = default;
    ~Renderer() override;
    Renderer& operator=(const Renderer& o);

    // The asset material, shared by every renderer using it; null draws with the default sprite shader.
    Material* sharedMaterial() const;
    void SetSharedMaterial(Material* material);
    // This renderer's own copy of the shared material, made on first access (named "<name> (Instance)");
    // changes to it affect only this renderer.
    Material* material();
    void SetMaterial(Material* material) { SetSharedMaterial(material); }
    bool hasInstancedMaterial() const { return m_OwnMaterial != nullptr; }

    int sortingLayerID() const { return m_SortingLayerID; }
    void SetSortingLayerID(int id) { m_SortingLayerID = id; }
    std::string sortingLayerName() const;
    void SetSortingLayerName(const std::string& name);
    int sortingOrder() const { return m_SortingOrder; }
    void SetSortingOrder(int order) { m_SortingOrder = order; }

    // Copies of the block, as the engine does.
    void SetPropertyBlock(const MaterialPropertyBlock& block) { m_Block = block; }
    void GetPropertyBlock(MaterialPropertyBlock& block) const { block = m_Block; }
    const MaterialPropertyBlock& propertyBlock() const { return m_Block; }

    // Whether a camera would draw it now: enabled, object active.
    bool isVisible() const { return isActiveAndEnabled(); }

    // Appends this renderer's geometry (in world space) to the list for `camera`.
    virtual void Collect(DrawList& list, const Camera& camera) = 0;

    // Every enabled renderer on an active object, in the order they were enabled.
    static const std::vector<Renderer*>& all();

protected:
    void OnEnable() override;
    void OnDisable() override;
    // The material this renderer draws with (instanced, shared or null).
    const Material* drawMaterial() const;

private:
    Ref<Material> m_SharedMaterial;
    std::unique_ptr<Material> m_OwnMaterial;
    int m_SortingLayerID = 0;
    int m_SortingOrder = 0;
    MaterialPropertyBlock m_Block;
};

}  // namespace platform
