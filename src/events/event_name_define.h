#pragma once
// Names of events raised through the dispatchers.
#include <string_view>

class EventNameDefine {
public:
    static constexpr std::string_view SET_JoystickValue = "SET_JoystickValue";
};
