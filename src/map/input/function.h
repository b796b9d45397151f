#pragma once
// Small utilities for the scripts and the joysticks: activation, object paths, UI coordinates against the
// UI root's main canvas, and time stamps. A service singleton; the utilities are static.
#include <cstdint>
#include <string>

#include "platform/core/ref.h"
#include "platform/math/vector2.h"
#include "shell/singleton.h"

namespace platform {
class Canvas;
class RectTransform;
class SceneObject;
class Transform;
}  // namespace platform

class Function : public Singleton<Function> {
public:
    // Changes the object's own active state only when it differs.
    static void SetActive(platform::SceneObject* obj, bool flag);
    static void SetActive(platform::Transform* trn, bool flag);
    // Names from the root down joined by "/"; empty for no object.
    static std::string GetPath(platform::SceneObject* obj);
    // Screen point -> local point in the main canvas's root canvas rectangle; (0, 0) without them.
    static platform::Vector2 ViewToUIPoint(const platform::Vector2& viewPos);
    // World offset of target from the main canvas in its units; (0, 0) without a main canvas.
    static platform::Vector2 UIOffsetForMainCanvas(platform::Transform* target);
    static platform::Vector2 TwoUIOffset(platform::Transform* main, platform::Transform* target);
    // Whole seconds as "HH:MM:SS" (hours may exceed two digits).
    static std::string SecondToMathTime(float val);
    static std::int64_t GetTimeStampSecond();
    static std::int64_t GetTimeStampMilliSecond();
    // Local date-time "yyyy-MM-dd HH:mm:ss.fff" of 1970-01-01 UTC plus st milliseconds.
    static std::string TimeStampMilliSecondToTime(float st);
    // Does not read its argument: the current UTC time in whole seconds (what the scripts have relied on).
    static std::int64_t TimeToTimeStampMilliSecond(const std::string& time);

    Function& operator=(const Function& o) {
        Singleton<Function>::operator=(o);
        return *this;
    }

private:
    // The UI root's main canvas and the canvas above it, looked up on first use.
    static platform::RectTransform* MainRect();
    static platform::Canvas* MainCanvas();
    platform::Ref<platform::RectTransform> mainRectTransform;
    platform::Ref<platform::Canvas> _canvas;
};
