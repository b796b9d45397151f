#pragma once
// A full-screen blur of its camera's image, switched for every camera at once.
#include <cstdint>
#include <memory>

#include "platform/core/behaviour.h"
#include "platform/core/ref.h"

namespace platform {
class Material;
class RenderTexture;
class Shader;
}  // namespace platform

class CameraGaussianBlur : public platform::Behaviour {
public:
    CameraGaussianBlur();
    ~CameraGaussianBlur() override;
    CameraGaussianBlur& operator=(const CameraGaussianBlur& o);

    static bool IsFullScreenBlur();
    static void SetIsFullScreenBlur(bool value);

    platform::Ref<platform::Shader> shader;
    float pixelScale = 1.0f;
    float blurVolume = 1.0f;
    int blurInterator = 2;
    platform::Material* mDynamicMat() const { return m_Material.get(); }

    // What the camera's image goes through.
    void OnRenderImage(platform::RenderTexture& source, platform::RenderTexture& destination);

protected:
    void OnEnable() override;
    void OnDisable() override;

private:
    std::unique_ptr<platform::Material> m_Material;
    std::uint64_t m_Effect = 0;
};
