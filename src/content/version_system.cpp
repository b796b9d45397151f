/*
 * Registers the version service for scripts: its behaviour base, the members common to every
 * singleton service, the two version fields and CheckVersion.
 */
#include "content/version_system.h"

#include "platform/reflect/type_builder.h"
#include "shell/singleton_registration.h"

void RegisterVersionSystemTypes() {
    auto b = platform::Register<VersionSystem>("VersionSystem");
    b.Base<platform::Behaviour>().Doc("The application's and the content's version, for the scripts.");
    RegisterSingletonMembers(b);
    b.Field("AppVersion", &VersionSystem::AppVersion)
        .Field("CurrentVersion", &VersionSystem::CurrentVersion)
        .Method("CheckVersion", &VersionSystem::CheckVersion);
}
