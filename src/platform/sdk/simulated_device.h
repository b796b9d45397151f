#pragma once
// Puts the simulated device together from a scenario: the permissions' answers, the activity (built from
// the settings, with the maker SDK's methods, or none at all), and fresh TapTap and ad SDK states.
#include <memory>

namespace platform {

class Settings;
struct DeviceScenario;

class SimulatedDevice {
public:
    // Installs `scenario` as the current one. Call before the first frame.
    static void Install(std::shared_ptr<const DeviceScenario> scenario, const Settings& settings);
    // Forgets everything the simulated SDKs hold (tests).
    static void Reset();
};

}  // namespace platform
