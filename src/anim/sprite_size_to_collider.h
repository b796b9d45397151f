#pragma once
// Scene-authoring aid: at run time it hides its sprite and removes itself.
#include "platform/core/behaviour.h"
#include "platform/core/ref.h"
#include "platform/math/vector2.h"

namespace platform {
class BoxCollider2D;
class SpriteRenderer;
}  // namespace platform

class SpriteSizeToCollider : public platform::Behaviour {
public:
    SpriteSizeToCollider() = default;
    SpriteSizeToCollider& operator=(const SpriteSizeToCollider& o);
    platform::Ref<platform::BoxCollider2D> boxCollider;
    platform::Ref<platform::SpriteRenderer> sp;
    platform::Vector2 temp;
    void Start() override;
    void Update() override {}
};
