#pragma once
// The application as the device sees it: how it reaches the network, and asking it to quit.
//
// Reachability comes from the setting "device.reachability": "none", "carrier" (mobile data) or "lan"
// (Wi-Fi or cable; the default). Tests and tools may override it.
#include <optional>
#include <string_view>

namespace platform {

class Settings;

// Values are fixed: scripts pass them as numbers.
enum class NetworkReachability : int {
    NotReachable = 0,
    ReachableViaCarrierDataNetwork = 1,
    ReachableViaLocalAreaNetwork = 2,
};

class Application {
public:
    static constexpr std::string_view kReachabilitySetting = "device.reachability";

    // The override when set, else the current settings' value. A value the setting does not know throws
    // SettingsError naming it.
    static NetworkReachability internetReachability();
    static NetworkReachability ReachabilityFrom(const Settings& settings);
    static void SetReachabilityOverride(std::optional<NetworkReachability> value);

    // Asks the current world to end the run after the current frame (nothing without a world).
    static void Quit();
    // Quit() was called since the last ResetQuit() (a world may already be gone).
    static bool quitRequested();
    static void ResetQuit();
};

}  // namespace platform
