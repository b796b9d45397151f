#pragma once
// Shaders by name: the built-in ones ("Sprites/Default", "UI/Default", "Hidden/Error", "Hidden/Blit") and
// those registered from content. A name registered again replaces the older shader.
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

class Shader;

class ShaderLibrary {
public:
    static Shader* Find(const std::string& name);
    // The shader drawn in place of one that does not compile or is missing: plain magenta.
    static Shader& Error();
    static Shader& SpriteDefault();
    static Shader& UIDefault();
    static Shader& Blit();
    // Parses and registers; false and *error (logged by the caller) when the text does not parse.
    static bool Register(std::string_view source, const std::string& name, std::string* error);
    static void Register(std::unique_ptr<Shader> shader);
    static std::vector<std::string> names();
};

}  // namespace platform
