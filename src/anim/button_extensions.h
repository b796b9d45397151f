#pragma once
// Switches a button's click sound between its normal and its refused sound.
namespace platform {
class Button;
}

class ButtonExtensions {
public:
    static void SetAudioState(platform::Button* button, bool flag);
};
