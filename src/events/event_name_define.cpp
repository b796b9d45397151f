/*
 * Exposes the event name constant to scripts as a static property that returns a std::string copy.
 */
#include "events/event_name_define.h"

#include <string>

#include "platform/reflect/type_builder.h"

void RegisterEventNameDefineTypes() {
    platform::Register<EventNameDefine>("EventNameDefine").Static().StaticProperty("SET_JoystickValue", [] {
        return std::string(EventNameDefine::SET_JoystickValue);
    });
}
