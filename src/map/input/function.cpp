/*
 * Gives scripts small static helpers plus UI coordinate conversions that share two references
 * cached on the singleton instance. MainRect finds the UI root's canvas rectangle through
 * reflection, MainCanvas derives the canvas from it, and the conversions build on these two. A
 * failed lookup is tried again on the next call, so conversions made before the UI root exists
 * return (0, 0) and later ones can succeed.
 */
#include "map/input/function.h"

#include <chrono>
#include <cmath>
#include <cstdio>
#include <ctime>

#include "platform/core/object.h"
#include "platform/core/rect_transform.h"
#include "platform/core/scene_object.h"
#include "platform/reflect/type_builder.h"
#include "platform/reflect/type_registry.h"
#include "platform/ui/canvas.h"
#include "shell/logger.h"

using namespace platform;

// Null is ignored, here and in the Transform overload, which forwards to this one.
void Function::SetActive(SceneObject* obj, bool flag) {
    if (obj && obj->activeSelf() != flag) obj->SetActive(flag);
}

void Function::SetActive(Transform* trn, bool flag) {
    if (trn) SetActive(&trn->sceneObject(), flag);
}

std::string Function::GetPath(SceneObject* obj) {
    if (!obj) return {};
    std::string path = obj->name();
    // Each parent goes in front on the way up: "Button", then "Panel/Button", then
    // "Root/Panel/Button".
    for (Transform* t = obj->transform().parent(); t; t = t->parent())
        path = t->sceneObject().name() + "/" + path;
    return path;
}

RectTransform* Function::MainRect() {
    Function* self = instance();
    if (!self->mainRectTransform.Get()) {
        // The UI root sits above this subsystem (its global switch is ours): reach it by its script face.
        const TypeInfo* rootType = TypeRegistry::Instance().Find("UIRootHelper");
        const PropertyInfo* mainCanvas = rootType ? rootType->FindProperty("MainCanvas") : nullptr;
        // An unregistered type or property leaves mainCanvas null; the loop then gets an empty
        // list and the scan over all behaviours is spared.
        for (Behaviour* b : mainCanvas ? Object::FindObjectsOfType<Behaviour>() : std::vector<Behaviour*>{}) {
            if (TypeRegistry::Instance().TypeOf(b) != rootType) continue;
            self->mainRectTransform =
                Ref<RectTransform>(dynamic_cast<RectTransform*>(mainCanvas->Get(b).AsObject()));
            // The first UI root found decides, even when its property holds no RectTransform and
            // the reference ends up null.
            break;
        }
    }
    return self->mainRectTransform.Get();
}

Canvas* Function::MainCanvas() {
    Function* self = instance();
    if (!self->_canvas.Get())
        if (RectTransform* rt = MainRect()) self->_canvas = Ref<Canvas>(Canvas::Find(*rt));
    return self->_canvas.Get();
}

Vector2 Function::ViewToUIPoint(const Vector2& viewPos) {
    Canvas* canvas = MainCanvas();
    auto* rect = canvas ? dynamic_cast<RectTransform*>(&canvas->transform()) : nullptr;
    if (!rect) return {};
    // Screen-space canvases lie on the screen: their world coordinates are screen pixels.
    const Vector3 local = rect->InverseTransformPoint({viewPos.x, viewPos.y, 0.0f});
    return {local.x, local.y};
}

Vector2 Function::UIOffsetForMainCanvas(Transform* target) {
    RectTransform* main = MainRect();
    if (!main || !target) return {};
    const Vector3 d = target->position() - main->position();
    const Vector3 s = main->lossyScale();
    // Dividing by the canvas scale turns world units into canvas units: an offset of (200, 100)
    // under scale 2 gives (100, 50). An axis with zero scale yields 0.
    return {s.x != 0.0f ? d.x / s.x : 0.0f, s.y != 0.0f ? d.y / s.y : 0.0f};
}

Vector2 Function::TwoUIOffset(Transform* main, Transform* target) {
    // The canvas position cancels out, leaving the vector from main to target. A null argument
    // counts as an offset of (0, 0).
    return UIOffsetForMainCanvas(target) - UIOffsetForMainCanvas(main);
}

std::string Function::SecondToMathTime(float val) {
    const long long s = static_cast<long long>(std::trunc(val));
    char out[48];
    // 3725.9 is cut to 3725 and prints 01:02:05; 360000 prints 100:00:00.
    std::snprintf(out, sizeof out, "%02lld:%02lld:%02lld", s / 3600, s % 3600 / 60, s % 60);
    return out;
}

namespace {
double SinceEpoch(double unitsPerSecond) {
    using namespace std::chrono;
    // Counted in double so the fraction survives until the callers round.
    return duration<double>(system_clock::now().time_since_epoch()).count() * unitsPerSecond;
}
}  // namespace

std::int64_t Function::GetTimeStampSecond() {
    // Rounds to nearest, so 10.6 gives 11: the stamp can be up to half a second ahead of the
    // clock.
    return static_cast<std::int64_t>(std::nearbyint(SinceEpoch(1.0)));  // ties to even
}

std::int64_t Function::GetTimeStampMilliSecond() {
    return static_cast<std::int64_t>(std::nearbyint(SinceEpoch(1000.0)));
}

std::string Function::TimeStampMilliSecondToTime(float st) {
    const auto ms = static_cast<long long>(st);
    // 1500 ms splits into 1 second for the calendar fields and 500 for the last three digits.
    const std::time_t secs = static_cast<std::time_t>(ms / 1000);
    std::tm local{};
    localtime_r(&secs, &local);
    char out[64];
    // tm counts years from 1900 and months from 0, hence the two corrections.
    std::snprintf(out, sizeof out, "%04d-%02d-%02d %02d:%02d:%02d.%03lld", local.tm_year + 1900,
                  local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec, ms % 1000);
    Logger::Info(std::string("时间戳转时间:") + out);
    return out;
}

std::int64_t Function::TimeToTimeStampMilliSecond(const std::string& time) {
    Logger::Info("TimeToTimeStampMilliSecond " + time);
    return GetTimeStampSecond();
}

// SetActive has two overloads, so each entry names its signature to pick one.
void RegisterFunctionTypes() {
    Register<Function>("Function")
        .Base<Behaviour>()
        .Doc("Small utilities: activation, object paths, UI coordinates, time stamps.")
        .StaticMethod("SetActive", Overload<void(SceneObject*, bool)>(&Function::SetActive), {"obj", "flag"})
        .StaticMethod("SetActive", Overload<void(Transform*, bool)>(&Function::SetActive), {"trn", "flag"})
        .StaticMethod("GetPath", &Function::GetPath, {"obj"})
        .StaticMethod("ViewToUIPoint", &Function::ViewToUIPoint, {"viewPos"})
        .StaticMethod("UIOffsetForMainCanvas", &Function::UIOffsetForMainCanvas, {"target"})
        .StaticMethod("TwoUIOffset", &Function::TwoUIOffset, {"main", "target"})
        .StaticMethod("SecondToMathTime", &Function::SecondToMathTime, {"val"})
        .StaticMethod("GetTimeStampSecond", &Function::GetTimeStampSecond)
        .StaticMethod("GetTimeStampMilliSecond", &Function::GetTimeStampMilliSecond)
        .StaticMethod("TimeStampMilliSecondToTime", &Function::TimeStampMilliSecondToTime, {"st"})
        .StaticMethod("TimeToTimeStampMilliSecond", &Function::TimeToTimeStampMilliSecond, {"time"});
}
