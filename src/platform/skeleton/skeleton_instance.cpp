/*
 * Turns shared skeleton data into one posed, drawable instance. Reset creates the skeleton, its
 * animation state and the atlas UVs together. Update moves the pose on, and BuildMesh makes
 * triangles from the current pose, so it must follow Update to show the new one.
 */
#include "platform/skeleton/skeleton_instance.h"

#include "platform/content/skeleton_data_asset.h"
#include "platform/content/sprite_atlas.h"
#include "platform/graphics/sprite.h"

namespace platform {

void SkeletonInstance::Reset(std::shared_ptr<const SkeletonData> data, const SkeletonDataAsset* asset,
                             const std::string& skin) {
    m_Parts.clear();
    m_PartCount = 0;
    if (!data) {
        m_State.reset();
        m_Skeleton.reset();
        return;
    }
    m_Skeleton = std::make_unique<Skeleton>(data);
    if (!skin.empty()) m_Skeleton->SetSkin(skin);
    m_State = std::make_unique<AnimationState>(data);
    // An attachment that finds no sprite below keeps these full-range UVs.
    m_Mesh.regionUVs.assign(data->attachmentCount, Vector4(0, 0, 1, 1));
    SpriteAtlas* atlas = asset ? asset->atlas() : nullptr;
    if (atlas && atlas->page()) {
        float w = static_cast<float>(atlas->page()->width()), h = static_cast<float>(atlas->page()->height());
        for (const Skin& s : data->skins)
            for (const auto& [key, a] : s.attachments) {
                Sprite* sprite = atlas->GetSprite(a.region);
                if (!sprite || w <= 0 || h <= 0) continue;
                Rect r = sprite->rect();
                // Pixels become page fractions, stored by attachment id: x 64 and width 32 on a
                // 256-wide page give u 0.25 to 0.375.
                m_Mesh.regionUVs[a.id] = Vector4(r.x / w, r.y / h, (r.x + r.width) / w, (r.y + r.height) / h);
            }
    }
    m_Skeleton->UpdateWorldTransform();
}

void SkeletonInstance::Update(float delta) {
    if (!m_State) return;
    m_State->Update(delta);
    m_State->Apply(*m_Skeleton);
    // Comes last, since world transforms derive from the local pose.
    m_Skeleton->UpdateWorldTransform();
}

void SkeletonInstance::BuildMesh() {
    if (!m_Skeleton) return;
    m_PartCount = m_Mesh.Build(*m_Skeleton, m_Parts);
}

}  // namespace platform
