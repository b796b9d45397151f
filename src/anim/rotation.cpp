/*
 * Turns the target a little each frame in proportion to the unscaled frame time, so the speed does
 * not depend on the frame rate: at 15, a frame of 0.02 s adds 0.3 degrees.
 */
#include "anim/rotation.h"

#include "platform/core/time.h"
#include "platform/core/transform.h"
#include "platform/reflect/type_builder.h"

using namespace platform;

Rotation& Rotation::operator=(const Rotation& o) {
    Behaviour::operator=(o);
    target = o.target;
    speed = o.speed;
    return *this;
}

void Rotation::Start() {
    // An unset target means this object's own transform.
    if (!target) target = &transform();
}

void Rotation::Update() {
    if (Transform* t = target.Get()) t->Rotate(Vector3(0, 0, speed * Time::unscaledDeltaTime()), true);
}

void RegisterRotationTypes() {
    Register<Rotation>("Rotation")
        .Base<Behaviour>()
        .Doc("Spins a transform about its local z axis in real time.")
        .Field("target", &Rotation::target)
        .Field("speed", &Rotation::speed);
}
