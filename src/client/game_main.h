#pragma once
// A marker component of the game's main scene; it has no behaviour of its own.
#include "platform/core/behaviour.h"

class GameMain : public platform::Behaviour {};
