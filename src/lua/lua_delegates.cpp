/*
 * Registers with the reflection system the types that cross between engine and Lua callbacks:
 * first the contact records passed as arguments, then the delegate types. Each delegate is
 * registered under its C++ type name with its parameter names, in the order in which the arguments
 * are passed. LuaBehaviour and the behaviour-tree tasks use several of these types to call
 * functions of their tables and modules.
 */
#include "lua/lua_delegates.h"

#include "platform/audio/audio_clip.h"
#include "platform/content/content_system.h"
#include "platform/content/skeleton_data_asset.h"
#include "platform/content/video_clip.h"
#include "platform/core/scene_object.h"
#include "platform/graphics/material.h"
#include "platform/graphics/sprite.h"
#include "platform/graphics/texture_2d.h"
#include "platform/reflect/type_builder.h"

// A delegate added to the header needs its own line here to be registered; nothing in this
// function finds the types by itself.
void RegisterLuaDelegatesTypes() {
    using namespace platform;
    // The contact records the per-object Lua callbacks receive; scripts read them as value types.
    Register<ColliderInfo>("ColliderInfo")
        .Doc("The other party of a trigger contact.")
        .Field("sceneObject", &ColliderInfo::sceneObject)
        .Field("collider", &ColliderInfo::collider)
        .Field("isTrigger", &ColliderInfo::isTrigger);
    // The 3D and 2D points expose the same two field names, so a script can read point and normal
    // without knowing which kind of contact it was given.
    Register<ContactPoint>("ContactPoint")
        .Field("point", &ContactPoint::point)
        .Field("normal", &ContactPoint::normal);
    Register<ContactPoint2D>("ContactPoint2D")
        .Field("point", &ContactPoint2D::point)
        .Field("normal", &ContactPoint2D::normal);
    // "sceneObject" is computed from other on each read, which lets a script write
    // collision.sceneObject instead of collision.other.sceneObject. It is given a getter only.
    Register<Collision>("Collision")
        .Doc("A 3D contact.")
        .Field("other", &Collision::other)
        .Field("relativeVelocity", &Collision::relativeVelocity)
        .Field("contacts", &Collision::contacts)
        .Property("sceneObject", [](const Collision& c) { return c.other.sceneObject.Get(); });
    // Mirrors the field names of Collision, shortcut included, but its contacts are the 2D kind.
    Register<Collision2D>("Collision2D")
        .Doc("A 2D contact.")
        .Field("other", &Collision2D::other)
        .Field("relativeVelocity", &Collision2D::relativeVelocity)
        .Field("contacts", &Collision2D::contacts)
        .Property("sceneObject", [](const Collision2D& c) { return c.other.sceneObject.Get(); });

    // No parameter list is given, as this delegate has no arguments to name.
    RegisterDelegate<LuaDelegateVoid>("LuaDelegateVoid");
    RegisterDelegate<LuaDelegateInt>("LuaDelegateInt", {"arg1"});
    // The names follow argument positions: "arg1" is the first argument and "args" the second.
    // Changing a signature means changing its list here as well.
    RegisterDelegate<LuaDelegateIntVector>("LuaDelegateIntVector", {"arg1", "args"});
    RegisterDelegate<LuaDelegateString>("LuaDelegateString", {"arg1"});
    RegisterDelegate<LuaDelegateStringString>("LuaDelegateStringString", {"arg1", "arg2"});
    RegisterDelegate<LuaDelegateBool>("LuaDelegateBool", {"state"});
    RegisterDelegate<LuaDelegateFloat>("LuaDelegateFloat", {"delta"});
    RegisterDelegate<LuaDelegateFloatFloat>("LuaDelegateFloatFloat", {"arg1", "arg2"});
    RegisterDelegate<LuaDelegateVector>("LuaDelegateVector", {"delta"});
    RegisterDelegate<LuaDelegateVector2>("LuaDelegateVector2", {"arg1", "arg2"});
    RegisterDelegate<LuaDelegateObject>("LuaDelegateObject", {"obj"});
    RegisterDelegate<LuaDelegateKeyCode>("LuaDelegateKeyCode", {"key"});
    RegisterDelegate<LuaDelegateObjectInteger>("LuaDelegateObjectInteger", {"go", "arg"});
    RegisterDelegate<LuaDelegateObjectDoubleInt>("LuaDelegateObjectDoubleInt", {"go", "arg1", "arg2"});
    // The first argument is named "go", as in the two object delegates above, and the event data
    // follows it.
    RegisterDelegate<UIEventDataDelegate>("UIEventDataDelegate", {"go", "eventData"});
    RegisterDelegate<LuaDelegateInt2>("LuaDelegateInt2", {"arg1", "arg2"});
    RegisterDelegate<LuaDelegateInt2UInt>("LuaDelegateInt2UInt", {"arg1", "arg2", "arg3"});
    // The empty list stands in for the parameter names, so that the text after it lands in the
    // description argument, as with Bool_Lua_Fun in the behaviour-tree action.
    RegisterDelegate<LuaDelegateCreateTable>("LuaDelegateCreateTable", {}, "Returns a Lua table.");
    // The plain method call: "self" is the instance table. LuaBehaviour uses it for its lifecycle
    // and per-frame functions, the behaviour-tree tasks for their module functions.
    RegisterDelegate<LuaDelegateCallSelf>("LuaDelegateCallSelf", {"self"});
    // These four add one contact argument after "self" and are the types
    // LuaBehaviour::CallSelfWith is instantiated with: Collision records for the collision
    // callbacks, ColliderInfo for the triggers.
    RegisterDelegate<LuaDelegateCallSelfCollision>("LuaDelegateCallSelfCollision", {"self", "collision"});
    RegisterDelegate<LuaDelegateCallSelfCollision2D>("LuaDelegateCallSelfCollision2D", {"self", "collision"});
    RegisterDelegate<LuaDelegateCallSelfCollider>("LuaDelegateCallSelfCollider", {"self", "collider"});
    RegisterDelegate<LuaDelegateCallSelfCollider2D>("LuaDelegateCallSelfCollider2D", {"self", "collider"});
    // The load callbacks name what was requested first and the loaded result last, so one handler
    // can serve several requests and tell them apart by the first argument.
    RegisterDelegate<LuaHandleLoadPrefab>("LuaHandleLoadPrefab", {"asset", "obj"});
    RegisterDelegate<LuaHandleLoadTexture>("LuaHandleLoadTexture", {"asset", "tex"});
    RegisterDelegate<LuaHandleLoadSprite>("LuaHandleLoadSprite", {"asset", "obj"});
    RegisterDelegate<LuaHandleLoadSpriteArray>("LuaHandleLoadSpriteArray", {"asset", "objs"});
    // An atlas sprite is identified by two names, so the result moves to the third position.
    RegisterDelegate<LuaHandleLoadAtlasSprite>("LuaHandleLoadAtlasSprite",
                                               {"atlasName", "spriteName", "obj"});
    RegisterDelegate<LuaHandleLoadMaterial>("LuaHandleLoadMaterial", {"asset", "mat"});
    RegisterDelegate<LuaHandleLoadAudioClip>("LuaHandleLoadAudioClip", {"asset", "clip"});
    RegisterDelegate<LuaHandleLoadVideoClip>("LuaHandleLoadVideoClip", {"asset", "clip"});
    RegisterDelegate<LuaHandleLoadScene>("LuaHandleLoadScene", {"asset", "scene"});
    // Three arguments: the scroller, the view and the index of the data, in that order.
    RegisterDelegate<LuaDelegateRefreshScrollerDataView>("LuaDelegateRefreshScrollerDataView",
                                                         {"scroller", "dataView", "dataIndex"});
    RegisterDelegate<LuaDelegateSpinePlayComplated>("LuaDelegateSpinePlayComplated", {"animationName"});
    // The three values arrive as separate arguments and not as one event record.
    RegisterDelegate<LuaDelegateAnimationEvent>("LuaDelegateAnimationEvent",
                                                {"stringValue", "intValue", "floatValue"});
    RegisterDelegate<LuaDelegatePathFindingComplete>("LuaDelegatePathFindingComplete", {"result", "nodes"});
    // Follows the order of the load callbacks above, request first and result second, although its
    // type name has a different prefix.
    RegisterDelegate<LuaDelagateLoadSpineSkeletonData>("LuaDelagateLoadSpineSkeletonData", {"asset", "data"});
    RegisterDelegate<LuaHandleLoadWebSprite>("LuaHandleLoadWebSprite", {"path", "obj"});
    // The target comes first, so one handler can serve several targets and then tell state and
    // event apart by name.
    RegisterDelegate<LuaAnimatorPostEvent>("LuaAnimatorPostEvent", {"target", "stateName", "eventName"});
}
