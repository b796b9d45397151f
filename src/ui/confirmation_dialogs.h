#pragma once
// The confirmation dialogs that are open, so that a headless run can answer them as a player would.
//
// Whoever shows a dialog with a confirm button reports it with Shown (the UI root's dialog and the update
// scene's do). With auto-confirm on, each reported button is clicked through Button::Click (its click
// listeners, only while it can be used) in the input phase of the frame after the one it was shown in;
// a dialog that was hidden or destroyed before then is skipped. Main thread only.
#include <string_view>

namespace platform {
class Button;
}

class ConfirmationDialogs {
public:
    // `message` tells dialogs on one button apart: the same dialog answered automatically again and again
    // waits 1, 2, 4, ... up to 60 s of unscaled game time between answers (a player's taps never wait).
    static void Shown(platform::Button* confirm, std::string_view message = {});

    static void SetAutoConfirm(bool on);
    static bool AutoConfirm();

    // Open reported dialogs not yet answered.
    static int PendingCount();
    // Forgets every reported dialog (a new world).
    static void Clear();
};
