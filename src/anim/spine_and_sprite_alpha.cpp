/*
 * Applies one alpha a single time, at Start, to the sprites and skeletons found below and on this
 * object. Nothing here applies it again, so a later change of either field or a child added
 * afterwards has no effect through this component.
 */
#include "anim/spine_and_sprite_alpha.h"

#include "platform/core/scene_object.h"
#include "platform/graphics/sprite.h"
#include "platform/reflect/type_builder.h"
#include "platform/render/sprite_renderer.h"
#include "platform/skeleton/skeleton.h"
#include "platform/skeleton/skeleton_renderer.h"

using namespace platform;

SpineAndSpriteAlpha& SpineAndSpriteAlpha::operator=(const SpineAndSpriteAlpha& o) {
    Behaviour::operator=(o);
    alpha = o.alpha;
    curAlpha = o.curAlpha;
    return *this;
}

void SpineAndSpriteAlpha::Start() {
    curAlpha = alpha;
    for (SpriteRenderer* r : sceneObject().GetComponentsInChildren<SpriteRenderer>(true)) {
        // The colour is read back first so that red, green and blue keep their values.
        Color c = r->color();
        c.a = curAlpha;
        r->SetColor(c);
    }
    // A renderer that has no skeleton at this moment is passed over.
    for (SkeletonRenderer* s : sceneObject().GetComponentsInChildren<SkeletonRenderer>(true))
        if (Skeleton* sk = s->skeleton()) sk->color.a = curAlpha;
}

void RegisterSpineAndSpriteAlphaTypes() {
    Register<SpineAndSpriteAlpha>("SpineAndSpriteAlpha")
        .Base<Behaviour>()
        .Doc("One alpha for every sprite and skeleton of a hierarchy.")
        .Field("alpha", &SpineAndSpriteAlpha::alpha)
        .Field("curAlpha", &SpineAndSpriteAlpha::curAlpha);
}
