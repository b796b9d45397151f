/*
 * Drives a skeleton instance for a canvas element. Initialize picks the data and builds the
 * instance, Update advances and poses it by scaled time, and BuildUiMesh copies its triangles into
 * the canvas mesh. Data set directly takes precedence over the asset reference, both for the pose
 * and for the texture. While there is no data the instance stays invalid, and the update and mesh
 * calls return early.
 */
#include "platform/skeleton/skeleton_graphic.h"

#include <typeindex>
#include "platform/content/skeleton_data_asset.h"
#include "platform/core/time.h"

#include "platform/content/sprite_atlas.h"
#include "platform/reflect/type_builder.h"
#include "platform/render/canvas_renderer.h"
#include "platform/render/ui_mesh.h"

namespace platform {

// Only settings and direct data are copied. The target keeps whatever instance it already has
// until Initialize builds one from the new settings.
SkeletonGraphic& SkeletonGraphic::operator=(const SkeletonGraphic& o) {
    Graphic::operator=(o);
    skeletonDataAsset = o.skeletonDataAsset;
    initialSkinName = o.initialSkinName;
    startingAnimation = o.startingAnimation;
    startingLoop = o.startingLoop;
    timeScale = o.timeScale;
    m_DirectData = o.m_DirectData;
    return *this;
}

void SkeletonGraphic::Awake() {
    Initialize(false);
}

void SkeletonGraphic::SetSkeletonData(std::shared_ptr<const SkeletonData> data) {
    m_DirectData = std::move(data);
    Initialize(true);
}

// With overwrite false a valid instance keeps its pose and playback, so the accessors can call
// this on each access and build only when nothing exists yet.
void SkeletonGraphic::Initialize(bool overwrite) {
    if (valid() && !overwrite) return;
    SkeletonDataAsset* asset = skeletonDataAsset.Get();
    std::shared_ptr<const SkeletonData> data = m_DirectData ? m_DirectData
                                               : asset      ? asset->skeletonData()
                                                            : nullptr;
    // Direct data is paired with a null asset, which leaves its attachments on the whole 0..1 UV
    // range.
    m_Instance.Reset(data, m_DirectData ? nullptr : asset, initialSkinName);
    if (!valid()) return;
    if (!startingAnimation.empty()) m_Instance.state()->SetAnimation(0, startingAnimation, startingLoop);
    // A zero step applies the starting animation now, so the pose already shows it before the
    // first frame update.
    Update(0.0f);
}

AnimationState* SkeletonGraphic::animationState() {
    Initialize(false);
    return m_Instance.state();
}

Skeleton* SkeletonGraphic::skeleton() {
    Initialize(false);
    return m_Instance.skeleton();
}

void SkeletonGraphic::Update(float delta) {
    if (valid()) m_Instance.Update(delta * timeScale);
}

void SkeletonGraphic::Update() {
    Update(Time::deltaTime());
}

void SkeletonGraphic::LateUpdate() {
    if (!valid()) return;
    // The graphic's colour tints the whole skeleton.
    m_Instance.skeleton()->color = color();
    m_Instance.BuildMesh();
}

void SkeletonGraphic::BuildUiMesh(const Color& tint, UiMesh& mesh) {
    if (!valid()) return;
    // Replaces the colour LateUpdate stored. It has to be set before BuildMesh because the parts
    // carry their colours per vertex.
    m_Instance.skeleton()->color = tint;
    m_Instance.BuildMesh();
    SkeletonDataAsset* asset = m_DirectData ? nullptr : skeletonDataAsset.Get();
    if (SpriteAtlas* atlas = asset ? asset->atlas() : nullptr) mesh.state().texture = atlas->page();
    for (int p = 0; p < m_Instance.partCount(); ++p) {
        const SkeletonMeshPart& part = m_Instance.parts()[p];
        std::vector<Vertex> vertices(part.vertices.size());
        for (std::size_t i = 0; i < vertices.size(); ++i)
            vertices[i] = {part.vertices[i], part.uvs[i], part.colors[i]};
        mesh.Mesh(std::move(vertices), part.triangles);
    }
}

void RegisterSkeletonGraphicTypes() {
    CanvasRenderer::RegisterBuilder(std::type_index(typeid(SkeletonGraphic)), [](Graphic& g, UiMesh& mesh) {
        // The cast relies on the builder being registered under this class's type id.
        auto& sg = static_cast<SkeletonGraphic&>(g);
        sg.BuildUiMesh(sg.color(), mesh);
    });
    Register<SkeletonGraphic>("SkeletonGraphic")
        .Base<Graphic>()
        .Doc("A skeleton drawn in a canvas, playing its starting animation.")
        .Field("skeletonDataAsset", &SkeletonGraphic::skeletonDataAsset)
        .Field("initialSkinName", &SkeletonGraphic::initialSkinName)
        .Field("startingAnimation", &SkeletonGraphic::startingAnimation)
        .Field("startingLoop", &SkeletonGraphic::startingLoop)
        .Field("timeScale", &SkeletonGraphic::timeScale)
        .Property("valid", &SkeletonGraphic::valid)
        .Method("Initialize", &SkeletonGraphic::Initialize, {"overwrite"});
}

}  // namespace platform
