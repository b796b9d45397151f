#include "platform/behaviortree/behaviortree_module.h"

#include "platform/reflect/reflect_module.h"
#include "platform/reflect/type_builder.h"

// At the end of each class's .cpp.
void RegisterBehaviorTreeTypes();

namespace platform {

void RegisterPlatformBehaviortreeModule() {
    static const bool registered = [] {
        RegisterPlatformReflectModule();
        RunRegistration(&::RegisterBehaviorTreeTypes);
        return true;
    }();
    (void)registered;
}

}  // namespace platform
