/*
 * Registers the empty GameMain component by name, with Behaviour as base.
 */
#include "client/game_main.h"

#include "platform/reflect/type_builder.h"

void RegisterGameMainTypes() {
    platform::Register<GameMain>("GameMain").Base<platform::Behaviour>();
}
