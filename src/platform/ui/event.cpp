/*
 * Registers six instantiations of the Event template for reflection. All go through RegisterEvent,
 * which gives them the same method names, so scripts meet one interface whatever the argument
 * type.
 */
#include "platform/ui/event.h"

#include <string>

#include "platform/math/vector2.h"
#include "platform/reflect/type_builder.h"

namespace platform {
namespace {

// Each argument list makes a separate C++ type, so a new one needs its own call in
// RegisterEventTypes with its own name.
template <class... Args>
void RegisterEvent(const std::string& name, const char* doc) {
    using E = Event<Args...>;
    Register<E>(name)
        .Doc(doc)
        .Method("AddListener", &E::AddListener, {"listener"})
        .Doc("Returns an id for RemoveListener.")
        .Method("RemoveListener", &E::RemoveListener, {"id"})
        .Method("RemoveAllListeners", &E::RemoveAllListeners)
        .Method("Invoke", &E::Invoke)
        .Method("GetListenerCount", &E::GetListenerCount);
}

}  // namespace

void RegisterEventTypes() {
    RegisterEvent<>("UIEvent", "Listeners without arguments (button clicks).");
    RegisterEvent<bool>("UIEventBool", "Listeners of a bool (toggle changes).");
    RegisterEvent<float>("UIEventFloat", "Listeners of a float (slider changes).");
    RegisterEvent<int>("UIEventInt", "Listeners of an integer.");
    RegisterEvent<std::string>("UIEventString", "Listeners of a text.");
    RegisterEvent<Vector2>("UIEventVector2", "Listeners of a 2D vector (scroll positions).");
}

}  // namespace platform
