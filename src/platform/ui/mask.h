#pragma once
// Clips the elements under its object to the shape of its graphic (its rectangle, for pointer rays).
#include "platform/core/behaviour.h"

namespace platform {

class Mask : public Behaviour {
public:
    Mask& operator=(const Mask& o) {
        Behaviour::operator=(o);
        m_ShowMaskGraphic = o.m_ShowMaskGraphic;
        return *this;
    }
    bool showMaskGraphic() const { return m_ShowMaskGraphic; }
    void SetShowMaskGraphic(bool value) { m_ShowMaskGraphic = value; }

private:
    bool m_ShowMaskGraphic = true;
};

}  // namespace platform
