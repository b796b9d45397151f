/*
 * Takes over the target's scale in each Update and, when a life time is set, counts it down and
 * then destroys this component.
 */
#include "anim/scale_sync.h"

#include "platform/core/time.h"
#include "platform/core/transform.h"
#include "platform/reflect/type_builder.h"

using namespace platform;

ScaleSync& ScaleSync::operator=(const ScaleSync& o) {
    Behaviour::operator=(o);
    isAutoDes = o.isAutoDes;
    desTime = o.desTime;
    target = o.target;
    return *this;
}

void ScaleSync::InitSync(Transform* syncTarget, float autoDesTime) {
    target = syncTarget;
    // Zero or a negative time means following without a limit.
    isAutoDes = autoDesTime > 0.0f;
    desTime = autoDesTime;
}

void ScaleSync::Update() {
    Transform* t = target.Get();
    // Without a target the countdown stands still as well.
    if (!t) return;
    transform().SetLocalScale(t->localScale());
    if (!isAutoDes) return;
    // With 0.05 s left and frames of 0.02 s, the third frame reaches -0.01 and ends the sync.
    desTime -= Time::deltaTime();
    if (desTime <= 0.0f) {
        isAutoDes = false;
        Object::Destroy(this);
    }
}

void RegisterScaleSyncTypes() {
    Register<ScaleSync>("ScaleSync")
        .Base<Behaviour>()
        .Doc("Follows another transform's scale, optionally for a limited time.")
        .Field("isAutoDes", &ScaleSync::isAutoDes)
        .Field("desTime", &ScaleSync::desTime)
        .Field("target", &ScaleSync::target)
        .Method("InitSync", &ScaleSync::InitSync, {"syncTarget", {"autoDesTime", 0.0f}});
}
