#pragma once
// Stand-in for `UpdateScene` until the content subsystem's update flow lands: the driver of scene "Update"
// without the update. It waits for the boot object, starts the content catalog system on the content it
// has (no version check, no download) and loads scene "Start". Delete this header and its .cpp when the real
// class arrives.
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
