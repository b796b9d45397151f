#pragma once
// The typed Lua callables: the contract between the host parts that call back into scripts and the
// scripts. Each holds one Lua function with a fixed parameter list; a Lua value that is not a function (or
// nil) gives an empty callable, which callers test before calling. Calls run on the main thread; see
// platform::LuaFunction for Call (logs failures under a prefix), TryCall and operator() (throws).
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/core/collision.h"
#include "platform/input/key_code.h"
#include "platform/lua/lua_function.h"
#include "platform/lua/lua_ref.h"
#include "platform/math/vector2.h"
#include "platform/math/vector3_int.h"
#include "platform/ui/pointer_event_data.h"

namespace platform {
class Object;
class SceneObject;
class Component;
class Texture2D;
class Sprite;
class Material;
class AudioClip;
class VideoClip;
class SkeletonDataAsset;
struct SceneInstance;
}  // namespace platform

// The Lua table a callable receives as `self`.
using LuaTableRef = std::shared_ptr<platform::LuaTable>;

#define GS_LUA_DELEGATE(Name, ...)                     \
    struct Name : platform::LuaFunction<__VA_ARGS__> { \
        using LuaFunction::LuaFunction;                \
    }

GS_LUA_DELEGATE(LuaDelegateVoid, void());
GS_LUA_DELEGATE(LuaDelegateInt, void(int));
GS_LUA_DELEGATE(LuaDelegateIntVector, void(int, const platform::Vector2&));
GS_LUA_DELEGATE(LuaDelegateString, void(const std::string&));
GS_LUA_DELEGATE(LuaDelegateStringString, void(const std::string&, const std::string&));
GS_LUA_DELEGATE(LuaDelegateBool, void(bool));
GS_LUA_DELEGATE(LuaDelegateFloat, void(float));
GS_LUA_DELEGATE(LuaDelegateFloatFloat, void(float, float));
GS_LUA_DELEGATE(LuaDelegateVector, void(const platform::Vector2&));
GS_LUA_DELEGATE(LuaDelegateVector2, void(const platform::Vector2&, const platform::Vector2&));
GS_LUA_DELEGATE(LuaDelegateObject, void(platform::SceneObject*));
GS_LUA_DELEGATE(LuaDelegateKeyCode, void(platform::KeyCode));
GS_LUA_DELEGATE(LuaDelegateObjectInteger, void(platform::SceneObject*, int));
GS_LUA_DELEGATE(LuaDelegateObjectDoubleInt, void(platform::SceneObject*, int, int));
GS_LUA_DELEGATE(UIEventDataDelegate, void(platform::SceneObject*, const platform::PointerEventData&));
GS_LUA_DELEGATE(LuaDelegateInt2, void(int, int));
GS_LUA_DELEGATE(LuaDelegateInt2UInt, void(int, int, std::uint32_t));
GS_LUA_DELEGATE(LuaDelegateCreateTable, LuaTableRef());
GS_LUA_DELEGATE(LuaDelegateCallSelf, void(const LuaTableRef&));
GS_LUA_DELEGATE(LuaDelegateCallSelfCollision, void(const LuaTableRef&, const platform::Collision&));
GS_LUA_DELEGATE(LuaDelegateCallSelfCollision2D, void(const LuaTableRef&, const platform::Collision2D&));
GS_LUA_DELEGATE(LuaDelegateCallSelfCollider, void(const LuaTableRef&, const platform::ColliderInfo&));
GS_LUA_DELEGATE(LuaDelegateCallSelfCollider2D, void(const LuaTableRef&, const platform::ColliderInfo&));
GS_LUA_DELEGATE(LuaHandleLoadPrefab, void(const std::string&, platform::SceneObject*));
GS_LUA_DELEGATE(LuaHandleLoadTexture, void(const std::string&, platform::Texture2D*));
GS_LUA_DELEGATE(LuaHandleLoadSprite, void(const std::string&, platform::Sprite*));
// The array is absent (nil to scripts) when the load failed; an empty array is a load that found nothing.
GS_LUA_DELEGATE(LuaHandleLoadSpriteArray,
                void(const std::string&, const std::optional<std::vector<platform::Sprite*>>&));
GS_LUA_DELEGATE(LuaHandleLoadAtlasSprite, void(const std::string&, const std::string&, platform::Sprite*));
GS_LUA_DELEGATE(LuaHandleLoadMaterial, void(const std::string&, platform::Material*));
GS_LUA_DELEGATE(LuaHandleLoadAudioClip, void(const std::string&, platform::AudioClip*));
GS_LUA_DELEGATE(LuaHandleLoadVideoClip, void(const std::string&, platform::VideoClip*));
GS_LUA_DELEGATE(LuaHandleLoadScene, void(const std::string&, const platform::SceneInstance&));
// `scroller` is the UIScrollerView component.
GS_LUA_DELEGATE(LuaDelegateRefreshScrollerDataView, void(platform::Component*, platform::SceneObject*, int));
GS_LUA_DELEGATE(LuaDelegateSpinePlayComplated, void(const std::string&));
GS_LUA_DELEGATE(LuaDelegateAnimationEvent, void(const std::string&, int, float));
GS_LUA_DELEGATE(LuaDelegatePathFindingComplete, void(bool, const std::vector<platform::Vector3Int>&));
GS_LUA_DELEGATE(LuaDelagateLoadSpineSkeletonData, void(const std::string&, platform::SkeletonDataAsset*));
GS_LUA_DELEGATE(LuaHandleLoadWebSprite, void(const std::string&, platform::Texture2D*));
// `target` is the animator component.
GS_LUA_DELEGATE(LuaAnimatorPostEvent, void(platform::Component*, const std::string&, const std::string&));

#undef GS_LUA_DELEGATE
