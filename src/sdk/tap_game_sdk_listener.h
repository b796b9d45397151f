#pragma once
// TapGameSDKListener: turns the TapTap bridges' broadcasts into script events ("SDK_LOGIN_RESULT",
// "SDK_COMPLIANCE_CHECK", "SDK_LOAD_ADS_FAIL", "SDK_ADS_CLOSE").
#include "platform/core/behaviour.h"
#include "platform/sdk/tap_sdk.h"

class TapGameSDKListener : public platform::Behaviour {
public:
    void OnTapLoginNotify(const platform::TapAccount& account);
    void OnTapComplianceCheckNotify(int code);
    void OnLoadAdsFailNootify();
    void OnAdsClose();

    // Sends to every listener on `object` (a broadcast by method name on the boot object).
    template <class F>
    static void Broadcast(platform::SceneObject& object, F&& call) {
        for (TapGameSDKListener* l : object.GetComponents<TapGameSDKListener>()) call(*l);
    }
};
