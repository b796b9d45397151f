#pragma once
// A computed path: world points from the start to the end, or an error.
#include <string>
#include <vector>

#include "platform/math/vector3.h"

namespace platform {

struct Path {
    std::vector<Vector3> vectorPath;
    bool error = false;
    std::string errorLog;
};

}  // namespace platform
