#pragma once
// Click sound of a UI button: plays clickAudioName (or clickNotAudioName while clickFlag is false) on the
// effect track whenever the button on the same object is clicked.
#include <string>

#include "platform/core/behaviour.h"

class ButtonClickAudio : public platform::Behaviour {
public:
    ButtonClickAudio() = default;
    ButtonClickAudio& operator=(const ButtonClickAudio& o);

    std::string clickAudioName = "200-UIClick.mp3";
    std::string clickNotAudioName = "201-UIClickFail.mp3";
    bool clickFlag() const { return m_ClickFlag; }
    void SetClickFlag(bool value) { m_ClickFlag = value; }

    void PlayClickAudio();

protected:
    void Start() override;

private:
    bool m_ClickFlag = true;
};
