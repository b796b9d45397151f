#include "platform/content/skeleton_data_asset.h"

#include "platform/reflect/type_builder.h"

#include <nlohmann/json.hpp>

namespace platform {

namespace {

using Json = nlohmann::json;

// Every "time" in a timeline tree; the animation lasts until the latest one.
float LatestTime(const Json& node) {
    float latest = 0.0f;
    if (node.is_object()) {
        for (auto it = node.begin(); it != node.end(); ++it) {
            if (it.key() == "time" && it.value().is_number())
                latest = std::max(latest, it.value().get<float>());
            else
                latest = std::max(latest, LatestTime(it.value()));
        }
    } else if (node.is_array()) {
        for (const auto& v : node) latest = std::max(latest, LatestTime(v));
    }
    return latest;
}

void Names(const Json& root, const char* key, std::vector<std::string>& out) {
    auto it = root.find(key);
    if (it == root.end()) return;
    if (it->is_array()) {
        for (const auto& v : *it)
            if (v.is_object() && v.contains("name") && v["name"].is_string()) out.push_back(v["name"]);
    } else if (it->is_object()) {
        for (auto e = it->begin(); e != it->end(); ++e) out.push_back(e.key());
    }
}

}  // namespace

std::unique_ptr<SkeletonDataAsset> SkeletonDataAsset::Parse(std::string_view text, std::string name,
                                                            std::string* error) {
    Json root = Json::parse(text.begin(), text.end(), nullptr, false);
    if (root.is_discarded() || !root.is_object() || !root.contains("bones")) {
        if (error) *error = "skeleton data " + name + ": not a skeleton JSON document (no \"bones\")";
        return nullptr;
    }
    auto asset = std::make_unique<SkeletonDataAsset>(std::move(name));
    asset->m_Json.assign(text);
    Names(root, "bones", asset->m_Bones);
    Names(root, "slots", asset->m_Slots);
    Names(root, "skins", asset->m_Skins);
    if (auto anims = root.find("animations"); anims != root.end() && anims->is_object()) {
        for (auto it = anims->begin(); it != anims->end(); ++it)
            asset->m_Animations.push_back({it.key(), LatestTime(it.value())});
    }
    return asset;
}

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
                    return a ? a->duration : 0.0f;
                },
                {"name"});
}

}  // namespace platform
