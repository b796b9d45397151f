#pragma once
// The maker's SDK inside the activity, simulated: the activity methods "SetHostSceneObject", "ShowPrivacy"
// and "InitSDK", answered with the messages the real SDK sends to the host scene object (OnPrivacyNotify,
// OnSDKInitNotify, and the login, payment and real-name messages of the scenario) through the
// native-to-script message facility.
#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace platform {

class HostObject;
struct DeviceScenario;

class MakerSdk {
public:
    // Answers the player's choice in the privacy dialog: true agreed.
    using PrivacyPrompt = std::function<void(std::function<void(bool agreed)> answer)>;

    // Adds the SDK's methods to `activity`, answering as `scenario` says.
    static void AddTo(HostObject& activity, std::shared_ptr<const DeviceScenario> scenario);
    // Who asks the player when the scenario's privacy answer is "ask" (the client shows a dialog). Without
    // one, the dialog is refused.
    static void SetPrivacyPrompt(PrivacyPrompt prompt);
    // Sends a message to the host scene object now, as the SDK would on its own (tests, tools).
    static void Send(const std::string& method, std::optional<std::string> text);
    // The object named by the last "SetHostSceneObject"; empty before.
    static std::string HostSceneObject();
    // Forgets the host object, the prompt and the answers given.
    static void Reset();
};

}  // namespace platform
