/*
 * Turns a template name into a scene object by one of two routes: the current content system, or a
 * JSON file read and built here. The direct route remembers its results by name, so repeated
 * requests share one object while it lives.
 */
#include "client/builtin_resources.h"

#include <filesystem>
#include <map>
#include <string>

#include "platform/content/content_system.h"
#include "platform/core/log.h"
#include "platform/core/scene_object.h"
#include "platform/scene_io/scene_file.h"
#include "platform/settings/settings.h"

namespace fs = std::filesystem;

namespace {

// A plain name: no folders, no way out of the resources folder.
bool IsPlainName(std::string_view name) {
    // "UIRoot" passes; "", "..", "a/b" and "a\b" do not.
    return !name.empty() && name.find_first_of("/\\") == std::string_view::npos && name != "." &&
           name != ".." && name.find('\0') == std::string_view::npos;
}

}  // namespace

platform::SceneObject* BuiltinResources::LoadTemplate(std::string_view name) {
    if (!IsPlainName(name)) return nullptr;
    // The content system's answer is final: a null from it does not fall through to the folder.
    if (platform::ContentSystem* content = platform::ContentSystem::Current())
        return content->LoadBuiltin<platform::SceneObject>(name);

    static std::map<std::string, platform::Ref<platform::SceneObject>, std::less<>> loaded;
    // An entry can outlast its object; Get then yields null and the template is built again,
    // replacing the entry.
    if (auto it = loaded.find(name); it != loaded.end())
        if (platform::SceneObject* kept = it->second.Get()) return kept;
    const auto settings = platform::Settings::Current();
    if (!settings->HasAppDataDir()) return nullptr;
    const fs::path file = settings->AppDataDir() / "Resources" / (std::string(name) + ".json");
    std::error_code ec;
    // With the error code overload, a failed file query does not throw and simply counts as no
    // template.
    if (!fs::is_regular_file(file, ec)) return nullptr;
    try {
        platform::SceneObject* templ = platform::SceneFile::Load(file).BuildTemplate();
        loaded[std::string(name)] = platform::Ref<platform::SceneObject>(templ);
        return templ;
    } catch (const std::exception& e) {
        platform::Log::Error(std::string("built-in resource ") + std::string(name) + ": " + e.what());
        return nullptr;
    }
}
