/*
 * Pushes a skeleton's tint and grading values to whatever draws it. The tint is written to the
 * skeleton itself, while fill colour, hue, saturation and brightness travel through the mesh
 * renderer's property block. OnEnable applies the values once and hooks a mesh listener, so
 * OnUpdate runs again when the renderer reports a change with its materials flag set; OnDisable
 * unhooks it. A field changed at another moment takes effect at the next OnUpdate.
 */
#include "anim/spine_skeleton_color_grading.h"

#include "platform/core/scene_object.h"
#include "platform/graphics/material.h"
#include "platform/reflect/type_builder.h"
#include "platform/render/mesh_renderer.h"
#include "platform/skeleton/skeleton.h"
#include "platform/skeleton/skeleton_renderer.h"

using namespace platform;

// Copies the settings only. The cached renderer and the listener handle stay behind, because the
// registered callback captures this object.
SpineSkeletonColorGrading& SpineSkeletonColorGrading::operator=(const SpineSkeletonColorGrading& o) {
    Behaviour::operator=(o);
    color = o.color;
    Hue = o.Hue;
    Saturation = o.Saturation;
    Brightness = o.Brightness;
    FillColor = o.FillColor;
    return *this;
}

SkeletonRenderer* SpineSkeletonColorGrading::Renderer() {
    if (!m_Renderer) m_Renderer = sceneObject().GetComponent<SkeletonRenderer>();
    return m_Renderer.Get();
}

void SpineSkeletonColorGrading::OnEnable() {
    if (SkeletonRenderer* r = Renderer()) {
        r->Initialize(false);
        // A non-zero handle means the listener is already registered, so a repeated enable does
        // not add a second one.
        if (!m_Listener)
            m_Listener = r->AddMeshListener([this](SkeletonRenderer&, bool materials) {
                if (materials) OnUpdate();
            });
    }
    OnUpdate();
}

void SpineSkeletonColorGrading::OnDisable() {
    if (SkeletonRenderer* r = m_Renderer.Get(); r && m_Listener) r->RemoveMeshListener(m_Listener);
    m_Listener = 0;
}

void SpineSkeletonColorGrading::OnUpdate() {
    SkeletonRenderer* r = Renderer();
    if (Skeleton* sk = r ? r->skeleton() : nullptr) sk->color = color;
    auto* mesh = sceneObject().GetComponent<MeshRenderer>();
    Material* material = mesh ? mesh->sharedMaterial() : nullptr;
    if (!material || !material->HasProperty("_Hue")) return;
    MaterialPropertyBlock block;
    // Starts from the renderer's present block, so values in it under other names are kept when
    // the block is written back.
    mesh->GetPropertyBlock(block);
    block.SetColor("_FillColor", FillColor);
    // Degrees become a fraction of a turn: 90 gives 0.25. Saturation and brightness are stored
    // around 0 and sent around 1, so -1 gives 0 and 0.5 gives 1.5.
    block.SetFloat("_Hue", static_cast<float>(Hue) / 360.0f);
    block.SetFloat("_Saturation", Saturation + 1.0f);
    block.SetFloat("_Value", Brightness + 1.0f);
    mesh->SetPropertyBlock(block);
}

void RegisterSpineSkeletonColorGradingTypes() {
    Register<SpineSkeletonColorGrading>("SpineSkeletonColorGrading")
        .Base<Behaviour>()
        .Doc("Tint, fill colour, hue, saturation and brightness of a skeleton.")
        .Field("color", &SpineSkeletonColorGrading::color)
        .Field("Hue", &SpineSkeletonColorGrading::Hue)
        .Field("Saturation", &SpineSkeletonColorGrading::Saturation)
        .Field("Brightness", &SpineSkeletonColorGrading::Brightness)
        .Field("FillColor", &SpineSkeletonColorGrading::FillColor)
        .Method("OnUpdate", &SpineSkeletonColorGrading::OnUpdate);
}
