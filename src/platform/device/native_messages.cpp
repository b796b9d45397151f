/*
 * Carries a named message from the host to the components of a scene object in two steps. Send()
 * queues the message on the current world, and the queued task calls Deliver(), which looks the
 * object up by name only then. An object created or renamed between the two steps is therefore
 * judged as it stands at delivery.
 */
#include "platform/device/native_messages.h"

#include <atomic>

#include "platform/core/component.h"
#include "platform/core/log.h"
#include "platform/core/scene_object.h"
#include "platform/core/world.h"

namespace platform {

namespace {
std::atomic<int> g_Sent{0};
}

void NativeMessages::Send(std::string objectName, std::string method, std::optional<std::string> text) {
    // Counted before the world check, so dropped messages are included.
    ++g_Sent;
    World* world = World::CurrentOrNull();
    if (!world) {
        Log::Warning("NativeMessages: no world; dropped " + method + " for " + objectName);
        return;
    }
    // The task owns its strings because it runs after Send() has returned.
    world->Post([objectName = std::move(objectName), method = std::move(method), text = std::move(text)] {
        Deliver(objectName, method, text);
    });
}

int NativeMessages::Deliver(const std::string& objectName, std::string_view method,
                            const std::optional<std::string>& text) {
    SceneObject* object = SceneObject::Find(objectName);
    if (!object) {
        Log::Warning("NativeMessages: no object \"" + objectName + "\" for " + std::string(method));
        return 0;
    }
    int taken = 0;
    for (int i = 0; i < object->componentCount(); ++i) {
        auto* receiver = dynamic_cast<NativeMessageReceiver*>(object->GetComponentAt(i));
        // Only receivers that return true are counted: with two receivers of which one knows the
        // method, the result is 1.
        if (receiver && receiver->OnNativeMessage(method, text)) ++taken;
    }
    if (taken == 0)
        Log::Warning("NativeMessages: \"" + objectName + "\" has no receiver for " + std::string(method));
    return taken;
}

int NativeMessages::sentCount() {
    return g_Sent.load();
}

}  // namespace platform
