#pragma once
// One line of a recycling scroller: the line index it shows and, for grids, the cells it holds.
#include <vector>

#include "platform/core/behaviour.h"
#include "platform/core/ref.h"

namespace platform {
class SceneObject;
}

class UIScrollerLine : public platform::Behaviour {
public:
    int index = 0;  // 0 while recycled
    std::vector<platform::Ref<platform::SceneObject>> cells;

    UIScrollerLine& operator=(const UIScrollerLine& o) {
        Behaviour::operator=(o);
        return *this;
    }
    // Takes the cell as its last child with a layout element of these minimum sizes.
    void AddCell(platform::SceneObject* cell, float minHeight, float minWidth);
};
