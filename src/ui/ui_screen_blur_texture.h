#pragma once
// A blurred snapshot of the screen, taken after the main camera draws (once per enable unless realUpdate)
// and shown by the raw image on the same object.
#include <cstdint>
#include <memory>

#include "platform/core/behaviour.h"
#include "platform/core/ref.h"

namespace platform {
class Camera;
class Material;
class RenderTexture;
class Shader;
class Texture2D;
}  // namespace platform

class UIScreenBlurTexture : public platform::Behaviour {
public:
    UIScreenBlurTexture();
    ~UIScreenBlurTexture() override;
    UIScreenBlurTexture& operator=(const UIScreenBlurTexture& o);

    platform::Ref<platform::Shader> shader;
    float pixelScale = 1.0f;
    float blurVolume = 1.0f;
    int blurInterator = 2;
    bool realUpdate = false;
    bool isPerformingScreenGrab = false;

    // Made on first use.
    platform::Material* material();
    platform::RenderTexture* texture();
    platform::Texture2D* destinationTexture() const { return m_Grab.get(); }

protected:
    void Start() override;
    void OnEnable() override { isPerformingScreenGrab = true; }
    void OnDestroy() override;

private:
    void OnPostRender(platform::Camera& camera);

    std::unique_ptr<platform::Material> m_Material;
    std::unique_ptr<platform::RenderTexture> m_Texture;
    std::unique_ptr<platform::Texture2D> m_Grab;
    std::uint64_t m_Hook = 0;
};
