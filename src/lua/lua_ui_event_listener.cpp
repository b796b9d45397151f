/*
 * Passes pointer and drag notifications of a UI element on to callbacks that scripts assign. Each
 * handler hands its own callback field to Forward, which adds the scene object as first argument.
 * Scripts obtain the component through Get, then set the fields they need.
 */
#include "lua/lua_ui_event_listener.h"

#include "platform/core/scene_object.h"
#include "platform/reflect/type_builder.h"

// Reuses a listener already on the object, so callbacks assigned earlier stay in place and
// repeated calls add no second component. A null object gives null.
LuaUIEventListener* LuaUIEventListener::Get(platform::SceneObject* go) {
    if (!go) return nullptr;
    if (auto* existing = go->GetComponent<LuaUIEventListener>()) return existing;
    return go->AddComponent<LuaUIEventListener>();
}

// An unassigned callback is skipped, so scripts set only the events they care about.
void LuaUIEventListener::Forward(const UIEventDataDelegate& callback,
                                 const platform::PointerEventData& eventData) {
    if (callback) callback(&sceneObject(), eventData);
}

// This handler and the seven below differ only in the field they forward to; a new event needs a
// field, a handler and both registrations at the end.
void LuaUIEventListener::OnPointerClick(const platform::PointerEventData& e) {
    Forward(onPointerClick, e);
}
void LuaUIEventListener::OnPointerDown(const platform::PointerEventData& e) {
    Forward(onPointerDown, e);
}
void LuaUIEventListener::OnPointerEnter(const platform::PointerEventData& e) {
    Forward(onPointerEnter, e);
}
void LuaUIEventListener::OnPointerExit(const platform::PointerEventData& e) {
    Forward(onPointerExit, e);
}
void LuaUIEventListener::OnPointerUp(const platform::PointerEventData& e) {
    Forward(onPointerUp, e);
}
void LuaUIEventListener::OnBeginDrag(const platform::PointerEventData& e) {
    Forward(onBeginDrag, e);
}
void LuaUIEventListener::OnDrag(const platform::PointerEventData& e) {
    Forward(onDrag, e);
}
void LuaUIEventListener::OnEndDrag(const platform::PointerEventData& e) {
    Forward(onEndDrag, e);
}

// The fields are registered so that scripts can assign functions to them by name. Each
// NotSerialized applies to the field before it, since a callback exists only at run time and is
// not data to store. The handlers are registered too, so a script can invoke one directly with its
// own eventData.
void RegisterLuaUiEventListenerTypes() {
    using namespace platform;
    Register<LuaUIEventListener>("LuaUIEventListener")
        .Base<Behaviour>()
        .Doc("Forwards pointer and drag notifications of a UI element to Lua functions (go, eventData).")
        .StaticMethod("Get", &LuaUIEventListener::Get, {"go"})
        .Field("onPointerClick", &LuaUIEventListener::onPointerClick)
        .NotSerialized()
        .Field("onPointerDown", &LuaUIEventListener::onPointerDown)
        .NotSerialized()
        .Field("onPointerEnter", &LuaUIEventListener::onPointerEnter)
        .NotSerialized()
        .Field("onPointerExit", &LuaUIEventListener::onPointerExit)
        .NotSerialized()
        .Field("onPointerUp", &LuaUIEventListener::onPointerUp)
        .NotSerialized()
        .Field("onBeginDrag", &LuaUIEventListener::onBeginDrag)
        .NotSerialized()
        .Field("onDrag", &LuaUIEventListener::onDrag)
        .NotSerialized()
        .Field("onEndDrag", &LuaUIEventListener::onEndDrag)
        .NotSerialized()
        .Method("OnPointerClick", &LuaUIEventListener::OnPointerClick, {"eventData"})
        .Method("OnPointerDown", &LuaUIEventListener::OnPointerDown, {"eventData"})
        .Method("OnPointerEnter", &LuaUIEventListener::OnPointerEnter, {"eventData"})
        .Method("OnPointerExit", &LuaUIEventListener::OnPointerExit, {"eventData"})
        .Method("OnPointerUp", &LuaUIEventListener::OnPointerUp, {"eventData"})
        .Method("OnBeginDrag", &LuaUIEventListener::OnBeginDrag, {"eventData"})
        .Method("OnDrag", &LuaUIEventListener::OnDrag, {"eventData"})
        .Method("OnEndDrag", &LuaUIEventListener::OnEndDrag, {"eventData"});
}
