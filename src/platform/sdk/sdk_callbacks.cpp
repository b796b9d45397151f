/*
 * Defers a callback to the current world: without a delay it is posted directly, otherwise a
 * routine waits in real time and then posts it, so both paths deliver through World::Post.
 */
#include "platform/sdk/sdk_callbacks.h"

#include "platform/core/routine.h"
#include "platform/core/world.h"

namespace platform {

namespace {

Routine Deliver(double seconds, std::function<void()> callback) {
    if (seconds > 0.0) co_await WaitForSecondsRealtime{static_cast<float>(seconds)};
    // The world is looked up again after the wait, since the one that started the routine need not
    // be current any more.
    if (World* world = World::CurrentOrNull()) world->Post(std::move(callback));
}

}  // namespace

void SdkCallbacks::After(double seconds, std::function<void()> callback) {
    World* world = World::CurrentOrNull();
    if (!world) return;
    if (seconds <= 0.0)
        world->Post(std::move(callback));
    else
        world->StartRoutine(Deliver(seconds, std::move(callback)));
}

}  // namespace platform
