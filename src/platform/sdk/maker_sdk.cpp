// The init answers are consumed in order and the last one repeats, so a scenario "fail twice then ok" is
// ["error a", "error b", "ok"]; the scenario's timed messages start once the SDK has answered "ok".
#include "platform/sdk/maker_sdk.h"

#include "platform/core/log.h"
#include "platform/device/host_activity.h"
#include "platform/device/native_messages.h"
#include "platform/sdk/device_scenario.h"
#include "platform/sdk/sdk_callbacks.h"

namespace platform {

namespace {

// State shared by the activity methods and the static calls; Reset replaces it as a whole, so a
// new field needs a default that means a fresh start.
struct State {
    std::string hostObject;
    MakerSdk::PrivacyPrompt prompt;
    std::size_t initCalls = 0;
    bool messagesStarted = false;
};

State& S() {
    static State state;
    return state;
}

// A missing argument and one that is not a string both give empty text, so callers need only one
// check.
std::string ArgText(std::span<const HostValue> args, std::size_t i) {
    if (i >= args.size()) return {};
    const auto* text = std::get_if<std::string>(&args[i]);
    return text ? *text : std::string();
}

}  // namespace

void MakerSdk::AddTo(HostObject& activity, std::shared_ptr<const DeviceScenario> scenario) {
    activity.SetMethod("SetHostSceneObject", [](std::span<const HostValue> args) {
        S().hostObject = ArgText(args, 0);
        return HostValue{};
    });
    activity.SetMethod("ShowPrivacy", [scenario](std::span<const HostValue>) {
        // Captures nothing, so it can be copied into a delayed callback or handed to the prompt
        // and called later. The host object is looked up when the answer is sent, not when the
        // dialog is requested.
        const auto answer = [](bool agreed) { Send("OnPrivacyNotify", agreed ? "agree" : "refuse"); };
        switch (scenario->privacy) {
            case DeviceScenario::PrivacyAnswer::Agree:
                SdkCallbacks::After(scenario->privacyDelay, [answer] { answer(true); });
                break;
            case DeviceScenario::PrivacyAnswer::Refuse:
                SdkCallbacks::After(scenario->privacyDelay, [answer] { answer(false); });
                break;
            case DeviceScenario::PrivacyAnswer::Ask:
                // The prompt receives the answer function and decides when to call it;
                // privacyDelay plays no part in this case.
                if (S().prompt)
                    S().prompt(answer);
                else
                    SdkCallbacks::After(0.0, [answer] { answer(false); });
                break;
        }
        return HostValue{};
    });
    activity.SetMethod("InitSDK", [scenario](std::span<const HostValue> args) {
        if (ArgText(args, 0).empty()) Log::Warning("MakerSdk: InitSDK without a project code");
        const auto& answers = scenario->initAnswers;
        // With three answers, calls 0, 1 and 2 take their own index and call 3 takes min(3, 2) = 2
        // again. The empty check comes first because size() - 1 would wrap around on an empty
        // list.
        const std::string answer =
            answers.empty() ? std::string("ok") : answers[std::min(S().initCalls, answers.size() - 1)];
        // The answer is picked and counted at the call, not at delivery, so a second InitSDK
        // during initDelay already gets the next answer.
        ++S().initCalls;
        SdkCallbacks::After(scenario->initDelay, [scenario, answer] {
            Send("OnSDKInitNotify", answer);
            // A repeated "ok" is still reported, but the timed messages are scheduled only once
            // until Reset. Their delays count from this delivery, not from the InitSDK call.
            if (answer != "ok" || S().messagesStarted) return;
            S().messagesStarted = true;
            for (const ScenarioMessage& m : scenario->messages)
                SdkCallbacks::After(m.at, [m] { Send(m.method, m.text); });
        });
        return HostValue{};
    });
}

void MakerSdk::SetPrivacyPrompt(PrivacyPrompt prompt) {
    S().prompt = std::move(prompt);
}

void MakerSdk::Send(const std::string& method, std::optional<std::string> text) {
    // The check happens at delivery, so SetHostSceneObject may come after InitSDK as long as it
    // precedes the answer.
    if (S().hostObject.empty()) {
        Log::Warning("MakerSdk: no host scene object; dropped " + method);
        return;
    }
    NativeMessages::Send(S().hostObject, method, std::move(text));
}

std::string MakerSdk::HostSceneObject() {
    return S().hostObject;
}

void MakerSdk::Reset() {
    S() = State{};
}

}  // namespace platform
