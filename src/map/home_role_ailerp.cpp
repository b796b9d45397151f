/*
 * Runs path search, movement step, mirroring and the end-of-path callback in that order within one
 * Update. The callback check stands outside the canMove branch, so it can fire while movement is
 * off.
 */
#include "map/home_role_ailerp.h"

#include <cmath>

#include "platform/core/time.h"
#include "platform/core/transform.h"
#include "platform/reflect/type_builder.h"

void HomeRole_AILerp::Update() {
    if (shouldRecalculatePath()) SearchPath();
    if (canMove) {
        platform::Vector3 next;
        platform::Quaternion rotation;
        MovementUpdate(platform::Time::deltaTime(), next, rotation);
        const float x = tr().position().x;
        // Smaller x steps keep the current scale, so a halt or vertical walk does not flip the
        // character. Going from x 2.0 to 1.9 applies leftScale.
        if (std::fabs(next.x - x) > setScaleThreshold)
            tr().SetLocalScale(next.x >= x ? platform::Vector3::one() : leftScale);
        FinalizeMovement(next, rotation);
    }
    if (reachedEndOfPath() && pathEndFunc) pathEndFunc.Call("HomeRole_AILerp.pathEndFunc: ");
}

GS_REGISTRATION {
    using namespace platform;
    Register<HomeRole_AILerp>("HomeRole_AILerp")
        .Base<AILerp>()
        .Doc("Path follower that mirrors the character and reports the end of its path every frame there.")
        .Field("leftScale", &HomeRole_AILerp::leftScale)
        .Serialized()
        .Field("setScaleThreshold", &HomeRole_AILerp::setScaleThreshold)
        .Serialized()
        .Field("pathEndFunc", &HomeRole_AILerp::pathEndFunc);
}
