#pragma once
// The handheld device's haptics. A headless device has no motor: each vibration is logged and counted, so
// runs and tests can see that one was asked for.
namespace platform {

class Handheld {
public:
    static void Vibrate();
    static int vibrationCount();  // since the process started
};

}  // namespace platform
