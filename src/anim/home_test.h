#pragma once
// Test operations on the guest skeletons below this object: each guest's controller plays its front or
// back action, by whether its parent sits above the origin.
#include "platform/core/behaviour.h"

class HomeTest : public platform::Behaviour {
public:
    void PlayGuestsSitIdle();
    void PlayGuestsSitIdle2();
    void PlayGuestEat();

private:
    void PlayAll(const char* front, const char* back);
};
