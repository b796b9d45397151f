#include "shell/standin/update_scene.h"

#include "platform/content/content_system.h"
#include "platform/core/scene_manager.h"
#include "platform/reflect/type_builder.h"
#include "shell/boot/boot.h"

namespace shell_standin {

void UpdateScene::Start() {
    StartRoutine(Run());
}

platform::Routine UpdateScene::Run() {
    while (!Boot::instance()) co_await platform::WaitForEndOfFrame{};
    if (platform::ContentSystem* content = platform::ContentSystem::Current()) co_await content->Initialize();
    co_await platform::SceneManager::LoadSceneAsync("Start");
}

}  // namespace shell_standin

// Registered under the real name so the "Update" scene file can place it.
GS_REGISTRATION {
    platform::Register<shell_standin::UpdateScene>("UpdateScene").Base<platform::Behaviour>();
}
