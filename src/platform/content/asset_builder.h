#pragma once
// Turns the bytes of one content file into the engine object of its type. Shared by the content catalog
// system and the asset-bundle reads, so both build a sprite, a template or a clip the same way.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/content/asset_loader.h"
#include "platform/content/resource_location.h"
#include "platform/core/status.h"

namespace platform {

// Reads another file beside the one being built (an atlas page, a skeleton's atlas).
using SiblingReader = std::function<Result<std::vector<std::uint8_t>>(const std::string& path)>;

// The asset name of a file: "ui/icons/coin.png" -> "coin"; "Lua/main.lua.bytes" -> "main.lua".
std::string AssetName(std::string_view entry);

// Builds the object of a type whose class lives in a module above content (shaders, fonts); an error when
// the bytes are not of the type. Registered once by that module's registration function.
using AssetTypeBuilder = std::function<Result<std::unique_ptr<Object>>(
    const std::string& name, const std::vector<std::uint8_t>& bytes)>;
void RegisterAssetBuilder(ResourceType type, AssetTypeBuilder builder);

// Builds into `asset` (or `templ` for templates, which belong to the world); `parts` receives what the
// asset points at (a sprite's texture). An error when the bytes are not of the type.
Status BuildAsset(ResourceType type, const std::string& name, const std::vector<std::uint8_t>& bytes,
                  const std::string& path, const SiblingReader& sibling, const TemplateFileReader& templates,
                  std::unique_ptr<Object>& asset, SceneObject*& templ,
                  std::vector<std::unique_ptr<Object>>& parts);

}  // namespace platform
