#pragma once
// Driver of the first scene: switches grey mode on when the marker file exists, fades the splash in
// (2 s), holds it (1.5 s), fades it out (0.5 s) and loads scene "Update".
#include "platform/core/behaviour.h"
#include "platform/core/ref.h"
#include "platform/tween/tween.h"
#include "platform/ui/canvas_group.h"

class Splash : public platform::Behaviour {
public:
    // The canvas group whose alpha the splash fades.
    platform::Ref<platform::CanvasGroup> canvas;

    // "roziv.flag" directly in the persistent data folder; only its existence matters.
    static constexpr const char* kGreyModeMarker = "roziv.flag";

protected:
    void Start() override;

private:
    platform::Sequence m_Sequence;
};
