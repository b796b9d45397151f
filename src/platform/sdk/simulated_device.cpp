/*
 * Sets up the shared SDK state, permissions and host activity from one scenario, clearing what an
 * earlier installation left before applying the new one.
 */
#include "platform/sdk/simulated_device.h"

#include "platform/device/host_activity.h"
#include "platform/device/permissions.h"
#include "platform/sdk/analytics.h"
#include "platform/sdk/crash_report.h"
#include "platform/sdk/device_scenario.h"
#include "platform/sdk/maker_sdk.h"
#include "platform/sdk/tap_ad_sdk.h"
#include "platform/sdk/tap_sdk.h"

namespace platform {

void SimulatedDevice::Install(std::shared_ptr<const DeviceScenario> scenario, const Settings& settings) {
    // Must come first: it also clears the current scenario and the permissions, which the next
    // lines set.
    Reset();
    DeviceScenario::SetCurrent(scenario);
    Permissions::Configure(scenario->permissionAnswers, scenario->permissionDelay, scenario->permissionsHeld);
    if (!scenario->activity) {
        HostActivity::Install(nullptr);
        return;
    }
    auto activity = HostActivity::FromSettings(settings);
    // The maker methods are added before the activity is installed, so whoever obtains it finds
    // them present.
    MakerSdk::AddTo(*activity, scenario);
    HostActivity::Install(activity);
}

void SimulatedDevice::Reset() {
    MakerSdk::Reset();
    TapSdk::Reset();
    TapAdSdk::Reset();
    Analytics::Reset();
    CrashReport::Reset();
    Permissions::Reset();
    HostActivity::Reset();
    DeviceScenario::SetCurrent(nullptr);
}

}  // namespace platform
