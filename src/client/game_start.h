#pragma once
// Driver of scene "Start": the remaining SDK checks, the resource system, the scripts, the Lua environment
// and main.lua, audio, then scene "Login". One routine, started with the component.
#include "platform/core/behaviour.h"
#include "platform/core/routine.h"

class GameStart : public platform::Behaviour {
protected:
    void Start() override;

private:
    platform::Routine Run();
};

// Loads a scene by name: from the content catalog when it has a scene of that key, otherwise the scene
// source registered under that name (the application's own scenes and placeholders).
platform::AsyncOperationBase LoadSceneFromContentOrApp(const std::string& name);
