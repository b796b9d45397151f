/*
 * Tests the widgets' own rules through their C++ interface, mostly without running frames, so a
 * setter's effect has to be visible as soon as it returns. Objects are linked by parent and child,
 * and groups and canvases are looked up along that chain from the widget upwards. Listeners record
 * what they hear, which separates real changes from silent, refused or repeated ones. Many tests
 * go on from the state left by their earlier steps, so the order of the calls is part of what they
 * check.
 */
#include <gtest/gtest.h>

#include <vector>

#include "platform/core/rect_transform.h"
#include "platform/core/scene_object.h"
#include "platform/core/world.h"
#include "platform/ui/button.h"
#include "platform/ui/canvas.h"
#include "platform/ui/canvas_group.h"
#include "platform/ui/image.h"
#include "platform/ui/slider.h"
#include "platform/ui/text.h"
#include "platform/ui/toggle.h"
#include "platform/ui/ui_module.h"

namespace platform {
namespace {

class Widgets : public ::testing::Test {
protected:
    bool registered = (platform::RegisterPlatformUiModule(), true);
    // Without a parent the object is a root. The last argument gives it a RectTransform, which the
    // slider and image tests depend on.
    SceneObject* Make(const char* name, SceneObject* parent = nullptr) {
        return SceneObject::CreateObject(name, parent ? &parent->transform() : nullptr, true);
    }
    World world;
};

TEST_F(Widgets, CanvasGroupsCombineUpTheHierarchy) {
    SceneObject* root = Make("Root");
    SceneObject* mid = Make("Mid", root);
    SceneObject* leaf = Make("Leaf", mid);
    auto* rootGroup = root->AddComponent<CanvasGroup>();
    auto* midGroup = mid->AddComponent<CanvasGroup>();
    auto* image = leaf->AddComponent<Image>();

    rootGroup->SetAlpha(0.5f);
    midGroup->SetAlpha(0.5f);
    image->SetAlpha(0.8f);
    // The image's own alpha is multiplied by that of each group above it: 0.8 * 0.5 * 0.5 = 0.2.
    EXPECT_FLOAT_EQ(image->EffectiveAlpha(), 0.2f);

    rootGroup->SetAlpha(3.0f);
    EXPECT_FLOAT_EQ(rootGroup->alpha(), 1.0f) << "alpha is clamped";

    // The middle group's own interactable and blocksRaycasts flags stay at their defaults, so a
    // false result can only come from the root. Ignoring parents ends the walk up at the middle
    // group, but only while that group is enabled.
    struct Case {
        const char* name;
        bool rootInteractable, rootBlocks, midIgnoresParents, midEnabled;
        bool expectInteractable, expectBlocks;
    };
    const Case cases[] = {
        {"all open", true, true, false, true, true, true},
        {"root closes everything below", false, false, false, true, false, false},
        {"a group ignoring its parents shields the subtree", false, false, true, true, true, true},
        {"a disabled group neither shields nor closes", false, false, true, false, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each row sets all four switches, so no row depends on the one before it.
        rootGroup->SetInteractable(c.rootInteractable);
        rootGroup->SetBlocksRaycasts(c.rootBlocks);
        midGroup->SetIgnoreParentGroups(c.midIgnoresParents);
        midGroup->SetEnabled(c.midEnabled);
        EXPECT_EQ(CanvasGroup::GroupInteractable(leaf->transform()), c.expectInteractable);
        EXPECT_EQ(CanvasGroup::GroupBlocksRaycasts(leaf->transform()), c.expectBlocks);
        // The image follows the raycast flag of its groups, not the interactable one.
        EXPECT_EQ(image->IsRaycastable(), c.expectBlocks);
    }
}

TEST_F(Widgets, ButtonClickNeedsAnActiveInteractableButton) {
    SceneObject* panel = Make("Panel");
    SceneObject* go = Make("Button", panel);
    auto* group = panel->AddComponent<CanvasGroup>();
    auto* button = go->AddComponent<Button>();
    int clicks = 0;
    button->onClick().AddListener([&] { ++clicks; });

    struct Case {
        const char* name;
        bool interactable, enabled, active, groupInteractable;
        bool expectClick;
    };
    // The first row meets every condition and each later row breaks exactly one, so a refused
    // click can be put down to that condition.
    const Case cases[] = {
        {"usable", true, true, true, true, true},
        {"not interactable", false, true, true, true, false},
        {"disabled component", true, false, true, true, false},
        {"inactive object", true, true, false, true, false},
        {"group above not interactable", true, true, true, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        button->SetInteractable(c.interactable);
        button->SetEnabled(c.enabled);
        go->SetActive(c.active);
        group->SetInteractable(c.groupInteractable);
        // The counter runs on through all rows, so each row looks at the difference. A refused
        // click must both return false and leave the listener uncalled.
        const int before = clicks;
        EXPECT_EQ(button->Click(), c.expectClick);
        EXPECT_EQ(clicks - before, c.expectClick ? 1 : 0);
    }
    // The group above is still not interactable from the last row, yet the listener runs. The
    // count is sampled again further down, after this call.
    button->onClick().Invoke();  // a direct invoke ignores the state
    button->onClick().RemoveAllListeners();
    // All conditions are restored so that the click would work; only the removed listener can
    // explain the unchanged count.
    go->SetActive(true);
    button->SetEnabled(true);
    button->SetInteractable(true);
    group->SetInteractable(true);
    const int before = clicks;
    button->Click();
    EXPECT_EQ(clicks, before);
}

TEST_F(Widgets, SliderClampsRoundsAndNotifiesRealChangesOnly) {
    auto* slider = Make("Slider")->AddComponent<Slider>();
    std::vector<float> heard;
    slider->onValueChanged().AddListener([&](float v) { heard.push_back(v); });
    // The value starts at 0 and stays inside both new limits, so setting up the range is not
    // heard.
    slider->SetMinValue(0.0f);
    slider->SetMaxValue(10.0f);
    slider->SetValue(4.0f);
    slider->SetValue(4.0f);   // no change, no notification
    slider->SetValue(25.0f);  // clamped to 10
    // Puts a fraction in place silently, so that the next notification comes from the rounding
    // alone.
    slider->SetValueWithoutNotify(2.5f);
    slider->SetWholeNumbers(true);  // 2.5 rounds (to even) and is heard
    slider->SetMaxValue(1.0f);      // value re-clamped into the new range
    EXPECT_EQ(heard, (std::vector<float>{4.0f, 10.0f, 2.0f, 1.0f}));
    // The value 1 is now the top of the range 0 to 1.
    EXPECT_FLOAT_EQ(slider->normalizedValue(), 1.0f);
    // With both limits at 0 the usual division would be 0 / 0.
    slider->SetMaxValue(slider->minValue());
    EXPECT_FLOAT_EQ(slider->normalizedValue(), 0.0f) << "an empty range reads as 0, not NaN";
}

TEST_F(Widgets, SliderFillAndHandleFollowTheValue) {
    SceneObject* go = Make("Slider");
    auto* slider = go->AddComponent<Slider>();
    RectTransform* fill = Make("Fill", go)->rectTransform();
    RectTransform* handle = Make("Handle", go)->rectTransform();
    slider->SetFillRect(fill);
    slider->SetHandleRect(handle);
    struct Case {
        const char* name;
        Slider::Direction direction;
        Vector2 fillMin, fillMax, handleMin, handleMax;
    };
    // Along the slider's axis the fill reaches from the starting edge to the value, and the
    // handle's two anchors meet at the value. Across the axis both stretch from 0 to 1. Reversed
    // directions measure from the far edge, so 0.25 lands at 1 - 0.25 = 0.75.
    const Case cases[] = {
        {"left to right", Slider::Direction::LeftToRight, {0, 0}, {0.25f, 1}, {0.25f, 0}, {0.25f, 1}},
        {"right to left", Slider::Direction::RightToLeft, {0.75f, 0}, {1, 1}, {0.75f, 0}, {0.75f, 1}},
        {"bottom to top", Slider::Direction::BottomToTop, {0, 0}, {1, 0.25f}, {0, 0.25f}, {1, 0.25f}},
        {"top to bottom", Slider::Direction::TopToBottom, {0, 0.75f}, {1, 1}, {0, 0.75f}, {1, 0.75f}},
    };
    // The range is still the default 0 to 1, so the value is also the normalized position.
    slider->SetValue(0.25f);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // No frame runs between this and the checks, so a change of direction must move the
        // anchors at once.
        slider->SetDirection(c.direction);
        EXPECT_EQ(fill->anchorMin(), c.fillMin);
        EXPECT_EQ(fill->anchorMax(), c.fillMax);
        EXPECT_EQ(handle->anchorMin(), c.handleMin);
        EXPECT_EQ(handle->anchorMax(), c.handleMax);
    }
    auto* filled = fill->sceneObject().AddComponent<Image>();
    filled->SetType(Image::Type::Filled);
    // Set after the image has become Filled, so this update goes to the fill amount rather than
    // the anchors.
    slider->SetValue(0.5f);
    EXPECT_FLOAT_EQ(filled->fillAmount(), 0.5f) << "a filled image shows the value by its fill amount";
    EXPECT_EQ(fill->anchorMax(), Vector2(1, 1));
}

TEST_F(Widgets, ToggleClicksAndValueChangedListeners) {
    SceneObject* go = Make("Toggle");
    auto* toggle = go->AddComponent<Toggle>();
    std::vector<bool> heard;
    toggle->onValueChanged().AddListener([&](bool on) { heard.push_back(on); });
    EXPECT_FALSE(toggle->isOn());
    // The click succeeds and turns the toggle on, which is the first true in the list.
    EXPECT_TRUE(toggle->Click());
    toggle->SetIsOn(true);  // unchanged: not heard
    // Switches off in silence, so that the final SetIsOn is a real change and gives the second
    // true.
    toggle->SetIsOnWithoutNotify(false);
    toggle->SetInteractable(false);
    EXPECT_FALSE(toggle->Click());
    toggle->SetIsOn(true);  // code may still set it
    EXPECT_EQ(heard, (std::vector<bool>{true, true}));
}

TEST_F(Widgets, ToggleGroupKeepsOneOn) {
    SceneObject* root = Make("Group");
    auto* group = root->AddComponent<ToggleGroup>();
    std::vector<Toggle*> toggles;
    for (const char* name : {"A", "B", "C"}) {
        auto* t = Make(name, root)->AddComponent<Toggle>();
        // The toggles join while they are all off, so joining itself has nothing to settle.
        t->SetGroup(group);
        toggles.push_back(t);
    }
    toggles[0]->SetIsOn(true);
    // Turning B on has to turn A off, since the group allows one at a time.
    toggles[1]->SetIsOn(true);
    EXPECT_FALSE(toggles[0]->isOn());
    EXPECT_TRUE(toggles[1]->isOn());
    EXPECT_EQ(group->ActiveToggles(), (std::vector<Toggle*>{toggles[1]}));

    int heard = 0;
    // Added only once B is on, so the counter sees just the attempts to switch it off.
    toggles[1]->onValueChanged().AddListener([&](bool) { ++heard; });
    // Refused because the group does not yet allow having none on. The refusal is silent: no
    // listener hears an off that is then taken back.
    toggles[1]->SetIsOn(false);  // the last one on stays on
    EXPECT_TRUE(toggles[1]->isOn());
    EXPECT_EQ(heard, 0);
    group->SetAllowSwitchOff(true);
    toggles[1]->SetIsOn(false);
    EXPECT_FALSE(group->AnyTogglesOn());
    EXPECT_EQ(heard, 1);
}

TEST_F(Widgets, ImageSpriteIsWeakAndNativeSizeUsesTheCanvasDensity) {
    SceneObject* canvasObject = Make("Canvas");
    auto* canvas = canvasObject->AddComponent<Canvas>();
    canvas->SetReferencePixelsPerUnit(50.0f);
    auto* image = Make("Icon", canvasObject)->AddComponent<Image>();
    // The pivot is given as a fraction of the rect and read back in pixels: 0.5 * 64 = 32 and 0.5
    // * 32 = 16.
    auto sprite = Sprite::Create("icon", Rect(0, 0, 64, 32), {0.5f, 0.5f}, 100.0f);
    EXPECT_EQ(sprite->pivot(), Vector2(32, 16));
    image->SetSprite(sprite.get());
    // The sprite's 100 pixels per unit divided by the canvas's 50 gives 2, so the native size is
    // 64 / 2 by 32 / 2.
    EXPECT_FLOAT_EQ(image->pixelsPerUnit(), 2.0f);
    image->SetNativeSize();
    EXPECT_EQ(image->rectTransform()->sizeDelta(), Vector2(32, 16));
    image->SetFillAmount(-1.0f);
    EXPECT_FLOAT_EQ(image->fillAmount(), 0.0f);
    // The test gives up its pointer while the image still refers to the sprite; the image must not
    // keep it alive or return a dangling pointer.
    sprite.reset();
    EXPECT_EQ(image->sprite(), nullptr) << "a destroyed sprite reads as none";
}

TEST_F(Widgets, CanvasLookupAndTextDefaults) {
    SceneObject* outer = Make("Outer");
    SceneObject* inner = Make("Inner", outer);
    SceneObject* label = Make("Label", inner);
    auto* outerCanvas = outer->AddComponent<Canvas>();
    auto* innerCanvas = inner->AddComponent<Canvas>();
    auto* text = label->AddComponent<Text>();
    // The nearest enabled canvas above the text wins. Once the inner one is disabled the search
    // goes on to the outer, and the answer changes without a frame in between.
    EXPECT_EQ(text->canvas(), innerCanvas);
    EXPECT_TRUE(outerCanvas->isRootCanvas());
    EXPECT_FALSE(innerCanvas->isRootCanvas());
    EXPECT_EQ(innerCanvas->rootCanvas(), outerCanvas);
    innerCanvas->SetEnabled(false);
    EXPECT_EQ(text->canvas(), outerCanvas);

    EXPECT_EQ(text->fontSize(), 14);
    EXPECT_EQ(text->alignment(), TextAnchor::UpperLeft);
    EXPECT_EQ(text->color(), Color(1, 1, 1, 1));
    EXPECT_TRUE(text->raycastTarget());
    text->SetText("你好");
    text->SetAlignment(TextAnchor::MiddleCenter);
    // Scene data and scripts may give the alignment as a number, so the position of MiddleCenter
    // in the enum must stay 4.
    EXPECT_EQ(static_cast<int>(text->alignment()), 4);
}

}  // namespace
}  // namespace platform
