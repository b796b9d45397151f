// The scripts' colour-grading operations on skeletons and sprites. A grading component is added where
// there is none; only when it can be neither found nor added is the operation's warning logged.
#include <algorithm>
#include <cmath>
#include <functional>

#include "anim/spine_skeleton_color_grading.h"
#include "anim/spine_skeleton_extention.h"
#include "anim/sprites_color_grading.h"
#include "anim/sprites_color_grading_extention.h"
#include "platform/core/scene_object.h"
#include "platform/graphics/sprite.h"
#include "platform/reflect/type_builder.h"
#include "platform/render/sprite_renderer.h"
#include "platform/skeleton/skeleton_renderer.h"
#include "shell/logger.h"

using namespace platform;

namespace {

// Shared path of the operations below: find the grading component or add it, let the caller's
// function change its fields, then apply them. A null target is ignored without a warning.
template <class Grading, class Target, class F>
void Edit(Target* target, const char* operation, const char* component, F set) {
    if (!target) return;
    SceneObject& o = target->sceneObject();
    Grading* g = o.template GetComponent<Grading>();
    if (!g) g = o.template AddComponent<Grading>();
    if (!g) {
        // The operation and component names serve only this message; the component type itself
        // comes from the template argument.
        Logger::Warning(std::string(operation) + " not found " + component +
                        " Component, please add component. obj=" + o.name());
        return;
    }
    set(*g);
    // Applies the new values within this call instead of leaving them for a later update.
    g->OnUpdate();
}

// Fixes the grading type, so the callers' lambdas can take auto&. They capture their arguments by
// reference, which holds because Edit runs them before it returns and does not keep them.
void GradeSkeleton(SkeletonRenderer* sa, const char* op,
                   const std::function<void(SpineSkeletonColorGrading&)>& f) {
    Edit<SpineSkeletonColorGrading>(sa, op, "SpineSkeletonColorGrading", f);
}
// The counterpart for sprites; it differs from the one above in target and grading type.
void GradeSprite(SpriteRenderer* r, const char* op, const std::function<void(SpritesColorGrading&)>& f) {
    Edit<SpritesColorGrading>(r, op, "SpritesColorGrad", f);
}

}  // namespace

// Replaces red, green and blue but keeps the present alpha, because that channel holds the fill
// phase set by SetFillColorPhase. The alpha of c is therefore ignored.
void SpineSkeletonExtention::SetFillColor(SkeletonRenderer* sa, const Color& c) {
    GradeSkeleton(sa, "SetFillColor", [&](auto& g) { g.FillColor = Color(c.r, c.g, c.b, g.FillColor.a); });
}
// The phase shares FillColor with the colour, so the two setters can be called in either order
// without undoing each other.
void SpineSkeletonExtention::SetFillColorPhase(SkeletonRenderer* sa, float v) {
    GradeSkeleton(sa, "SetFillColorPhase", [&](auto& g) { g.FillColor.a = v; });
}
// Changes the alpha of color, not that of FillColor, and leaves the tint as it is. The value is
// not clamped here.
void SpineSkeletonExtention::SetAlpha(SkeletonRenderer* sa, float a) {
    GradeSkeleton(sa, "SetAlpha", [&](auto& g) { g.color.a = a; });
}
// Values outside -1 to 1 are cut to the nearer end, so 1.7 is stored as 1.
void SpineSkeletonExtention::SetSaturation(SkeletonRenderer* sa, float s) {
    GradeSkeleton(sa, "SetSaturation", [&](auto& g) { g.Saturation = std::clamp(s, -1.0f, 1.0f); });
}
void SpineSkeletonExtention::SetBrightness(SkeletonRenderer* sa, float b) {
    GradeSkeleton(sa, "SetBrightness", [&](auto& g) { g.Brightness = std::clamp(b, -1.0f, 1.0f); });
}
// Clamps first and then drops the fraction, since Hue is stored as a whole number: 359.9 becomes
// 359, 400 becomes 360 and -5 becomes 0. It does not wrap around.
void SpineSkeletonExtention::SetHue(SkeletonRenderer* sa, float h) {
    GradeSkeleton(sa, "SetHue",
                  [&](auto& g) { g.Hue = static_cast<std::int32_t>(std::clamp(h, 0.0f, 360.0f)); });
}

// Sprites keep the phase in a field of its own, not in a colour's alpha as skeletons do.
void SpritesColorGradingExtention::SetFillColorPhase(SpriteRenderer* r, float v) {
    GradeSprite(r, "SetFillColorPhase", [&](auto& g) { g.FillPhase = v; });
}
// Unlike the skeleton version, this setter and SetBrightness pass the value on without clamping
// it.
void SpritesColorGradingExtention::SetSaturation(SpriteRenderer* r, float s) {
    GradeSprite(r, "SetSaturation", [&](auto& g) { g.Saturation = s; });
}
void SpritesColorGradingExtention::SetBrightness(SpriteRenderer* r, float b) {
    GradeSprite(r, "SetBrightness", [&](auto& g) { g.Brightness = b; });
}

void RegisterColorGradingExtentionsTypes() {
    Register<SpineSkeletonExtention>("SpineSkeletonExtention")
        .Doc("Colour grading of world-space skeletons.")
        .StaticMethod("SetFillColor", &SpineSkeletonExtention::SetFillColor, {"sa", "c"})
        .StaticMethod("SetFillColorPhase", &SpineSkeletonExtention::SetFillColorPhase, {"sa", "v"})
        .StaticMethod("SetAlpha", &SpineSkeletonExtention::SetAlpha, {"sa", "a"})
        .StaticMethod("SetSaturation", &SpineSkeletonExtention::SetSaturation, {"sa", "s"})
        .StaticMethod("SetBrightness", &SpineSkeletonExtention::SetBrightness, {"sa", "b"})
        .StaticMethod("SetHue", &SpineSkeletonExtention::SetHue, {"sa", "h"});
    // The first parameter is registered as "render", although the functions call it r; the
    // registered names are separate strings.
    Register<SpritesColorGradingExtention>("SpritesColorGradingExtention")
        .Doc("Colour grading of sprites.")
        .StaticMethod("SetFillColorPhase", &SpritesColorGradingExtention::SetFillColorPhase, {"render", "v"})
        .StaticMethod("SetSaturation", &SpritesColorGradingExtention::SetSaturation, {"render", "s"})
        .StaticMethod("SetBrightness", &SpritesColorGradingExtention::SetBrightness, {"render", "b"});
}
