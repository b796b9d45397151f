/*
 * Gives access to the TimeState of the current world, looked up anew on each call through T().
 * With no world the getters return fixed defaults and the setters do nothing. The setters bound
 * the values they store.
 */
#include "platform/core/time.h"

#include <algorithm>

#include "platform/core/world_state.h"

namespace platform {
namespace {
TimeState* T() {
    World* w = World::CurrentOrNull();
    return w ? &w->state().time : nullptr;
}
}  // namespace

float Time::deltaTime() {
    TimeState* t = T();
    if (!t) return 0.0f;
    return t->inFixedStep ? t->fixedDeltaTime : t->deltaTime;
}
float Time::unscaledDeltaTime() {
    TimeState* t = T();
    return t ? t->unscaledDeltaTime : 0.0f;
}
float Time::time() {
    return static_cast<float>(timeAsDouble());
}
// The clock is kept in double: after 262144 seconds, about three days, neighbouring floats are
// 1/32 s apart, more than a 60 fps frame.
double Time::timeAsDouble() {
    TimeState* t = T();
    return t ? t->time : 0.0;
}
float Time::unscaledTime() {
    TimeState* t = T();
    return t ? static_cast<float>(t->unscaledTime) : 0.0f;
}
double Time::realtimeSinceStartup() {
    World* w = World::CurrentOrNull();
    return w ? w->state().Realtime() : 0.0;
}
float Time::timeScale() {
    TimeState* t = T();
    return t ? t->timeScale : 1.0f;
}
void Time::SetTimeScale(float scale) {
    if (TimeState* t = T()) t->timeScale = std::max(0.0f, scale);
}
float Time::fixedDeltaTime() {
    TimeState* t = T();
    return t ? t->fixedDeltaTime : 0.02f;
}
void Time::SetFixedDeltaTime(float seconds) {
    // The floor keeps the step above zero, since Step skips its fixed-step loop for a zero step.
    if (TimeState* t = T()) t->fixedDeltaTime = std::max(0.0001f, seconds);
}
float Time::maximumDeltaTime() {
    TimeState* t = T();
    return t ? t->maximumDeltaTime : 1.0f / 3.0f;
}
void Time::SetMaximumDeltaTime(float seconds) {
    if (TimeState* t = T()) t->maximumDeltaTime = std::max(0.0001f, seconds);
}
int Time::frameCount() {
    TimeState* t = T();
    return t ? t->frameCount : 0;
}
bool Time::inFixedTimeStep() {
    TimeState* t = T();
    return t && t->inFixedStep;
}
int Time::targetFrameRate() {
    TimeState* t = T();
    return t ? t->targetFrameRate : -1;
}
void Time::SetTargetFrameRate(int fps) {
    // Zero and negative rates are stored as -1, meaning unpaced.
    if (TimeState* t = T()) t->targetFrameRate = fps > 0 ? fps : -1;
}

}  // namespace platform
