/*
 * Counts and logs vibration requests, and offers the request and the count to scripts as static
 * members.
 */
#include "platform/device/handheld.h"

#include <atomic>

#include "platform/core/log.h"
#include "platform/reflect/type_builder.h"

namespace platform {
namespace {
std::atomic<int> g_Vibrations{0};
}

void Handheld::Vibrate() {
    // The atomic increment loses no request when several threads call at once; nothing here sets
    // the count back.
    ++g_Vibrations;
    Log::Info("Handheld.Vibrate");
}

int Handheld::vibrationCount() {
    return g_Vibrations.load();
}

}  // namespace platform

void RegisterHandheldTypes() {
    using namespace platform;
    Register<Handheld>("Handheld")
        .Static()
        .Doc("The device's haptics.")
        .StaticMethod("Vibrate", &Handheld::Vibrate)
        .StaticProperty("vibrationCount", &Handheld::vibrationCount);
}
