#include "client/game_main.h"

#include "platform/reflect/type_builder.h"

GS_REGISTRATION {
    platform::Register<GameMain>("GameMain").Base<platform::Behaviour>();
}
