#pragma once
// Named values substituted into location ids: "{AppDataPath}/Content/a.zip" -> "/app/Content/a.zip".
#include <string>
#include <string_view>
#include <unordered_map>

namespace platform {

class Placeholders {
public:
    void Set(std::string name, std::string value);
    void Remove(const std::string& name);
    const std::string* Find(std::string_view name) const;

    // Replaces every "{Name}" whose name is known; unknown ones stay as written so that a typo shows
    // in the failing path instead of silently becoming another path.
    std::string Expand(std::string_view id) const;

private:
    std::unordered_map<std::string, std::string> m_Values;
};

}  // namespace platform
