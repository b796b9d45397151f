#pragma once
// Shows a generated sector: a 200 x 200 picture, opaque white inside the opening angle about +x and
// transparent elsewhere, as a 2-unit sprite centred on the object, scaled to the radius.
#include <memory>

#include "platform/core/behaviour.h"
#include "platform/core/ref.h"

namespace platform {
class SpriteRenderer;
class Sprite;
class Texture2D;
}  // namespace platform

class SectorAreaView : public platform::Behaviour {
public:
    SectorAreaView();
    ~SectorAreaView() override;
    SectorAreaView& operator=(const SectorAreaView& o);

    platform::Ref<platform::SpriteRenderer> _renderer;

    void CreateSprite(float radius, float angle);
    platform::Texture2D* texture() const { return m_Texture.get(); }

private:
    std::unique_ptr<platform::Texture2D> m_Texture;
    std::unique_ptr<platform::Sprite> m_Sprite;
};
