#pragma once
// Asks the active path-finding service for paths and hands them to a callback. Searches are answered at
// once; a new request replaces the callback of the previous one.
#include <functional>

#include "platform/core/behaviour.h"
#include "platform/pathfinding/path.h"

namespace platform {

class Seeker : public Behaviour {
public:
    using Callback = std::function<void(const Path&)>;
    // Without an active service the callback gets an error path.
    void StartPath(const Vector3& start, const Vector3& end, Callback callback = {});
    bool IsDone() const { return true; }
    const Path& lastPath() const { return m_Last; }

private:
    Path m_Last;
};

}  // namespace platform
