#pragma once
// The renderer sorts by sorting groups, so the class lives with it.
#include "platform/render/sorting_group.h"
