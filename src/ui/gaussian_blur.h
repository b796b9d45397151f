#pragma once
// The blur the screen snapshot and the camera blur share: "_BlurSize" from the volume, rounds of a
// horizontal (pass 0) and a vertical (pass 1) pass at 1/pixelScale of the source's size.
#include <memory>
#include <string>

namespace platform {
class Material;
class Object;
class RenderTexture;
class Shader;
}  // namespace platform

namespace gaussian_blur {

// A run-time material of the blur shader, named "MV " + the shader's name.
std::unique_ptr<platform::Material> MakeMaterial(const platform::Shader& shader);
// Blurs `source` (a Texture2D or RenderTexture of sourceWidth x sourceHeight) into `destination`.
void Blur(platform::Object* source, int sourceWidth, int sourceHeight, platform::RenderTexture& destination,
          platform::Material& material, float pixelScale, float blurVolume, int iterations, bool halfFloat);

}  // namespace gaussian_blur
