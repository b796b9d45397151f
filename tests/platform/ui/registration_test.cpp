// The widgets as scene files and scripts reach them: through the type registry only.
#include <gtest/gtest.h>

#include <vector>

#include "platform/core/scene_object.h"
#include "platform/core/world.h"
#include "platform/reflect/type_registry.h"
#include "platform/reflect/value.h"
#include "platform/tween/tween_manager.h"
#include "platform/ui/button.h"
#include "platform/ui/canvas_group.h"
#include "platform/ui/image.h"
#include "platform/ui/slider.h"
#include "platform/ui/text.h"
#include "platform/ui/toggle.h"
#include "platform/ui/ui_module.h"

namespace platform {
namespace {

// A missing type throws with its name, so callers can chain FindProperty or Call on the result
// without a null check.
const TypeInfo& Type(const char* name) {
    const TypeInfo* t = TypeRegistry::Instance().Find(name);
    if (!t) throw std::runtime_error(std::string("not registered: ") + name);
    return *t;
}

// Writes a property the way a scene file would, by type and property name. The fatal assertion
// needs a function returning void, so the helper has no result and callers read the value back
// themselves.
void SetProperty(Object* self, const char* type, const char* property, const Value& v) {
    const PropertyInfo* p = Type(type).FindProperty(property);
    ASSERT_NE(p, nullptr) << type << "." << property;
    EXPECT_TRUE(p->IsSerialized()) << type << "." << property << " is settable from scene files";
    p->Set(self, v);
}

class UIRegistration : public ::testing::Test {
protected:
    // The comma expression runs the registration for its side effect while the member is
    // initialized. Members are built in declaration order, so the registry is filled before the
    // world exists and before a test body looks up a type.
    bool registered = (platform::RegisterPlatformUiModule(), true);
    World world;
};

TEST_F(UIRegistration, WidgetsAreCreatedByNameAndTheirFieldsSetThroughTheRegistry) {
    SceneObject* go = SceneObject::CreateObject("Widgets", nullptr, true);
    struct Case {
        const char* type;
        const char* property;
        Value value;
    };
    // Rows for one type share a component, so their order matters for the slider: its value is
    // clamped to its range, and 12 would be cut to the default maximum of 1 if maxValue were not
    // raised to 20 first.
    const Case cases[] = {
        {"CanvasGroup", "alpha", 0.25f},
        {"CanvasGroup", "interactable", false},
        {"CanvasGroup", "blocksRaycasts", false},
        {"Text", "text", "开始游戏"},
        {"Text", "fontSize", 28},
        {"Text", "alignment", 4},
        {"Text", "color", Color(1, 0, 0, 1)},
        {"Image", "raycastTarget", false},
        {"Image", "type", 3},
        {"Image", "fillAmount", 0.5f},
        {"Slider", "maxValue", 20.0f},
        {"Slider", "value", 12.0f},
        {"Toggle", "isOn", true},
        {"Button", "interactable", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.type) + "." + c.property);
        // The first row of a type adds the component and later rows find it again, so the settings
        // pile up on one object and can be checked together after the loop.
        Component* component = go->GetComponent(c.type);
        if (!component) component = go->AddComponent(c.type);
        ASSERT_NE(component, nullptr);
        SetProperty(component, c.type, c.property, c.value);
        const Value got = Type(c.type).FindProperty(c.property)->Get(component);
        if (c.value.IsNumber())  // enums read back as enum values
            EXPECT_DOUBLE_EQ(got.AsFloat(), c.value.AsFloat());
        else
            EXPECT_EQ(got, c.value);
    }
    // The typed getters show that the registry wrote the widgets' real state. The plain numbers
    // stand for enum values here: 4 set as alignment is MiddleCenter and 3 set as type is Filled.
    EXPECT_FLOAT_EQ(go->GetComponent<CanvasGroup>()->alpha(), 0.25f);
    EXPECT_EQ(go->GetComponent<Text>()->alignment(), TextAnchor::MiddleCenter);
    EXPECT_EQ(go->GetComponent<Image>()->type(), Image::Type::Filled);
    EXPECT_FLOAT_EQ(go->GetComponent<Slider>()->value(), 12.0f);
    EXPECT_EQ(go->AddComponent("Graphic"), nullptr) << "abstract bases are not components of their own";
}

// A script reads button.onClick and adds a function: the button's own list must get it.
TEST_F(UIRegistration, ScriptListenersReachTheWidgetsOwnEvents) {
    SceneObject* go = SceneObject::CreateObject("Button", nullptr, true);
    auto* button = go->AddComponent<Button>();
    auto* toggle = go->AddComponent<Toggle>();
    int clicks = 0;
    std::vector<bool> changes;
    const Value listeners[] = {Value(Callable::FromFunction([&](std::span<const Value>) {
        ++clicks;
        return Value();
    }))};
    Value onClick = Type("Button").FindProperty("onClick")->Get(button);
    // The event read from the property is itself the receiver of the call. The span holds the
    // arguments of AddListener, so one listener means one element.
    Type("UIEvent").Call(onClick, "AddListener", listeners);
    // A toggle's event carries the new state as its first argument, while the button's listener
    // above ignores its arguments.
    const Value toggleListener[] = {Value(Callable::FromFunction([&](std::span<const Value> args) {
        changes.push_back(args[0].AsBool());
        return Value();
    }))};
    Value onChanged = Type("Toggle").FindProperty("onValueChanged")->Get(toggle);
    Type("UIEventBool").Call(onChanged, "AddListener", toggleListener);

    // One widget is clicked from C++ and the other through the registry; both must reach the
    // listeners added by script. The toggle starts off, so its single click reports true.
    button->Click();
    Type("Toggle").Call(toggle, "Click", {});
    EXPECT_EQ(clicks, 1);
    EXPECT_EQ(changes, (std::vector<bool>{true}));
    // The value fetched before the click still refers to the button's list, so clearing it
    // silences the next click and the count stays at 1.
    Type("UIEvent").Call(onClick, "RemoveAllListeners", {});
    button->Click();
    EXPECT_EQ(clicks, 1);
}

// Cloning treats three kinds of state differently: a reference to a component inside the template
// is redirected to its counterpart in the copy, plain flags are carried over, and listeners added
// in code stay behind.
TEST_F(UIRegistration, InstantiatedWidgetsPointInsideTheCopyAndStartWithoutListeners) {
    SceneObject* prefab = SceneObject::CreateTemplate("OkButton", true);
    auto* image = prefab->AddComponent<Image>();
    auto* button = prefab->AddComponent<Button>();
    button->SetTargetGraphic(image);
    button->SetInteractable(false);
    button->onClick().AddListener([] {});
    SceneObject* copy = Object::Instantiate(*prefab);
    ASSERT_NE(copy, nullptr);
    auto* copiedButton = copy->GetComponent<Button>();
    ASSERT_NE(copiedButton, nullptr);
    EXPECT_EQ(copiedButton->targetGraphic(), copy->GetComponent<Image>());
    EXPECT_FALSE(copiedButton->interactable());
    EXPECT_EQ(copiedButton->onClick().GetListenerCount(), 0);
    // Each button needs an event of its own. If the two shared one, a listener added to the copy
    // would also fire for the template.
    EXPECT_FALSE(copiedButton->onClick().SameAs(button->onClick()));
}

TEST_F(UIRegistration, ScriptsBuildAndKillTweens) {
    auto* group = SceneObject::CreateObject("Fade", nullptr, true)->AddComponent<CanvasGroup>();
    group->SetAlpha(0.0f);
    const TypeInfo& uiTweens = Type("UITweens");
    const TypeInfo& tween = Type("Tween");
    // The group to fade, the end alpha 1 and the duration of 1 second, in the order DOFade takes
    // them.
    const Value fadeArgs[] = {Value(group), Value(1.0f), Value(1.0f)};
    Value fade = uiTweens.CallStatic("DOFade", fadeArgs);
    Value sequence = Type("TweenManager").CallStatic("CreateSequence", {});
    int done = 0;
    const Value append[] = {fade};
    tween.Call(sequence, "Append", append);
    const Value callback[] = {Value(Callable::FromFunction([&](std::span<const Value>) {
        ++done;
        return Value();
    }))};
    // Appended after the fade, the callback is due only when the fade's full second has passed,
    // and it adds nothing to the sequence's duration.
    tween.Call(sequence, "AppendCallback", callback);
    const Value target[] = {Value(group)};
    // Kill finds tweens by their target, so the sequence is given the group as its own.
    tween.Call(sequence, "SetTarget", target);
    EXPECT_FLOAT_EQ(tween.Call(sequence, "Duration", {}).AsFloat(), 1.0f);

    world.SetClock(ClockMode::Virtual);
    world.SetVirtualStep(0.25);
    // Two steps of 0.25 s reach the middle of the fade. With the default out-quad ease, alpha is 1
    // - (1 - 0.5)^2 = 0.75.
    world.RunFrames(2);
    EXPECT_FLOAT_EQ(group->alpha(), 0.75f);
    // The count is 1 for the whole sequence; the fade nested in it is not counted again.
    EXPECT_EQ(Type("TweenManager").CallStatic("Kill", target).AsInt(), 1);
    // Four more frames would carry the sequence past its end at 1 s, so an unchanged alpha and a
    // callback that never ran show that both parts stopped.
    world.RunFrames(4);
    EXPECT_FLOAT_EQ(group->alpha(), 0.75f);
    EXPECT_EQ(done, 0);
}

}  // namespace
}  // namespace platform
