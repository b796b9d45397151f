#pragma once
// Sprites are the UI model's (platform/ui/sprite.h); the content system hands them out. Kept so that code
// naming the content path finds the same class.
#include "platform/ui/sprite.h"
