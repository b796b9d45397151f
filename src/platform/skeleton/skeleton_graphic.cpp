#include "platform/skeleton/skeleton_graphic.h"

#include "platform/content/skeleton_data_asset.h"
#include "platform/core/time.h"
#include "platform/reflect/type_builder.h"

namespace platform {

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

void SkeletonGraphic::Initialize(bool overwrite) {
    if (valid() && !overwrite) return;
    SkeletonDataAsset* asset = skeletonDataAsset.Get();
    std::shared_ptr<const SkeletonData> data = m_DirectData ? m_DirectData
                                               : asset      ? asset->skeletonData()
                                                            : nullptr;
    m_Instance.Reset(data, m_DirectData ? nullptr : asset, initialSkinName);
    if (!valid()) return;
    if (!startingAnimation.empty()) m_Instance.state()->SetAnimation(0, startingAnimation, startingLoop);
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

void RegisterSkeletonGraphicTypes() {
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
