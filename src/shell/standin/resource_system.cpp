/*
 * Counts both calls; CleanAll also unloads unused assets, a step it skips without a current
 * content system.
 */
#include "shell/standin/resource_system.h"

#include "platform/content/content_system.h"

namespace shell_standin {

void ResourceSystem::Initialize() {
    ++initializeCount;
}

void ResourceSystem::CleanAll() {
    ++cleanAllCount;
    if (platform::ContentSystem* content = platform::ContentSystem::Current()) content->UnloadUnusedAssets();
}

}  // namespace shell_standin
