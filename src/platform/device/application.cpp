/*
 * Answers how the application reaches the network and whether it has been asked to quit. Both
 * answers draw on process-wide variables, so an override or a quit request outlives any one World
 * until it is cleared by a call. Scripts see only the reachability property and Quit(); the
 * override and the quit flag stay on the C++ side.
 */
#include "platform/device/application.h"

#include "platform/core/log.h"
#include "platform/core/world.h"
#include "platform/reflect/type_builder.h"
#include "platform/settings/settings.h"

namespace platform {

namespace {
std::optional<NetworkReachability> g_Override;
bool g_QuitRequested = false;
}  // namespace

NetworkReachability Application::internetReachability() {
    // The override returns before the settings are read, so an unknown setting value cannot throw
    // while one is set.
    if (g_Override) return *g_Override;
    return ReachabilityFrom(*Settings::Current());
}

NetworkReachability Application::ReachabilityFrom(const Settings& settings) {
    const std::string value = settings.GetString(kReachabilitySetting, "lan");
    if (value == "lan") return NetworkReachability::ReachableViaLocalAreaNetwork;
    if (value == "carrier") return NetworkReachability::ReachableViaCarrierDataNetwork;
    if (value == "none") return NetworkReachability::NotReachable;
    throw SettingsError("\"" + std::string(kReachabilitySetting) +
                        "\": expected none, carrier or lan, got \"" + value + "\"");
}

void Application::SetReachabilityOverride(std::optional<NetworkReachability> value) {
    g_Override = value;
}

void Application::Quit() {
    // Set before the world lookup, so quitRequested() turns true even when there is no world to
    // stop.
    g_QuitRequested = true;
    if (World* world = World::CurrentOrNull()) {
        Log::Info("Application.Quit");
        world->Quit();
    }
}

bool Application::quitRequested() {
    return g_QuitRequested;
}

void Application::ResetQuit() {
    g_QuitRequested = false;
}

}  // namespace platform

void RegisterApplicationTypes() {
    using namespace platform;
    // These numbers must match the enum's own values.
    RegisterEnum<NetworkReachability>(
        "NetworkReachability",
        {{"NotReachable", 0}, {"ReachableViaCarrierDataNetwork", 1}, {"ReachableViaLocalAreaNetwork", 2}});
    Register<Application>("Application")
        .Static()
        .Doc("The application on the device: network reachability and quitting.")
        .StaticProperty("internetReachability", &Application::internetReachability)
        .StaticMethod("Quit", &Application::Quit);
}
