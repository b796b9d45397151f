/*
 * Keeps the list of enabled world renderers and decides which material each one draws with.
 * OnEnable and OnDisable maintain the list that all() exposes. A renderer starts on the shared
 * material; the first call to material() makes a private copy, which drawMaterial then prefers
 * until SetSharedMaterial drops it.
 */
#include "platform/render/renderer.h"

#include <algorithm>

#include "platform/graphics/material.h"
#include "platform/reflect/type_builder.h"
#include "platform/render/sorting_layer.h"

namespace platform {
namespace {
std::vector<Renderer*>& Enabled() {
    static std::vector<Renderer*> renderers;
    return renderers;
}
}  // namespace

// Covers a renderer destroyed while still in the list, which would otherwise keep a dangling
// pointer.
Renderer::~Renderer() {
    auto& e = Enabled();
    e.erase(std::remove(e.begin(), e.end(), this), e.end());
}

// The private material is not copied, since it belongs to a single renderer.
Renderer& Renderer::operator=(const Renderer& o) {
    Behaviour::operator=(o);
    m_SharedMaterial = o.m_SharedMaterial;
    m_SortingLayerID = o.m_SortingLayerID;
    m_SortingOrder = o.m_SortingOrder;
    m_Block = o.m_Block;
    return *this;
}

Material* Renderer::sharedMaterial() const {
    return m_SharedMaterial.Get();
}

// Dropping the private copy lets the new material take effect, and it invalidates pointers that
// material() returned earlier.
void Renderer::SetSharedMaterial(Material* material) {
    m_SharedMaterial = Ref<Material>(material);
    m_OwnMaterial.reset();
}

// With a shared material named "Wood" the copy is called "Wood (Instance)"; with none it is built
// from the default sprite shader and called "Default (Instance)".
Material* Renderer::material() {
    if (!m_OwnMaterial) {
        Material* shared = sharedMaterial();
        m_OwnMaterial =
            shared ? std::make_unique<Material>(*shared) : std::make_unique<Material>("Sprites/Default");
        m_OwnMaterial->SetName((shared ? shared->name() : std::string("Default")) + " (Instance)");
    }
    return m_OwnMaterial.get();
}

// Unlike material(), this never makes a copy, so drawing leaves sharing intact.
const Material* Renderer::drawMaterial() const {
    if (m_OwnMaterial) return m_OwnMaterial.get();
    return sharedMaterial();
}

std::string Renderer::sortingLayerName() const {
    return SortingLayer::IDToName(m_SortingLayerID);
}

void Renderer::SetSortingLayerName(const std::string& name) {
    m_SortingLayerID = SortingLayer::NameToID(name);
}

// This is the live list, so enabling or disabling a renderer while looping over it invalidates the
// iterators.
const std::vector<Renderer*>& Renderer::all() {
    return Enabled();
}

void Renderer::OnEnable() {
    auto& e = Enabled();
    // The search keeps a renderer from being listed twice. One that is enabled again goes to the
    // end.
    if (std::find(e.begin(), e.end(), this) == e.end()) e.push_back(this);
}

void Renderer::OnDisable() {
    auto& e = Enabled();
    e.erase(std::remove(e.begin(), e.end(), this), e.end());
}

void RegisterRendererTypes() {
    Register<Renderer>("Renderer")
        .Base<Behaviour>()
        .Doc("Base of the world renderers: material, sorting layer and order, property block.")
        .Property("sharedMaterial", &Renderer::sharedMaterial, &Renderer::SetSharedMaterial)
        .Property("material", &Renderer::material, &Renderer::SetMaterial)
        .Property("sortingLayerID", &Renderer::sortingLayerID, &Renderer::SetSortingLayerID)
        .Serialized()
        .Property("sortingLayerName", &Renderer::sortingLayerName, &Renderer::SetSortingLayerName)
        .Property("sortingOrder", &Renderer::sortingOrder, &Renderer::SetSortingOrder)
        .Serialized()
        .Property("isVisible", &Renderer::isVisible);
}

}  // namespace platform
