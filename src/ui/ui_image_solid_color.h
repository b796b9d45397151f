#pragma once
// Switches an image between its picture and a solid colour through its own material's "_SolidColorMode".
#include <memory>

#include "platform/core/behaviour.h"
#include "platform/core/ref.h"

namespace platform {
class Image;
class Material;
class Shader;
}  // namespace platform

class UIImageSolidColor : public platform::Behaviour {
public:
    UIImageSolidColor();
    ~UIImageSolidColor() override;
    UIImageSolidColor& operator=(const UIImageSolidColor& o);

    platform::Ref<platform::Shader> UISolidColorShader;

    bool IsSolidColor() const { return m_IsSolidColorMode; }
    void SetIsSolidColor(bool value);
    platform::Image* target();

protected:
    void Awake() override;

private:
    platform::Ref<platform::Image> m_Target;
    bool m_IsSolidColorMode = false;
    std::unique_ptr<platform::Material> m_Material;
};
