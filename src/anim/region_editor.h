#pragma once
// Scene-authoring aid: keeps four corner markers (the first four children) on the sprite's corners while
// authoring; at run time it removes itself when it starts.
#include "platform/core/behaviour.h"
#include "platform/core/ref.h"
#include "platform/math/vector2.h"

namespace platform {
class SpriteRenderer;
}

class RegionEditor : public platform::Behaviour {
public:
    RegionEditor() = default;
    RegionEditor& operator=(const RegionEditor& o);
    platform::Ref<platform::SpriteRenderer> sr;
    platform::Ref<platform::Transform> LT, RT, LB, RB;
    platform::Vector2 saveSize;
    void Start() override;
    // The authoring step: moves the markers when the sprite's size changed.
    void Step();
    void Update() override { Step(); }
};
