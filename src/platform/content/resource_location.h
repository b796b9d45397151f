#pragma once
// One addressable thing of a loaded catalog: an asset inside a bundle, or a bundle itself.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

// The catalog names these as text; the numbers are not stored anywhere.
enum class ResourceType : int {
    Bundle,
    TextAsset,
    Template,
    Scene,
    Texture,
    Sprite,
    SpriteAtlas,
    Material,
    AudioClip,
    VideoClip,
    SkeletonData,
    AnimatorController,
    // Built by the modules that own the classes (render, text) through RegisterAssetBuilder.
    Shader,
    Font,
};

const char* ResourceTypeName(ResourceType type);
std::optional<ResourceType> ParseResourceType(std::string_view name);

struct ResourceLocation;
using LocationPtr = std::shared_ptr<const ResourceLocation>;

struct ResourceLocation {
    std::string PrimaryKey;  // assets: their key; bundles: the bundle name
    // Bundles: where the bundle is read or downloaded from, placeholders expanded and resolved beside
    // the catalog. Assets: the entry inside their bundle.
    std::string InternalId;
    ResourceType Type = ResourceType::TextAsset;
    std::vector<LocationPtr> Dependencies;  // assets: their bundle first, then extra bundles
    std::vector<std::string> Labels;
    // Bundles only.
    std::uint64_t Size = 0;
    std::string Hash;  // lowercase hexadecimal SHA-256 of the whole zip

    bool IsBundle() const { return Type == ResourceType::Bundle; }
    // The bundle holding an asset (its first dependency), or null for bundles.
    const ResourceLocation* Bundle() const {
        return IsBundle() || Dependencies.empty() ? nullptr : Dependencies.front().get();
    }
};

}  // namespace platform
