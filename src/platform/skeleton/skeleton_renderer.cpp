/*
 * Animates a skeleton and draws it in the world. Initialize binds the data, skin, separators and
 * starting animation to one instance; Update advances that instance, and LateUpdate builds its
 * mesh parts. The parts go to the object's own MeshRenderer unless the drawing is separated, and
 * the listeners are called either way. Animation therefore has to advance before LateUpdate for
 * the frame to show it.
 */
#include "platform/skeleton/skeleton_renderer.h"

#include "platform/content/skeleton_data_asset.h"
#include "platform/content/sprite_atlas.h"
#include "platform/core/time.h"
#include "platform/reflect/type_builder.h"
#include "platform/render/mesh_renderer.h"
#include "platform/skeleton/skeleton_mesh_writer.h"

namespace platform {

// Copies settings and the shared data, not the running instance, listeners or MeshRenderer.
// Initialize has to run for copied settings to take effect.
SkeletonRenderer& SkeletonRenderer::operator=(const SkeletonRenderer& o) {
    Behaviour::operator=(o);
    skeletonDataAsset = o.skeletonDataAsset;
    initialSkinName = o.initialSkinName;
    AnimationName = o.AnimationName;
    loop = o.loop;
    timeScale = o.timeScale;
    zSpacing = o.zSpacing;
    separatorSlotNames = o.separatorSlotNames;
    m_DirectData = o.m_DirectData;
    return *this;
}

void SkeletonRenderer::Awake() {
    MeshRenderer* r = sceneObject().GetComponent<MeshRenderer>();
    m_MeshRenderer = r ? r : sceneObject().AddComponent<MeshRenderer>();
    Initialize(false);
}

// Data set directly has no asset and so no atlas page; the result is then null and LateUpdate
// keeps the renderer's texture.
Object* SkeletonRenderer::texture() const {
    SkeletonDataAsset* asset = m_DirectData ? nullptr : skeletonDataAsset.Get();
    SpriteAtlas* atlas = asset ? asset->atlas() : nullptr;
    return atlas ? atlas->page() : nullptr;
}

// Clears the mesh at once when separation starts, since LateUpdate stops writing it and the last
// drawing would stay on screen.
void SkeletonRenderer::SetSeparated(bool separated) {
    m_Separated = separated;
    if (MeshRenderer* r = m_MeshRenderer.Get(); r && separated) r->editableMesh().Clear();
}

void SkeletonRenderer::SetSkeletonData(std::shared_ptr<const SkeletonData> data) {
    m_DirectData = std::move(data);
    Initialize(true);
}

void SkeletonRenderer::Initialize(bool overwrite) {
    // Makes the call cheap to repeat, which the accessors below rely on; passing true restarts
    // from the data.
    if (valid() && !overwrite) return;
    SkeletonDataAsset* asset = skeletonDataAsset.Get();
    // Directly set data wins over the asset.
    std::shared_ptr<const SkeletonData> data = m_DirectData ? m_DirectData
                                               : asset      ? asset->skeletonData()
                                                            : nullptr;
    m_Instance.Reset(data, m_DirectData ? nullptr : asset, initialSkinName);
    m_MaterialsChanged = true;
    if (!valid()) return;
    // Speed is applied in Update through the component's own timeScale; the state stays at 1 so it
    // is not scaled twice.
    m_Instance.state()->timeScale = 1.0f;
    // Slots named in the scene are separators from the start.
    std::vector<std::string> names = separatorSlotNames;
    SetSeparatorSlots(
        [&](const std::string& n) { return std::find(names.begin(), names.end(), n) != names.end(); });
    if (!AnimationName.empty()) m_Instance.state()->SetAnimation(0, AnimationName, loop);
    // A zero step applies the starting pose without advancing time, so the skeleton is posed
    // before the first frame.
    Update(0.0f);
}

// Initialises on demand, so callers may use it before Awake; still null-check the result when
// there may be no data.
AnimationState* SkeletonRenderer::animationState() {
    Initialize(false);
    return m_Instance.state();
}

Skeleton* SkeletonRenderer::skeleton() {
    Initialize(false);
    return m_Instance.skeleton();
}

void SkeletonRenderer::Update(float delta) {
    if (!valid()) return;
    // With timeScale 2, a delta of 0.016 advances the animation by 0.032.
    m_Instance.Update(delta * timeScale);
}

void SkeletonRenderer::Update() {
    Update(Time::deltaTime());
}

void SkeletonRenderer::LateUpdate() {
    if (!valid()) return;
    m_Instance.BuildMesh();
    if (MeshRenderer* r = m_MeshRenderer.Get(); r && !m_Separated) {
        WriteMesh(m_Instance.parts(), m_Instance.partCount(), r->editableMesh());
        if (Object* page = texture()) r->SetTexture(page);  // else keep a texture set on the renderer
    }
    // Read and reset before the calls, so a change made by a listener is reported on the next
    // frame instead of being lost.
    bool materials = m_MaterialsChanged;
    m_MaterialsChanged = false;
    // Iterates over a copy, because a listener may add or remove listeners while it runs. One
    // removed during this pass can still be called once.
    for (auto listeners = m_Listeners; auto& [id, l] : listeners) l(*this, materials);
}

// Replaces the earlier choice. Without a skeleton the list just ends up empty, and Initialize
// selects again by separatorSlotNames once there is data.
void SkeletonRenderer::SetSeparatorSlots(const std::function<bool(const std::string&)>& isSeparator) {
    m_SeparatorSlots.clear();
    Skeleton* sk = m_Instance.skeleton();
    if (!sk) return;
    // One flag per slot, indexed by slot index rather than draw position, so the choice holds when
    // the draw order changes.
    std::vector<bool> flags(sk->slots().size(), false);
    for (const Slot& s : sk->slots())
        if (isSeparator(s.data->name)) {
            m_SeparatorSlots.push_back(s.data->index);
            flags[s.data->index] = true;
        }
    m_Instance.mesh().separators = std::move(flags);
    m_MaterialsChanged = true;
}

// The returned id is the handle for RemoveMeshListener; ids count up and are not reused after a
// removal.
std::uint64_t SkeletonRenderer::AddMeshListener(MeshListener l) {
    m_Listeners.emplace_back(m_NextListener, std::move(l));
    return m_NextListener++;
}

void SkeletonRenderer::RemoveMeshListener(std::uint64_t id) {
    std::erase_if(m_Listeners, [id](const auto& p) { return p.first == id; });
}

void RegisterSkeletonRendererTypes() {
    Register<SkeletonRenderer>("SkeletonRenderer")
        .Base<Behaviour>()
        .Doc("A skeleton drawn in the world: plays its data's animations and builds its mesh each frame.")
        .Field("skeletonDataAsset", &SkeletonRenderer::skeletonDataAsset)
        .Field("initialSkinName", &SkeletonRenderer::initialSkinName)
        .Field("AnimationName", &SkeletonRenderer::AnimationName)
        .Field("loop", &SkeletonRenderer::loop)
        .Field("timeScale", &SkeletonRenderer::timeScale)
        .Field("zSpacing", &SkeletonRenderer::zSpacing)
        .Field("separatorSlotNames", &SkeletonRenderer::separatorSlotNames)
        .Property("valid", &SkeletonRenderer::valid)
        .Method("Initialize", &SkeletonRenderer::Initialize, {"overwrite"})
        .Method("UpdateBy", Overload<void(float)>(&SkeletonRenderer::Update), {"deltaTime"})
        .Method("LateUpdate", &SkeletonRenderer::LateUpdate);
}

}  // namespace platform
