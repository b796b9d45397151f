#pragma once
// The recovery path: a scene holding this component, loaded while IsReturnStart is set, tears the running
// game down (UI root, tweens, Lua environment, server connection, resource caches) and loads scene
// "Update" again. The services stay.
#include "platform/core/behaviour.h"
#include "platform/core/routine.h"

class GameLoading : public platform::Behaviour {
public:
    // Set by the scripts before they load the scene; the shell never resets it.
    static inline bool IsReturnStart = false;

protected:
    void Start() override;

private:
    platform::Routine Run();
};
