#pragma once
// Shaders by name: the built-in ones ("Sprites/Default", "UI/Default", "Hidden/Error", "Hidden/Blit"), those
// registered in code, and those of the content. A name registered again replaces the older shader.
//
// A name is looked up in the content first (by a shader's declared name or its address, through the
// current content system, from bundles already here); a loaded content shader goes in front of a built-in
// of the same name while it lives. A name the content lacks is asked again at most once a second, so a
// catalog or download that brings it later is seen without a lookup on every draw; one the content lists but
// cannot give (it does not parse) is asked ever more rarely, so its error is not logged every second.
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/status.h"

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
    // Parses and registers; an error (logged by the caller) when the text does not parse.
    static Status Register(std::string_view source, const std::string& name);
    static void Register(std::unique_ptr<Shader> shader);
    static std::vector<std::string> names();

    // Content shaders (called by the asset builder and the shader's destructor).
    static void AddContent(Shader& shader);
    static void Forget(const Shader* shader);
};

}  // namespace platform
