#pragma once
// Stand-in for `UpdateScene` until the content subsystem's update flow lands: the driver of scene "Update"
// with only its ending. It waits for the boot object, then loads scene "Start" (the real one first brings
// the content up to date). Delete this header and its .cpp when the real class arrives.
#include "platform/core/behaviour.h"

namespace shell_standin {

class UpdateScene : public platform::Behaviour {
protected:
    void Start() override;

private:
    platform::Routine Run();
};

}  // namespace shell_standin

using shell_standin::UpdateScene;
