#pragma once
// The boot object "__Boot__": created before the first scene, it configures the screen and the frame rate,
// opens the log file, creates the core services on itself in a fixed order and instantiates the UI root.
// It and they live for the whole process.
#include "platform/core/behaviour.h"
#include "platform/core/ref.h"
#include "ui/ui_root_helper.h"

namespace platform {
class World;
}

class Boot : public platform::Behaviour {
public:
    Boot() = default;
    ~Boot() override;

    // The engine's start-up hook: run before the first scene loads. Replaces a boot object left from an
    // earlier start, then creates "__Boot__" with this component (whose creation callback runs at once).
    static void Initialize();
    // Installs Initialize as the world's start-up hook.
    static void InstallStartupHook(platform::World& world);

    // The live boot component; null until its creation callback ran.
    static Boot* instance() { return s_Instance; }

    // The UI root's helper; null until MakeUIRoot created it.
    platform::Ref<UIRootHelper> UIRoot;

    // Scripts: adds an FPSShow to the boot object the first time, then flips its display flag.
    void CommandShowFPS();

    // Instantiates the "UIRoot" template of the built-in resources once and resets it. Throws
    // std::runtime_error("App Boot canot create UIRoot!") when there is none.
    void MakeUIRoot();

    static constexpr const char* kObjectName = "__Boot__";

protected:
    void Awake() override;
    void OnApplicationQuit() override;

private:
    static inline Boot* s_Instance = nullptr;
};
