/*
 * Does the parts of a service's creation and destruction that do not depend on its type: naming
 * it, finding or making its object, and logging. CreateInstance uses one name for both the new
 * object and the log line.
 */
#include "shell/singleton.h"

#include <cxxabi.h>

#include <cstdlib>
#include <memory>

#include "platform/reflect/type_registry.h"
#include "shell/logger.h"

namespace singleton_detail {

std::string ClassName(const std::type_info& type) {
    if (const platform::TypeInfo* info = platform::TypeRegistry::Instance().Find(std::type_index(type)))
        return info->name;
    int status = 0;
    // __cxa_demangle returns a malloc'ed buffer, so it is released with free; on failure the raw
    // type name is used.
    std::unique_ptr<char, void (*)(void*)> demangled(
        abi::__cxa_demangle(type.name(), nullptr, nullptr, &status), std::free);
    std::string name = status == 0 && demangled ? demangled.get() : type.name();
    if (const auto colons = name.rfind("::"); colons != std::string::npos) name.erase(0, colons + 2);
    return name;
}

platform::SceneObject* FindBootObject() {
    return platform::SceneObject::Find("__Boot__");
}

platform::SceneObject* CreateOwnObject(const std::string& className) {
    return platform::SceneObject::CreateObject(className);
}

void MarkSurvivor(platform::SceneObject& object) {
    platform::Object::DontDestroyOnLoad(&object);
}

void LogLifecycle(const std::string& className, const char* what) {
    Logger::Info("Singleton " + className + " " + what);
}

}  // namespace singleton_detail
