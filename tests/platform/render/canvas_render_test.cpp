// Canvas drawing: every image type and fill method, sliced borders at several sizes, masks and rectangle
// masks, canvas group alpha, batching, sort order of canvases and the canvas scaler.
#include <gtest/gtest.h>

#include "platform/render/camera.h"
#include "platform/render/render_texture.h"
#include "platform/ui/canvas_group.h"
#include "platform/ui/canvas_scaler.h"
#include "platform/ui/canvas_screen.h"
#include "platform/ui/image.h"
#include "platform/ui/mask.h"
#include "platform/ui/raw_image.h"
#include "platform/ui/rect_mask_2d.h"
#include "render_fixture.h"

namespace platform::testing {
namespace {

class CanvasRender : public RenderFixture {
protected:
    CanvasRender() {
        frameWidth = 256;
        frameHeight = 192;
    }
    // 16x16: a 4-pixel dark-red frame around quadrants (green, blue / yellow, white from the bottom left),
    // so slicing, tiling and orientation all show.
    Sprite* FramedSprite() {
        Texture2D* t = SolidTexture(16, 16, {120, 0, 0, 255});
        for (int y = 4; y < 12; ++y)
            for (int x = 4; x < 12; ++x) {
                const bool right = x >= 8, top = y >= 8;
                t->SetPixel32(x, y,
                              !top ? (right ? Color32{0, 0, 255, 255} : Color32{0, 200, 0, 255})
                                   : (right ? Color32{255, 255, 255, 255} : Color32{255, 220, 0, 255}));
            }
        return MakeSprite(t, Rect(0, 0, 16, 16), 100.0f, {4, 4, 4, 4});
    }
    Image* ImageAt(SceneObject* canvas, const Rect& r, Sprite* s, Image::Type type) {
        auto* img = Element("image", canvas, r)->AddComponent<Image>();
        img->SetSprite(s);
        img->SetType(type);
        return img;
    }
    Image* Filled(SceneObject* canvas, const Rect& r, Sprite* s, Image::FillMethod m, int origin, bool cw,
                  float amount) {
        Image* img = ImageAt(canvas, r, s, Image::Type::Filled);
        img->SetFillMethod(m);
        img->SetFillOrigin(origin);
        img->SetFillClockwise(cw);
        img->SetFillAmount(amount);
        return img;
    }
};

TEST_F(CanvasRender, ImageTypesAndFillMethods) {
    Canvas* canvas = OverlayCanvas();
    SceneObject* c = &canvas->sceneObject();
    Sprite* s = FramedSprite();
    using F = Image::FillMethod;
    // Top row: simple, sliced at three sizes, tiled.
    ImageAt(c, {4, 148, 40, 40}, s, Image::Type::Simple);
    ImageAt(c, {52, 160, 24, 24}, s, Image::Type::Sliced);
    ImageAt(c, {84, 148, 40, 40}, s, Image::Type::Sliced);
    ImageAt(c, {132, 148, 60, 12}, s, Image::Type::Sliced);  // thinner than its borders
    ImageAt(c, {200, 148, 40, 40}, s, Image::Type::Tiled);
    // Second row: horizontal and vertical fills from both origins, radial 90 clockwise.
    Filled(c, {4, 100, 40, 40}, s, F::Horizontal, 0, true, 0.6f);
    Filled(c, {52, 100, 40, 40}, s, F::Horizontal, 1, true, 0.6f);
    Filled(c, {100, 100, 40, 40}, s, F::Vertical, 0, true, 0.6f);
    Filled(c, {148, 100, 40, 40}, s, F::Vertical, 1, true, 0.6f);
    Filled(c, {196, 100, 40, 40}, s, F::Radial90, 0, true, 0.6f);
    // Third row: radial 90 counter-clockwise from the top right, radial 180 and 360 with origins and both
    // directions.
    Filled(c, {4, 52, 40, 40}, s, F::Radial90, 2, false, 0.6f);
    Filled(c, {52, 52, 40, 40}, s, F::Radial180, 0, true, 0.6f);
    Filled(c, {100, 52, 40, 40}, s, F::Radial180, 1, false, 0.6f);
    Filled(c, {148, 52, 40, 40}, s, F::Radial360, 0, true, 0.6f);
    Filled(c, {196, 52, 40, 40}, s, F::Radial360, 3, false, 0.3f);
    // Fourth row: preserve aspect, pixels-per-unit multiplier on a sliced image, raw image with a uv rect.
    ImageAt(c, {4, 4, 60, 40}, s, Image::Type::Simple)->SetPreserveAspect(true);
    ImageAt(c, {72, 4, 40, 40}, s, Image::Type::Sliced)->SetPixelsPerUnitMultiplier(2.0f);
    auto* raw = Element("raw", c, {120, 4, 40, 40})->AddComponent<RawImage>();
    raw->SetTexture(s->texture());
    raw->SetUvRect({0.25f, 0.25f, 0.5f, 0.5f});
    // Tinted, half transparent.
    ImageAt(c, {168, 4, 40, 40}, s, Image::Type::Simple)->SetColor({1, 0.5f, 0.5f, 0.5f});
    Frame();
    ExpectGolden("ui_images");
    EXPECT_EQ(renderer->lastFrame().drawCalls, 1)
        << "one texture: every image (and the raw image showing the same texture) is one batch";
}

TEST_F(CanvasRender, MasksRectMasksAndGroupAlpha) {
    Canvas* canvas = OverlayCanvas();
    SceneObject* c = &canvas->sceneObject();
    Sprite* s = FramedSprite();
    // Stencil mask: a small image masks a large child; a sibling after it is not masked.
    SceneObject* maskObj = Element("mask", c, {16, 96, 48, 48});
    maskObj->AddComponent<Image>()->SetSprite(s);
    maskObj->AddComponent<Mask>()->SetShowMaskGraphic(false);
    auto* inner = Element("inner", maskObj, {-24, -24, 96, 96})->AddComponent<Image>();
    inner->SetColor({0, 1, 1, 1});
    Element("after", c, {40, 80, 40, 20})->AddComponent<Image>()->SetColor({1, 0, 1, 1});
    // Nested masks: the inner mask only shows inside the outer one.
    SceneObject* outer = Element("outer", c, {100, 100, 60, 60});
    outer->AddComponent<Image>()->SetColor({0.3f, 0.3f, 0.3f, 1});
    outer->AddComponent<Mask>();
    SceneObject* nested = Element("nested", outer, {30, 30, 60, 60});
    nested->AddComponent<Image>()->SetColor({0, 0, 1, 1});
    nested->AddComponent<Mask>();
    Element("deep", nested, {-100, -100, 300, 300})->AddComponent<Image>()->SetColor({1, 1, 0, 1});
    // Rectangle mask clipping a wide child.
    SceneObject* clip = Element("clip", c, {180, 100, 50, 50});
    clip->AddComponent<RectMask2D>();
    Element("wide", clip, {-30, 10, 110, 30})->AddComponent<Image>()->SetSprite(s);
    // Canvas groups multiply down the tree.
    SceneObject* group = Element("group", c, {16, 16, 100, 50});
    group->AddComponent<CanvasGroup>()->SetAlpha(0.5f);
    group->AddComponent<Image>()->SetColor({1, 1, 1, 1});
    SceneObject* sub = Element("sub", group, {50, 0, 50, 50});
    sub->AddComponent<CanvasGroup>()->SetAlpha(0.5f);
    sub->AddComponent<Image>()->SetColor({1, 0, 0, 1});
    Frame();
    ExpectGolden("ui_masks");
    EXPECT_EQ(Pixel(8, 120).g, 0) << "masked child outside its mask is not drawn";
    EXPECT_EQ(Pixel(40, 120).b, 255) << "inside it is";
    EXPECT_EQ(Pixel(70, 90).r, 255) << "the sibling after the mask is not masked";
    EXPECT_GT(Pixel(220, 125).r, 100) << "inside the rectangle mask";
    EXPECT_EQ(Pixel(235, 125).r, 0) << "clipped beyond it";
    EXPECT_NEAR(Pixel(30, 30).r, 128, 2) << "group alpha 0.5 over black";
    // Red at 0.5 * 0.5 over the group's own white at 0.5.
    EXPECT_NEAR(Pixel(100, 30).r, 160, 2);
    EXPECT_NEAR(Pixel(100, 30).g, 96, 2);
}

TEST_F(CanvasRender, CanvasesDrawInSortOrderAndNestedOverrides) {
    Canvas* low = OverlayCanvas();
    Canvas* high = OverlayCanvas();
    high->SetSortingOrder(5);
    low->SetSortingOrder(1);
    Element("high", &high->sceneObject(), {0, 0, 100, 100})->AddComponent<Image>()->SetColor({0, 0, 1, 1});
    Element("low", &low->sceneObject(), {50, 50, 100, 100})->AddComponent<Image>()->SetColor({1, 0, 0, 1});
    // Inside the low canvas, a nested canvas overriding its order to 9 draws over everything.
    SceneObject* nested = Element("nested", &low->sceneObject(), {0, 0, 30, 30});
    auto* nc = nested->AddComponent<Canvas>();
    nc->SetOverrideSorting(true);
    nc->SetSortingOrder(9);
    nested->AddComponent<Image>()->SetColor({0, 1, 0, 1});
    Frame();
    EXPECT_EQ(Pixel(75, 75).b, 255) << "order 5 over order 1";
    EXPECT_EQ(Pixel(120, 120).r, 255);
    EXPECT_EQ(Pixel(10, 10).g, 255) << "nested override 9 on top";
    nc->SetOverrideSorting(false);
    Frame();
    EXPECT_EQ(Pixel(10, 10).b, 255) << "without override it draws with its parent (order 1)";
}

TEST_F(CanvasRender, ScalerAtThreeScreenSizes) {
    struct Case {
        const char* name;
        int w, h;
        float match;
        float expected;
    };
    const Case cases[] = {
        {"reference size", 256, 192, 0.0f, 1.0f},
        {"twice as wide, match width", 512, 192, 0.0f, 2.0f},
        {"twice as wide, match height", 512, 192, 1.0f, 1.0f},
        {"twice as wide, half way", 512, 192, 0.5f, 1.41421f},
        {"half size", 128, 96, 0.5f, 0.5f},
    };
    CanvasScaler probe;
    probe.SetUiScaleMode(CanvasScaler::ScaleMode::ScaleWithScreenSize);
    probe.SetReferenceResolution({256, 192});
    for (const Case& c : cases) {
        probe.SetMatchWidthOrHeight(c.match);
        EXPECT_NEAR(probe.ComputeScaleFactor(float(c.w), float(c.h)), c.expected, 1e-3) << c.name;
    }
    probe.SetScreenMatchMode(CanvasScaler::ScreenMatchMode::Expand);
    EXPECT_NEAR(probe.ComputeScaleFactor(512, 192), 1.0f, 1e-4);
    probe.SetScreenMatchMode(CanvasScaler::ScreenMatchMode::Shrink);
    EXPECT_NEAR(probe.ComputeScaleFactor(512, 192), 2.0f, 1e-4);

    // Physical size: pixels per unit from the screen's DPI (the fallback when unknown), whatever its size.
    struct PhysicalCase {
        const char* name;
        CanvasScaler::Unit unit;
        float dpi;
        float expected;
        float referencePixelsPerUnit;  // from 100 at the default sprite DPI of 96
    };
    const PhysicalCase physical[] = {
        {"points at the fallback 96 dpi", CanvasScaler::Unit::Points, 0, 96.0f / 72.0f, 75.0f},
        {"points at 192 dpi", CanvasScaler::Unit::Points, 192, 192.0f / 72.0f, 75.0f},
        {"inches", CanvasScaler::Unit::Inches, 300, 300.0f, 100.0f / 96.0f},
        {"millimetres", CanvasScaler::Unit::Millimeters, 254, 10.0f, 2540.0f / 96.0f},
        {"centimetres", CanvasScaler::Unit::Centimeters, 254, 100.0f, 254.0f / 96.0f},
        {"picas", CanvasScaler::Unit::Picas, 96, 16.0f, 600.0f / 96.0f},
    };
    probe.SetUiScaleMode(CanvasScaler::ScaleMode::ConstantPhysicalSize);
    for (const PhysicalCase& c : physical) {
        probe.SetPhysicalUnit(c.unit);
        EXPECT_NEAR(probe.ComputeScaleFactor(512, 192, c.dpi), c.expected, 1e-3) << c.name;
        EXPECT_NEAR(probe.ComputeScaleFactor(128, 96, c.dpi), c.expected, 1e-3)
            << c.name << ", smaller screen";
        EXPECT_NEAR(probe.ComputeReferencePixelsPerUnit(), c.referencePixelsPerUnit, 1e-3) << c.name;
    }

    // Drawn: a panel anchored to the corners of a scaled canvas at the reference size, then smaller screens.
    Canvas* canvas = OverlayCanvas();
    auto* scaler = canvas->sceneObject().AddComponent<CanvasScaler>();
    scaler->SetUiScaleMode(CanvasScaler::ScaleMode::ScaleWithScreenSize);
    scaler->SetReferenceResolution({256, 192});
    scaler->SetMatchWidthOrHeight(0.5f);
    SceneObject* panel = Element("panel", &canvas->sceneObject(), {16, 16, 96, 64});
    panel->AddComponent<Image>()->SetSprite(FramedSprite());
    panel->GetComponent<Image>()->SetType(Image::Type::Sliced);
    SceneObject* right = Make("right", &canvas->sceneObject(), true);
    auto* rt = dynamic_cast<RectTransform*>(&right->transform());
    rt->SetAnchorMin({1, 1});
    rt->SetAnchorMax({1, 1});
    rt->SetPivot({1, 1});
    rt->SetAnchoredPosition({-8, -8});
    rt->SetSizeDelta({40, 40});
    right->AddComponent<Image>()->SetColor({0, 0.6f, 1, 1});
    const int sizes[][2] = {{256, 192}, {192, 192}, {128, 96}};
    for (const auto& size : sizes) {
        // A renderer of each screen size in turn.
        renderer.reset();
        RenderOptions o;
        o.width = size[0];
        o.height = size[1];
        auto created = RenderSystem::Create(o);
        ASSERT_TRUE(created) << created.message();
        renderer = std::move(*created);
        renderer->Attach(world);
        Frame();
        const std::string name = "ui_scaler_" + std::to_string(size[0]) + "x" + std::to_string(size[1]);
        EXPECT_NEAR(canvas->scaleFactor(), scaler->ComputeScaleFactor(float(size[0]), float(size[1])), 1e-4)
            << name;
        ExpectGolden(name);
    }
}

}  // namespace
}  // namespace platform::testing
