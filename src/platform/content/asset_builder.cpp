/*
 * Turns the bytes of one content file into a live object, chosen by resource type. BuildAsset
 * passes the bytes to the type's parser or decoder, and types that depend on neighbouring files
 * fetch them through the sibling reader. Shader and font builders come from a registry filled by
 * RegisterAssetBuilder, which has to happen before such an asset is built. Parser and reader
 * errors go back to the caller as a Status, while a bad sprite mesh is only logged because the
 * sprite can still be drawn as a rectangle.
 */
#include "platform/content/asset_builder.h"

#include <map>

#include "platform/anim/animator_controller.h"
#include "platform/audio/audio_clip.h"
#include "platform/content/content_paths.h"
#include "platform/content/skeleton_data_asset.h"
#include "platform/content/sprite_atlas.h"
#include "platform/content/sprite_mesh_import.h"
#include "platform/content/text_asset.h"
#include "platform/content/video_clip.h"
#include "platform/core/log.h"
#include "platform/core/scene_object.h"
#include "platform/graphics/material.h"
#include "platform/graphics/sprite.h"
#include "platform/graphics/texture_2d.h"
#include "platform/skeleton/skeleton_json.h"

namespace platform {

namespace {

using Bytes = std::vector<std::uint8_t>;

// The view borrows the bytes without copying, so it is valid only while the vector lives
// unchanged. TextAsset therefore makes its own string from it.
std::string_view AsText(const Bytes& b) {
    return {reinterpret_cast<const char*>(b.data()), b.size()};
}

}  // namespace

std::string AssetName(std::string_view entry) {
    std::string_view last = LastSegment(entry);
    // Only the last extension is cut: "hero.run.png" gives "hero.run". A name whose only dot comes
    // first, such as ".cfg", stays whole instead of becoming empty.
    std::size_t dot = last.rfind('.');
    return std::string(dot == std::string_view::npos || dot == 0 ? last : last.substr(0, dot));
}

// A sprite atlas from its sheet and the page beside it; `names` receives the entries' names.
static Result<std::unique_ptr<SpriteAtlas>> BuildAtlas(const std::string& name, std::string_view text,
                                                       const std::string& path, const SiblingReader& sibling,
                                                       std::vector<std::string>* names) {
    auto sheet = SpriteAtlas::ParseSheet(text);
    if (!sheet) return sheet.status();
    // The page name is relative to the sheet, not to the content root. Both the name as written
    // and the resolved path have to pass the check before the reader is called.
    std::string pagePath = ResolveBeside(path, sheet->page);
    if (!IsSafeRelativePath(sheet->page) || !IsSafeRelativePath(pagePath))
        return Status::Error("sprite atlas " + name + ": page \"" + sheet->page +
                             "\" is not a relative path");
    auto page = sibling(pagePath);
    if (!page) return page.status();
    auto tex = Texture2D::Decode(*page, AssetName(pagePath));
    if (!tex) return tex.status();
    for (const auto& e : sheet->entries) {
        // A bad mesh does not fail the atlas. The entry's name is still collected below, so a
        // skeleton using that region finds it.
        if (!e.meshError.empty())
            Log::Error("sprite atlas " + name + ": " + e.meshError +
                       "; the sprite is drawn as its rectangle");
        if (names) names->push_back(e.name);
    }
    // The entries are moved out here, so the loop over them has to come first.
    return std::make_unique<SpriteAtlas>(name, std::move(*tex), std::move(sheet->entries),
                                         sheet->pixelsPerUnit);
}

// The mesh the pack tool stored beside a picture, when there is one; a bad one is logged and the quad kept.
static void ApplySpriteMetadata(Sprite& sprite, const std::string& path, const SiblingReader& sibling) {
    auto bytes = sibling(sprite_mesh::MetadataPath(path));
    if (!bytes) return;  // content built before meshes, or a picture read on its own
    auto meta = sprite_mesh::ParseMetadata(AsText(*bytes));
    // Three cases: metadata that does not parse gives an error, metadata with a mesh gives the
    // result of SetMesh, and metadata without a mesh is fine and leaves the quad. The first case
    // and a refused mesh share the log line below.
    Status applied = !meta               ? Status::Error("sprite " + sprite.name() + ": " + meta.message())
                     : meta->has_value() ? sprite.SetMesh(std::move(**meta))
                                         : Status::Ok();
    if (!applied) Log::Error(applied.message() + "; the sprite is drawn as its rectangle");
}

namespace {
// Filled by module registration before any content loads; read-only afterwards.
std::map<ResourceType, AssetTypeBuilder>& TypeBuilders() {
    // Built on the first call, so a registration finds the map ready whatever the order of static
    // initialization.
    static std::map<ResourceType, AssetTypeBuilder> builders;
    return builders;
}
}  // namespace

void RegisterAssetBuilder(ResourceType type, AssetTypeBuilder builder) {
    // Registering a type again replaces its earlier builder.
    TypeBuilders()[type] = std::move(builder);
}

// Builds one asset of `type` from the bytes of its file; `sibling` reads other files beside it.
Status BuildAsset(ResourceType type, const std::string& name, const Bytes& bytes, const std::string& path,
                  const SiblingReader& sibling, const TemplateFileReader& templates,
                  std::unique_ptr<Object>& asset, SceneObject*& templ,
                  std::vector<std::unique_ptr<Object>>& parts) {
    // On success a Template fills templ and the other types fill asset; a plain sprite also adds
    // its texture to parts. Each error return comes before these outputs are written, so after a
    // failure they hold what the caller passed in.
    switch (type) {
        case ResourceType::TextAsset:
            asset = std::make_unique<TextAsset>(name, std::string(AsText(bytes)));
            return Status::Ok();
        case ResourceType::Texture: {
            auto tex = Texture2D::Decode(bytes, name);
            if (!tex) return tex.status();
            asset = std::move(*tex);
            return Status::Ok();
        }
        case ResourceType::Sprite: {
            auto decoded = Texture2D::Decode(bytes, name);
            if (!decoded) return decoded.status();
            std::unique_ptr<Texture2D> tex = std::move(*decoded);
            // The sprite covers the whole picture; the texture stays with it.
            Rect rect(0, 0, static_cast<float>(tex->width()), static_cast<float>(tex->height()));
            // The rectangle is in pixels: a 256 by 128 picture gives (0, 0, 256, 128).
            auto sprite = Sprite::Create(name, rect);
            // The sprite gets a plain pointer, while ownership goes to parts below. The caller has
            // to keep parts alive as long as the sprite is in use.
            sprite->SetTexture(tex.get());
            ApplySpriteMetadata(*sprite, path, sibling);
            asset = std::move(sprite);
            parts.push_back(std::move(tex));
            return Status::Ok();
        }
        case ResourceType::SpriteAtlas: {
            // No list of names is needed here; the skeleton case passes one to check its regions.
            auto atlas = BuildAtlas(name, AsText(bytes), path, sibling, nullptr);
            if (!atlas) return atlas.status();
            asset = std::move(*atlas);
            return Status::Ok();
        }
        case ResourceType::Material: {
            auto mat = Material::Parse(AsText(bytes), name);
            if (!mat) return mat.status();
            asset = std::move(*mat);
            return Status::Ok();
        }
        case ResourceType::AudioClip: {
            auto clip = AudioClip::Decode(bytes, name);
            if (!clip) return clip.status();
            asset = std::move(*clip);
            return Status::Ok();
        }
        case ResourceType::VideoClip: {
            auto clip = VideoClip::Parse(AsText(bytes), name);
            if (!clip) return clip.status();
            asset = std::move(*clip);
            return Status::Ok();
        }
        case ResourceType::SkeletonData: {
            // The atlas the skeleton names is read with it, so a missing region is refused at load.
            std::unique_ptr<SpriteAtlas> atlas;
            std::vector<std::string> regions;
            std::string atlasFile = SkeletonJson::AtlasOf(AsText(bytes));
            // A skeleton that names no atlas is accepted and skips this block, leaving atlas null.
            if (!atlasFile.empty()) {
                std::string atlasPath = ResolveBeside(path, atlasFile);
                // The same double check as for an atlas page, made before the sheet is read.
                if (!IsSafeRelativePath(atlasFile) || !IsSafeRelativePath(atlasPath))
                    return Status::Error(path + ": skeleton: atlas \"" + atlasFile +
                                         "\" is not a relative path");
                auto sheet = sibling(atlasPath);
                if (!sheet) return sheet.status();
                // The atlas path is passed on as the base, so the page is looked up beside the
                // atlas file and not beside the skeleton. The entries' names land in regions.
                auto built = BuildAtlas(AssetName(atlasPath), AsText(*sheet), atlasPath, sibling, &regions);
                if (!built) return built.status();
                atlas = std::move(*built);
            }
            // A null list means that no atlas was named, which differs from an empty list, where
            // an atlas was read but has no entries. Ownership of the atlas moves into the call.
            auto data = SkeletonDataAsset::Parse(AsText(bytes), name, path,
                                                 atlasFile.empty() ? nullptr : &regions, std::move(atlas));
            if (!data) return data.status();
            asset = std::move(*data);
            return Status::Ok();
        }
        case ResourceType::AnimatorController: {
            auto controller = AnimatorController::Parse(AsText(bytes), name, path);
            if (!controller) return controller.status();
            asset = std::move(*controller);
            return Status::Ok();
        }
        case ResourceType::Template: {
            // The reader is supplied by the caller and may be empty, so it is tested before the
            // call.
            if (!templates) return Status::Error("template " + name + ": no scene file reader is installed");
            auto read = templates(AsText(bytes), name);
            if (!read) return read.status();
            // The result is a scene object handed over as a plain pointer, and asset is left
            // untouched.
            templ = *read;
            return Status::Ok();
        }
        case ResourceType::Shader:
        case ResourceType::Font: {
            // Looking the builder up at run time keeps this code free of a dependency on the
            // shader and font modules. A program without them gets an error naming the type and
            // asset.
            auto it = TypeBuilders().find(type);
            if (it == TypeBuilders().end())
                return Status::Error(std::string(ResourceTypeName(type)) + " " + name +
                                     ": this program does not link the module that reads the type");
            // Registered builders receive just the name and the bytes, so they have no sibling
            // reader to fetch other files with.
            auto built = it->second(name, bytes);
            if (!built) return built.status();
            asset = std::move(*built);
            return Status::Ok();
        }
        // Listed explicitly although they cannot be built here; they leave the switch and share
        // the error below with any value outside the enum.
        case ResourceType::Scene:
        case ResourceType::Bundle:
            break;
    }
    return Status::Error(std::string(ResourceTypeName(type)) + " " + name + " cannot be loaded as an asset");
}

}  // namespace platform
