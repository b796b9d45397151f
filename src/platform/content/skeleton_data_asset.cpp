/*
 * Wraps parsed skeleton data as a named object and keeps plain lists of its names for lookup.
 * Parse hands the text to SkeletonJson and, on success, passes the data and the atlas to the
 * constructor, which copies the names and durations out. FindAnimation then searches that copy,
 * and the registered methods answer through it.
 */
#include "platform/content/skeleton_data_asset.h"

#include "platform/reflect/type_builder.h"
#include "platform/skeleton/skeleton_json.h"

namespace platform {

SkeletonDataAsset::SkeletonDataAsset(std::string name, std::shared_ptr<const SkeletonData> data,
                                     std::unique_ptr<SpriteAtlas> atlas)
    : m_Data(std::move(data)), m_Atlas(std::move(atlas)) {
    SetName(std::move(name));
    // Reads m_Data, not the parameter, which was moved from in the initializer list. The data must
    // not be null. The lists keep the order of the data, so an index here matches the index there.
    for (const auto& b : m_Data->bones) m_Bones.push_back(b.name);
    for (const auto& s : m_Data->slots) m_Slots.push_back(s.name);
    for (const auto& s : m_Data->skins) m_Skins.push_back(s.name);
    for (const auto& a : m_Data->animations) m_Animations.push_back({a.name, a.duration});
}

SkeletonDataAsset::~SkeletonDataAsset() = default;

Result<std::unique_ptr<SkeletonDataAsset>> SkeletonDataAsset::Parse(std::string_view text, std::string name,
                                                                    const std::string& file,
                                                                    const std::vector<std::string>* regions,
                                                                    std::unique_ptr<SpriteAtlas> atlas) {
    auto data = SkeletonJson::Parse(text, file, regions);
    // On failure the status is passed on and the atlas, taken by value, is destroyed with the
    // call.
    if (!data) return data.status();
    return std::make_unique<SkeletonDataAsset>(std::move(name), std::move(*data), std::move(atlas));
}

// A linear search in which the first of several equal names wins. The pointer refers into
// m_Animations, which does not change after construction, so it is valid as long as the asset.
const SkeletonDataAsset::Animation* SkeletonDataAsset::FindAnimation(std::string_view name) const {
    for (const auto& a : m_Animations)
        if (a.name == name) return &a;
    return nullptr;
}

void RegisterSkeletonDataAssetTypes() {
    Register<SkeletonDataAsset>("SkeletonDataAsset")
        .Base<Object>()
        .Doc("Skeletal-animation data: bones, slots, skins and animations by name.")
        .Property("bones", &SkeletonDataAsset::bones)
        .Property("slots", &SkeletonDataAsset::slots)
        .Property("skins", &SkeletonDataAsset::skins)
        .Method(
            "HasAnimation",
            [](const SkeletonDataAsset& s, const std::string& n) { return s.FindAnimation(n) != nullptr; },
            {"name"})
        .Method("GetAnimationDuration",
                [](const SkeletonDataAsset& s, const std::string& n) {
                    auto* a = s.FindAnimation(n);
                    // An unknown name gives 0, the same as an animation of zero length;
                    // HasAnimation tells the two apart.
                    return a ? a->duration : 0.0f;
                },
                {"name"});
}

}  // namespace platform
