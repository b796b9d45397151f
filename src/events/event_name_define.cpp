#include "events/event_name_define.h"

#include <string>

#include "platform/reflect/type_builder.h"

GS_REGISTRATION {
    platform::Register<EventNameDefine>("EventNameDefine").Static().StaticProperty("SET_JoystickValue", [] {
        return std::string(EventNameDefine::SET_JoystickValue);
    });
}
