/*
 * Checks a set of small helpers one at a time: cone corners for a polygon collider, a generated
 * sector picture, switches for click sound and solid colour, authoring components that remove
 * themselves, and a tile tool read from scene text. The two switches look for a companion
 * component on the same object; without it the sound switch logs an error and the colour switch
 * does nothing. Most results are read right after the call. Only the authoring and tile tool tests
 * advance the world, since they are about what remains after some frames.
 */
#include <cmath>
#include <numbers>

#include "anim/anim_test_util.h"
#include "anim/button_extensions.h"
#include "anim/conical_collider.h"
#include "anim/region_editor.h"
#include "anim/sector_area_view.h"
#include "anim/sprite_size_to_collider.h"
#include "anim/tile_map_tool.h"
#include "anim/ui_image_color_extention.h"
#include "audio/button_click_audio.h"
#include "platform/core/transform.h"
#include "platform/graphics/sprite.h"
#include "platform/graphics/texture_2d.h"
#include "platform/physics2d/polygon_collider2d.h"
#include "platform/render/sprite_renderer.h"
#include "platform/scene_io/scene_file.h"
#include "platform/tilemap/tile.h"
#include "platform/tilemap/tilemap.h"
#include "platform/ui/button.h"
#include "platform/ui/image.h"
#include "ui/ui_image_solid_color.h"

using namespace platform;

namespace {

class SmallComponentsTest : public anim_test::AnimWorld {};

TEST_F(SmallComponentsTest, ConicalColliderShapes) {
    struct Case {
        const char* name;
        float angle;
        int arcCount;
        std::vector<float> degrees;  // of the arc points, in order
    };
    // The arc is divided into arcCount - 1 equal steps, from +angle/2 down to -angle/2: 60 / 6 =
    // 10 and 90 / 6 = 15. A single point has no step to divide by, so it must be handled apart and
    // stays at the starting angle.
    const Case cases[] = {
        {"defaults: +30 to -30 by 10", 60, 7, {30, 20, 10, 0, -10, -20, -30}},
        {"SetAngle(90): every 15 from +45 to -45", 90, 7, {45, 30, 15, 0, -15, -30, -45}},
        {"one arc point sits at +angle/2", 60, 1, {30}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SceneObject* o = SceneObject::CreateObject("cone");
        // The cone shapes a polygon collider on its own object, so that one is added first.
        auto* poly = o->AddComponent<PolygonCollider2D>();
        auto* cone = o->AddComponent<ConicalCollider>();
        // Set before SetAngle(), because that call rebuilds the corners with the count it finds.
        cone->arcCount = c.arcCount;
        cone->SetAngle(c.angle);
        if (c.arcCount < 2) {  // too few corners for a collider shape: check the points themselves
            // Two points are expected: the tip at the origin and the single arc point.
            auto pts = ConicalCollider::Points(4, c.angle, c.arcCount);
            ASSERT_EQ(pts.size(), 2u);
            EXPECT_NEAR(std::atan2(pts[1].y, pts[1].x) * 180 / std::numbers::pi, 30, 1e-4);
            continue;
        }
        const auto& pts = poly->points();
        // One more than the arc points, because the tip comes first. The loop below therefore
        // reads from index i + 1.
        ASSERT_EQ(pts.size(), c.degrees.size() + 1);
        EXPECT_EQ(pts[0], Vector2(0, 0));
        for (std::size_t i = 0; i < c.degrees.size(); ++i) {
            // The radius was never set here, so 4 is the component's default.
            EXPECT_NEAR(std::hypot(pts[i + 1].x, pts[i + 1].y), 4, 1e-4);
            EXPECT_NEAR(std::atan2(pts[i + 1].y, pts[i + 1].x) * 180 / std::numbers::pi, c.degrees[i], 1e-3);
        }
    }
    SceneObject* bare = SceneObject::CreateObject("bare");
    bare->AddComponent<ConicalCollider>()->SetRadius(2);  // no polygon collider: nothing to shape, no crash
}

TEST_F(SmallComponentsTest, SectorSprite) {
    SceneObject* o = SceneObject::CreateObject("sector");
    auto* view = o->AddComponent<SectorAreaView>();
    // The view draws into the renderer it is given, so this must be set before the sprite is
    // created.
    view->_renderer = o->AddComponent<SpriteRenderer>();
    view->CreateSprite(3, 60);
    Texture2D* t = view->texture();
    ASSERT_TRUE(t);
    // The picture has a fixed size and doesn't grow with the radius. It covers 2 units, a circle
    // of radius 1, and the object's scale of 3 stretches that to the requested radius.
    EXPECT_EQ(t->width(), 200);
    // The middle is at (100, 100). This pixel lies 99 to the right at angle 0, inside the 30
    // degrees that a 60 degree sector spans on either side.
    EXPECT_EQ(t->GetPixel32(199, 100).a, 255);  // on the +x axis
    EXPECT_EQ(t->GetPixel32(199, 100).r, 255);
    EXPECT_EQ(t->GetPixel32(100, 199).a, 0);  // 90 degrees away
    // The corner is about 141 pixels from the middle, more than the circle's radius of 100.
    EXPECT_EQ(t->GetPixel32(0, 0).a, 0);      // outside the circle
    EXPECT_EQ(o->transform().localScale(), Vector3(3, 3, 3));
    ASSERT_TRUE(view->_renderer->sprite());
    EXPECT_EQ(view->_renderer->sprite()->size(), Vector2(2, 2));
}

TEST_F(SmallComponentsTest, ClickSoundSwitch) {
    SceneObject* root = SceneObject::CreateObject("UIRoot");
    SceneObject* b = SceneObject::CreateObject("Buy", &root->transform(), true);
    auto* button = b->AddComponent<Button>();
    ButtonExtensions::SetAudioState(button, false);
    // The message carries the button's path from the root, so the parent's name has to appear in
    // it.
    EXPECT_TRUE(log.Has(LogType::Error, "没有 ButtonClickAudio 组件：UIRoot/Buy"));
    auto* audio = b->AddComponent<ButtonClickAudio>();
    ButtonExtensions::SetAudioState(button, false);
    EXPECT_FALSE(audio->clickFlag());
    ButtonExtensions::SetAudioState(button, true);
    EXPECT_TRUE(audio->clickFlag());
}

TEST_F(SmallComponentsTest, SolidColourSwitch) {
    SceneObject* o = SceneObject::CreateObject("icon", nullptr, true);
    auto* image = o->AddComponent<Image>();
    UIImageColorExtention::SetSolidColor(image, true);  // no solid-colour component: nothing happens
    auto* solid = o->AddComponent<UIImageSolidColor>();
    UIImageColorExtention::SetSolidColor(image, true);
    EXPECT_TRUE(solid->IsSolidColor());
    UIImageColorExtention::SetSolidColor(image, false);
    EXPECT_FALSE(solid->IsSolidColor());
}

TEST_F(SmallComponentsTest, AuthoringAidsRemoveThemselves) {
    SceneObject* o = SceneObject::CreateObject("region");
    auto* r = o->AddComponent<SpriteRenderer>();
    o->AddComponent<SpriteSizeToCollider>();
    auto* editor = o->AddComponent<RegionEditor>();
    Texture2D tex(40, 20);
    auto sprite = Sprite::Create("s", Rect(0, 0, 40, 20));
    sprite->SetTexture(&tex);
    r->SetSprite(sprite.get());
    // The four children serve as corner markers, taken by child index: the first goes to the top
    // left and the last to the bottom right.
    for (int i = 0; i < 4; ++i) SceneObject::CreateObject("c" + std::to_string(i), &o->transform());
    o->transform().SetPosition({1, 1, 5});
    editor->Step();  // the authoring step puts the markers on the corners
    // 40 x 20 pixels come to 0.4 x 0.2 units, so the corners lie 0.2 and 0.1 from the centre: 1 -
    // 0.2 = 0.8 and 1 + 0.1 = 1.1. The depth of 5 is kept.
    EXPECT_EQ(o->transform().GetChild(0)->position(), Vector3(0.8f, 1.1f, 5));
    EXPECT_EQ(o->transform().GetChild(3)->position(), Vector3(1.2f, 0.9f, 5));
    EXPECT_EQ(editor->saveSize, Vector2(0.4f, 0.2f));
    // The step had to be called by hand before this, because the editor component is gone once
    // frames have run.
    Run(0.05f);
    EXPECT_FALSE(r->enabled());
    EXPECT_EQ(o->GetComponent<SpriteSizeToCollider>(), nullptr);
    EXPECT_EQ(o->GetComponent<RegionEditor>(), nullptr);
}

// The tile tool is read from a scene file with its tilemap reference, keeps both references across frames
// and changes nothing: painting is the editor's job.
TEST_F(SmallComponentsTest, TileToolHoldsItsReferencesAndPaintsNothing) {
    // The reference names its target by the path from the root plus a component type, and it is
    // resolved while the tree is built.
    auto roots = SceneFile::Parse(R"({
      "format": "gs-template", "version": 1,
      "root": {"name": "Map", "children": [
        {"name": "Ground", "components": [{"type": "Tilemap"}]},
        {"name": "Painter", "components": [
          {"type": "TileMapTool", "fields": {"tilemap": {"$ref": "Map/Ground", "component": "Tilemap"}}}]}]}
    })",
                                  "map.prefab")
                     .BuildRoots();
    ASSERT_EQ(roots.size(), 1u);
    Transform& map = roots[0]->transform();
    auto* ground = map.Find("Ground")->sceneObject().GetComponent<Tilemap>();
    auto* tool = map.Find("Painter")->sceneObject().GetComponent<TileMapTool>();
    // Both pointers are used below, so the test stops here if either one is missing.
    ASSERT_TRUE(ground && tool);
    EXPECT_EQ(tool->tilemap.Get(), ground);
    auto grass = Tile::Create("grass");
    // The tile is owned by this test and the tool only refers to it, so grass has to live until
    // the last check.
    tool->tile = grass.get();
    Run(0.1f);
    EXPECT_EQ(map.Find("Painter")->sceneObject().GetComponent<TileMapTool>(), tool);
    EXPECT_EQ(tool->tilemap.Get(), ground);
    EXPECT_EQ(tool->tile.Get(), grass.get());
    EXPECT_FALSE(ground->HasTile({0, 0, 0}));
}

}  // namespace
