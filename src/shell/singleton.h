#pragma once
// The service singleton: one component of T for the whole process, found in the loaded scenes or created on
// the boot object "__Boot__".
//
//   class TimerManager : public Singleton<TimerManager> { ... };
//   TimerManager::instance()->StartTimer(...);
//
// The main thread creates and destroys services. Other threads may read instance() of a service that
// already exists (a socket thread reaching the event dispatcher); they never create one.
#include <atomic>
#include <string>
#include <typeinfo>

#include "platform/core/behaviour.h"
#include "platform/core/scene_object.h"

namespace singleton_detail {
// T's name in the type registry, or its C++ name without namespaces when it is not registered.
std::string ClassName(const std::type_info& type);
// The object a new service lands on: "__Boot__" when it exists, otherwise a new object named `className`
// that survives scene loads (created after the component is added, see CreateInstance).
platform::SceneObject* FindBootObject();
platform::SceneObject* CreateOwnObject(const std::string& className);
void MarkSurvivor(platform::SceneObject& object);
// "Singleton <name> Create." / "Singleton <name> Destroy." through Logger::Info.
void LogLifecycle(const std::string& className, const char* what);
}  // namespace singleton_detail

template <class T>
class Singleton : public platform::Behaviour {
public:
    // The live instance: adopts an active T already in the loaded scenes (without a log line), otherwise
    // creates one. Never returns null on the main thread.
    static T* instance() {
        if (T* live = Live()) return live;
        if (T* found = platform::Object::FindObjectOfType<T>()) {
            Set(found);
            return found;
        }
        return CreateInstance();
    }

    // True when an instance is set; never creates one.
    static bool HasInstance() { return Live() != nullptr; }

    // Adds a T to "__Boot__" (or to an object of its own that survives scene loads when there is no boot
    // object) and logs its creation. An existing instance is returned unchanged, and nothing is logged.
    static T* CreateInstance() {
        if (T* live = Live()) return live;
        const std::string name = ClassName();
        T* created = nullptr;
        if (platform::SceneObject* boot = singleton_detail::FindBootObject()) {
            created = boot->AddComponent<T>();
        } else {
            platform::SceneObject* own = singleton_detail::CreateOwnObject(name);
            created = own->AddComponent<T>();
            singleton_detail::MarkSurvivor(*own);
        }
        Set(created);
        singleton_detail::LogLifecycle(name, "Create.");
        return created;
    }

    // Destroys the instance's component at once (its object stays) and forgets it.
    static void DestroySelf() {
        T* live = Live();
        if (!live) return;
        Set(nullptr);
        platform::Object::DestroyImmediate(live);
        singleton_detail::LogLifecycle(ClassName(), "Destroy.");
    }

    static std::string ClassName() { return singleton_detail::ClassName(typeid(T)); }

protected:
    Singleton() = default;
    // A service that goes away by any road (scene teardown, the world ending) is forgotten here, so the
    // next instance() never sees a dead component.
    ~Singleton() override {
        if (s_Self == this) Set(nullptr);
    }
    // Copies made by Instantiate are plain components; they do not become the instance.
    Singleton& operator=(const Singleton& o) {
        platform::Behaviour::operator=(o);
        return *this;
    }

    static inline std::atomic<T*> _msInstance{nullptr};

private:
    static void Set(T* p) {
        s_Self = p;
        _msInstance.store(p, std::memory_order_release);
    }
    // The instance as this base, so the destructor can recognise itself without a downcast.
    static inline const Singleton* s_Self = nullptr;

    static T* Live() {
        T* p = _msInstance.load(std::memory_order_acquire);
        return p && !p->IsDestroyed() ? p : nullptr;
    }
};
