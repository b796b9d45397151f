// RangeCheck's shapes at their boundaries, and Function's paths, times and UI offsets.
#include <gtest/gtest.h>

#include <cmath>

#include "map/input/function.h"
#include "map/input/range_check.h"
#include "platform/core/rect_transform.h"
#include "platform/core/scene_object.h"
#include "platform/core/world.h"
#include "platform/lua/lua_env.h"
#include "platform/ui/canvas.h"
#include "platform/ui/canvas_screen.h"
#include "ui/ui_module.h"
#include "ui/ui_root_helper.h"

namespace platform {
namespace {

// Checks the range shapes on and just beside their limits, the path, time and UI helpers, and that
// the same helpers can be called from Lua. The shape test puts one transform at (1, 1) facing +y
// and measures points from there, so expected values can be worked out by hand in the xy plane.
// The helper test builds its UI root halfway through, because the result without one is checked
// first. The last test runs a single script and compares its returned values by position.
TEST(RangeCheckTest, EveryShapeAtItsBoundaries) {
    World world;
    SceneObject* self = SceneObject::CreateObject("Self");
    self->transform().SetPosition({1, 1, 0});
    // Forward lies along +y, so +y cannot serve as the up vector too; -z gives the rotation a
    // definite roll.
    self->transform().LookAt(Vector3{1, 11, 0}, Vector3{0, 0, -1});  // forward along +y
    SceneObject* other = SceneObject::CreateObject("Other");
    other->transform().SetPosition({4, 5, 0});  // 5 away
    const Transform& s = self->transform();
    // Half of the 30 degree opening in radians (57.29578 degrees to one radian). Its tangent,
    // 0.268, is the triangle's half width for each unit of distance ahead.
    const float half30 = std::tan(15.0f / 57.29578f);
    // The calls run while the table is built, and the loop below only compares. The point (2, 6)
    // is atan(1 / 5) = 11.3 degrees off forward, outside a 20 degree sector, which allows 10 to
    // each side, but inside one of 24. The 2 by 4 square is centred on self and reaches 1 sideways
    // and 2 ahead. The triangle's side is 10, so its base lies 10 * cos(15) = 9.66 ahead, at y =
    // 10.66: 10.5 passes and 10.8 does not.
    struct Case {
        const char* name;
        bool got, expected;
    } cases[] = {
        {"circle at exactly the distance", RangeCheck::CircleRange(s, other->transform(), 5.0f), true},
        {"circle just inside the limit fails when shorter",
         RangeCheck::CircleRange(s, other->transform(), 4.999f), false},
        {"circle vector-vector", RangeCheck::CircleRange(Vector3{1, 1, 0}, Vector3{4, 5, 0}, 5.0f), true},
        {"circle vector-transform", RangeCheck::CircleRange(Vector3{1, 1, 0}, other->transform(), 5.0f),
         true},
        {"circle transform-vector", RangeCheck::CircleRange(s, Vector3{4, 5, 0}, 4.0f), false},
        {"ring at its inner bound", RangeCheck::CircleRange(s, other->transform(), 5.0f, 6.0f), true},
        {"ring inside its inner bound", RangeCheck::CircleRange(s, Vector3{1, 2, 0}, 2.0f, 6.0f), false},
        {"ring 3D distance", RangeCheck::CircleRange(Vector3{0, 0, 0}, Vector3{0, 0, 3}, 3.0f, 3.0f), true},
        {"sector ahead", RangeCheck::CurveRange(s, Vector3{1, 6, 0}, 5.0f, 10.0f), true},
        {"sector beyond half its angle", RangeCheck::CurveRange(s, Vector3{2, 6, 0}, 10.0f, 20.0f), false},
        {"sector within half its angle", RangeCheck::CurveRange(s, Vector3{2, 6, 0}, 10.0f, 24.0f), true},
        {"sector with a minimum", RangeCheck::CurveRange(s, Vector3{1, 2, 0}, 2.0f, 5.0f, 10.0f), false},
        {"sector at the apex counts angle 0", RangeCheck::CurveRange(s, Vector3{1, 1, 0}, 5.0f, 1.0f), true},
        {"square on its edge", RangeCheck::SquareRange(s, Vector3{2, 3, 0}, 2.0f, 4.0f), true},
        {"square beyond its edge", RangeCheck::SquareRange(s, Vector3{2.01f, 3, 0}, 2.0f, 4.0f), false},
        {"square ignores z", RangeCheck::SquareRange(s, Vector3{1, 1, 100}, 0.0f, 0.0f), true},
        {"triangle on the base centre",
         RangeCheck::TriangleRange(s, Vector3{1, 1 + 10 * std::cos(15.0f / 57.29578f), 0}, 10.0f, 30.0f),
         true},
        {"triangle past the base", RangeCheck::TriangleRange(s, Vector3{1, 10.8f, 0}, 10.0f, 30.0f), false},
        {"triangle near a base corner",
         RangeCheck::TriangleRange(s, Vector3{1 + 9.5f * half30 * 0.99f, 10.5f, 0}, 10.0f, 30.0f), true},
        {"triangle outside its angle", RangeCheck::TriangleRange(s, Vector3{3, 5, 0}, 10.0f, 30.0f), false},
    };
    for (const Case& c : cases) EXPECT_EQ(c.got, c.expected) << c.name;
}

TEST(FunctionTest, PathsTimesAndUIOffsets) {
    RegisterUiModule();  // Function finds the UI root by its script face
    World world;
    SceneObject* a = SceneObject::CreateObject("a");
    SceneObject* b = SceneObject::CreateObject("b", &a->transform());
    EXPECT_EQ(Function::GetPath(b), "a/b");
    EXPECT_EQ(Function::GetPath(nullptr), "");
    // The fraction is cut off, not rounded: 5.9 seconds show as 05.
    EXPECT_EQ(Function::SecondToMathTime(3600 + 120 + 5.9f), "01:02:05");
    // Hours are not wrapped at a day or cut to two digits: 360000 / 3600 = 100.
    EXPECT_EQ(Function::SecondToMathTime(360000), "100:00:00");
    // The two stamps are read one after the other and in different units, so they may differ by up
    // to a second.
    EXPECT_NEAR(static_cast<double>(Function::GetTimeStampMilliSecond()) / 1000.0,
                static_cast<double>(Function::GetTimeStampSecond()), 1.0);
    Function::SetActive(b, false);
    EXPECT_FALSE(b->activeSelf());

    // This has to run before the UIRootHelper below exists, as it checks the zero result given
    // without a UI root.
    EXPECT_EQ(Function::ViewToUIPoint({10, 10}), Vector2(0, 0)) << "no UI root yet";
    CanvasScreen::SetSize(800, 600);
    SceneObject* root = SceneObject::CreateObject("UIRoot", nullptr, true);
    root->AddComponent<Canvas>()->SetScaleFactor(2.0f);
    SceneObject* main = SceneObject::CreateObject("MainCanvas", &root->transform(), true);
    root->AddComponent<UIRootHelper>()->MainCanvas =
        Ref<RectTransform>(static_cast<RectTransform*>(&main->transform()));
    // The canvas is fitted after its scale and children are set, and before any offset is read
    // from it.
    CanvasScreen::FitRootCanvases();
    SceneObject* knob = SceneObject::CreateObject("Knob", &main->transform(), true);
    static_cast<RectTransform*>(&knob->transform())->SetAnchoredPosition({30, -20});
    EXPECT_EQ(Function::UIOffsetForMainCanvas(&knob->transform()), Vector2(30, -20));
    // The centre of an 800 by 600 screen is (400, 300). The 100 px to its right are divided by the
    // canvas scale of 2, which gives 50 canvas units.
    EXPECT_EQ(Function::ViewToUIPoint({500, 300}), Vector2(50, 0))
        << "screen (500, 300) is 100 px right of the centre";
}

}  // namespace
}  // namespace platform

namespace platform {
namespace {

TEST(ScriptFace, TheInputAndScrollerHelpersAreReachableFromLua) {
    // Registration comes before the Lua environment is made, so the types are known by the time
    // the script names them.
    RegisterUiModule();
    World world;
    LuaEnv env;
    // The script returns one value for each helper, and the checks below rely on that order; a
    // value added in the middle shifts all later indices.
    const ValueList r = env.DoStringOrThrow(R"lua(
        local v = CS.Vector3
        return CS.TweenHelper.easeInQuad(0, 1, 0.5),
               CS.TweenHelper.Ease(CS.TweenHelper.Type.easeOutBounce, 0, 1, 0.5),
               CS.RangeCheck.CircleRange(v(0, 0, 0), v(3, 4, 0), 5),
               CS.Function.SecondToMathTime(3725),
               CS.SceneInputController.msInputActive,
               CS.Input.touchCount,
               CS.Input.GetKeyDown(CS.KeyCode.Escape),
               #CS.SceneObject("MapView"):AddComponent("MapCameraView"):GetCorners(10)
    )lua");
    ASSERT_EQ(r.size(), 8u);
    // The quadratic ease gives 0.5 * 0.5 = 0.25.
    EXPECT_FLOAT_EQ(static_cast<float>(r[0].AsFloat()), 0.25f);
    // At 0.5 the bounce is in its second arc: 7.5625 * (0.5 - 1.5 / 2.75)^2 + 0.75 = 0.015625 +
    // 0.75.
    EXPECT_FLOAT_EQ(static_cast<float>(r[1].AsFloat()), 0.765625f);
    EXPECT_EQ(r[2], Value(true));
    EXPECT_EQ(r[3], Value(std::string("01:02:05")));
    // This flag is static and outlives a world, so the check needs any earlier test in the process
    // to have set it back to true.
    EXPECT_EQ(r[4], Value(true));
    EXPECT_EQ(r[5].AsInt(), 0);
    EXPECT_EQ(r[6], Value(false));
    // Lua sees the corners as a table, and its length operator counts four of them.
    EXPECT_EQ(r[7].AsInt(), 4);
}

}  // namespace
}  // namespace platform
