/*
 * Plays a paired front or back action on the guests below this object. The operations differ only
 * in the two action names they pass to one shared walk, which picks a side for each controller.
 */
#include "anim/home_test.h"

#include "anim/spine_play_controller.h"
#include "platform/core/scene_object.h"
#include "platform/core/transform.h"
#include "platform/reflect/type_builder.h"

using namespace platform;

void HomeTest::PlayAll(const char* front, const char* back) {
    for (SpinePlayController* c : sceneObject().GetComponentsInChildren<SpinePlayController>(true)) {
        // A controller on this very object is left out.
        if (c == nullptr || &c->sceneObject() == &sceneObject()) continue;
        Transform* parent = c->transform().parent();
        // The parent's local y decides: 0.5 gives the front action, 0 or -0.5 the back one.
        float y = parent ? parent->localPosition().y : 0.0f;
        c->Play(y > 0.0f ? front : back, true);
    }
}

void HomeTest::PlayGuestsSitIdle() {
    PlayAll("sit_front", "sit_back");
}
void HomeTest::PlayGuestsSitIdle2() {
    PlayAll("sit_front_s1", "sit_back_s1");
}
void HomeTest::PlayGuestEat() {
    PlayAll("eat_front", "eat_back");
}

void RegisterHomeTestTypes() {
    Register<HomeTest>("HomeTest")
        .Base<Behaviour>()
        .Doc("Plays sitting and eating actions on the guests below.")
        .Method("PlayGuestsSitIdle", &HomeTest::PlayGuestsSitIdle)
        .Method("PlayGuestsSitIdle2", &HomeTest::PlayGuestsSitIdle2)
        .Method("PlayGuestEat", &HomeTest::PlayGuestEat);
}
