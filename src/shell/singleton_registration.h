#pragma once
// The members every service shows scripts: `instance` on the class table, HasInstance, CreateInstance and
// DestroySelf. Call from the service's registration:  RegisterSingletonMembers(builder);
#include "platform/reflect/type_builder.h"
#include "shell/singleton.h"

template <class T>
void RegisterSingletonMembers(platform::TypeBuilder<T>& builder) {
    builder.StaticProperty("instance", [] { return T::instance(); })
        .StaticMethod("HasInstance", [] { return T::HasInstance(); })
        .StaticMethod("CreateInstance", [] { return T::CreateInstance(); })
        .StaticMethod("DestroySelf", [] { T::DestroySelf(); });
}
