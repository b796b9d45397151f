#pragma once
// JSON scene and template files (format in docs/scene-format.md) turned into scene objects through the type
// registry: a tree of objects with name, transform or rect transform, active flag, layer, tag and components
// with field values; references to objects of the same file by path or id, to assets by content address.
//
// Building happens in two passes: every object and component first, then every field, so references may
// point forwards. Any error throws SceneFileError naming the file and the place in it, and destroys what was
// built so far.
#include <filesystem>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/status.h"
#include "platform/reflect/value.h"

namespace platform {

class Scene;
class SceneObject;
class Transform;
class TypeRef;

class SceneFileError : public std::runtime_error {
public:
    explicit SceneFileError(const std::string& message) : std::runtime_error(message) {}
};

// Resolves {"$asset": address}: the asset as a Value (an object, or nil when there is none), given the
// type the field expects. Installed by the content system.
using AssetResolver = std::function<Value(const std::string& address, const TypeRef& expected)>;

class SceneFile {
public:
    enum class Kind { Scene, Template };

    // Parses and checks the structure (not the types, which are checked while building).
    static SceneFile Parse(std::string_view json, std::string sourceName = "scene file");
    static SceneFile Load(const std::filesystem::path& path);

    Kind kind() const;
    const std::string& sourceName() const;
    // Root names in file order.
    std::vector<std::string> RootNames() const;

    // Roots made with SceneObject::CreateTemplate: outside every scene, no callbacks. A template file
    // has one root; a scene file gives one template per root.
    SceneObject* BuildTemplate() const;
    std::vector<SceneObject*> BuildTemplates() const;
    // Roots made with SceneObject::CreateObject, for a scene source builder (core holds the callbacks back
    // while a scene is built).
    std::vector<SceneObject*> BuildRoots() const;
    // Live copies under `parent` (or in the active scene): built as templates, then instantiated, so
    // Awake sees the field values of the file.
    std::vector<SceneObject*> Instantiate(Transform* parent = nullptr) const;

    static void SetAssetResolver(AssetResolver resolver);
    static const AssetResolver& assetResolver();

    // Registers a scene source with the SceneManager that builds the named scene from the file at each load
    // (read then, so a changed file is picked up).
    static void RegisterSceneSource(const std::string& sceneName, const std::filesystem::path& file);
    static void RegisterSceneSource(const std::string& sceneName, std::function<std::string()> readJson,
                                    std::string sourceName);

    // Readers in the shape the content system takes (errors come back in the result, nothing throws).
    static Result<SceneObject*> ReadTemplate(std::string_view json, const std::string& name);
    static Status ReadScene(std::string_view json, Scene& scene);

    SceneFile(SceneFile&&) noexcept;
    SceneFile& operator=(SceneFile&&) noexcept;
    ~SceneFile();

    struct Data;  // parsed file, private to the implementation

private:
    explicit SceneFile(std::shared_ptr<const Data> data);
    std::vector<SceneObject*> Build(bool asTemplates) const;
    std::shared_ptr<const Data> m_Data;
};

}  // namespace platform
