#pragma once
// Clips the elements under its object to its rectangle: pointer rays outside it miss them.
#include "platform/core/behaviour.h"

namespace platform {

class RectMask2D : public Behaviour {
public:
    RectMask2D& operator=(const RectMask2D& o) {
        Behaviour::operator=(o);
        return *this;
    }
};

}  // namespace platform
