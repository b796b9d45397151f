#pragma once
// A loaded scene: a name and its ordered root objects. Scenes are owned by the world.
#include <string>
#include <vector>

namespace platform {

class SceneObject;

class Scene {
public:
    enum class Kind { Regular, Survivors, Templates };

    const std::string& name() const { return m_Name; }
    int handle() const { return m_Handle; }
    Kind kind() const { return m_Kind; }
    // Loaded and active: its objects receive callbacks (false while it is being built, and for templates).
    bool isLoaded() const { return m_Live; }
    int rootCount() const { return static_cast<int>(m_Roots.size()); }
    const std::vector<SceneObject*>& GetRootObjects() const { return m_Roots; }

private:
    friend class World;
    friend struct WorldState;
    friend class Transform;
    friend class SceneObject;
    friend class Object;
    Scene(std::string name, int handle, Kind kind)
        : m_Name(std::move(name)), m_Handle(handle), m_Kind(kind) {}

    std::string m_Name;
    int m_Handle = 0;
    Kind m_Kind = Kind::Regular;
    bool m_Live = false;
    std::vector<SceneObject*> m_Roots;
};

}  // namespace platform
