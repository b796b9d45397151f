// World drawing: sprite order by sorting layer, order in layer and depth; batching; meshes; cameras;
// materials and shaders; the failures that must be reported rather than crash.
#include <gtest/gtest.h>

#include <filesystem>

#include "platform/graphics/material.h"
#include "platform/render/draw_list.h"
#include "platform/render/mesh_renderer.h"
#include "platform/render/render_texture.h"
#include "platform/render/shader.h"
#include "platform/render/shader_library.h"
#include "platform/render/sorting_group.h"
#include "platform/render/sorting_layer.h"
#include "platform/render/sprite_renderer.h"
#include "platform/render/tilemap_renderer.h"
#include "platform/tilemap/grid.h"
#include "platform/tilemap/tile.h"
#include "platform/tilemap/tilemap.h"
#include "render_fixture.h"

namespace platform::testing {
namespace {

class WorldRender : public RenderFixture {
protected:
    // Makes a sprite of 4 by 4 texture pixels at 10 pixels per unit, centred on pos. Larger
    // textures show a 4 by 4 part of themselves. The defaults put it in layer id 0 at order 0.
    SpriteRenderer* Square(const std::string& name, Texture2D* tex, Vector3 pos, int layerId = 0,
                           int order = 0) {
        SceneObject* o = Make(name);
        o->transform().SetPosition(pos);
        auto* r = o->AddComponent<SpriteRenderer>();
        r->SetSprite(MakeSprite(tex, Rect(0, 0, 4, 4), 10.0f));  // 0.4 world units
        r->SetSortingLayerID(layerId);
        r->SetSortingOrder(order);
        return r;
    }
};

TEST_F(WorldRender, SpritesSortByLayerThenOrderThenDepth) {
    // Layers are listed from back to front, and the sprites below look up their ids by these
    // names.
    SortingLayer::SetLayers({"Back", "Default", "Front"});
    OrthoCamera();
    Texture2D* red = SolidTexture(4, 4, {255, 0, 0, 255});
    Texture2D* green = SolidTexture(4, 4, {0, 255, 0, 255});
    Texture2D* blue = SolidTexture(4, 4, {0, 0, 255, 255});
    // Left pair: the front layer wins although created first and nearer the back.
    Square("front layer", red, {-0.45f, 0.2f, 5}, SortingLayer::NameToID("Front"));
    // This sprite has the higher order and is nearer to the camera, yet it must lose, because the
    // layer is compared before either of them.
    Square("back layer", green, {-0.35f, 0.15f, -5}, SortingLayer::NameToID("Back"), 100);
    // Middle pair: same layer, higher order wins.
    Square("order 2", blue, {0.0f, 0.2f, 0}, 0, 2);
    // Created after order 2, so drawing in creation order would put the wrong one on top.
    Square("order 1", red, {0.1f, 0.15f, 0}, 0, 1);
    // Right pair: same layer and order, the nearer one (smaller distance) draws last.
    Square("near", green, {0.45f, 0.2f, 1}, 0, 5);
    // The camera stands at z -10, so near is 11 units away and far is 13. The far one is created
    // last and still has to be drawn first.
    Square("far", blue, {0.55f, 0.15f, 3}, 0, 5);
    Frame();
    ExpectGolden("sprite_sorting");
    // Overlap points show the winner of each pair.
    auto at = [&](float wx, float wy) {
        // The sample points are given in world units and converted through the camera, so they
        // keep hitting the overlaps if the frame size changes.
        const Vector3 s = Camera::main()->WorldToScreenPoint({wx, wy, 0});
        return Pixel(int(s.x), int(s.y));
    };
    EXPECT_EQ(at(-0.4f, 0.17f).r, 255) << "front layer over back layer";
    EXPECT_EQ(at(0.05f, 0.17f).b, 255) << "order 2 over order 1";
    EXPECT_EQ(at(0.5f, 0.17f).g, 255) << "near over far";
    // The layer list is static and outlives this test, so it is emptied for the tests that follow.
    SortingLayer::SetLayers({});
}

TEST_F(WorldRender, SpritesOfOneTextureShareADrawCall) {
    OrthoCamera();
    Texture2D* atlas = SolidTexture(8, 8, {200, 200, 200, 255});
    Texture2D* other = SolidTexture(8, 8, {20, 20, 200, 255});
    // Fifty overlapping squares from x -0.5 to 0.48. They share texture, layer, order and depth,
    // so nothing interrupts the batch.
    for (int i = 0; i < 50; ++i) Square("a" + std::to_string(i), atlas, {-0.5f + i * 0.02f, 0, 0});
    Frame();
    EXPECT_EQ(renderer->lastFrame().drawCalls, 1);
    // A different texture in the middle of the order splits the run.
    Square("split", other, {0, 0, 0}, 0, 0)->SetSortingOrder(0);
    Square("after", atlas, {0.1f, 0, 0}, 0, 1);
    Frame();
    // The three runs are the atlas squares at order 0, the split square, and the atlas again for
    // the square at order 1. Without its higher order the last square could join the first run and
    // leave two.
    EXPECT_EQ(renderer->lastFrame().drawCalls, 3);
}

TEST_F(WorldRender, SortingGroupsSortTheirRenderersAsOneUnit) {
    OrthoCamera();
    Texture2D* red = SolidTexture(4, 4, {255, 0, 0, 255});
    Texture2D* green = SolidTexture(4, 4, {0, 255, 0, 255});
    Texture2D* blue = SolidTexture(4, 4, {0, 0, 255, 255});
    Texture2D* yellow = SolidTexture(4, 4, {255, 255, 0, 255});
    // The reference sprite, outside any group. It covers x -0.2 to 0.2 and the groups are compared
    // with its order 5.
    Square("alone", red, {0, 0, 0}, 0, 5);
    // Group at order 3: its order-10 member still goes under the order-5 sprite.
    SceneObject* low = Make("low group");
    auto* lowGroup = low->AddComponent<SortingGroup>();
    lowGroup->SetSortingOrder(3);
    SceneObject* inner = Make("inner", low);  // renderers deeper down belong to the group as well
    // Square takes no parent, so the sprite is moved under the group after it is made.
    Square("high member", green, {-0.25f, 0, 0}, 0, 10)->transform().SetParent(&inner->transform());
    // Overlaps the high member between x -0.45 and -0.25. The second case samples there, at -0.35.
    Square("low member", blue, {-0.45f, 0, 0}, 0, 1)->transform().SetParent(&low->transform());
    // Group at order 7: its order -100 member goes over it; a group inside it sorts as the outer group.
    SceneObject* high = Make("high group");
    high->AddComponent<SortingGroup>()->SetSortingOrder(7);
    SceneObject* nested = Make("nested", high);
    // This order counts inside the outer group alone. Compared directly with the sprite's 5, it
    // would push the yellow member underneath.
    nested->AddComponent<SortingGroup>()->SetSortingOrder(-50);
    Square("deep member", yellow, {0.25f, 0, 0}, 0, -100)->transform().SetParent(&nested->transform());

    auto at = [&](float wx) {
        const Vector3 p = Camera::main()->WorldToScreenPoint({wx, 0, 0});
        return Pixel(int(p.x), int(p.y));
    };
    struct Case {
        const char* name;
        float x;
        Color32 grouped;    // with the groups enabled
        Color32 ungrouped;  // with the low group disabled: its members sort on their own
    };
    // At x -0.12 the group's 3 loses to the sprite's 5 and red shows. With the group disabled the
    // member's own 10 beats 5 and green shows. The other two points keep their colour, since 10
    // still beats 1 and the high group stays enabled.
    const Case cases[] = {
        {"group order below the sprite's, member order above", -0.12f, {255, 0, 0, 255}, {0, 255, 0, 255}},
        {"members among themselves by their own order", -0.35f, {0, 255, 0, 255}, {0, 255, 0, 255}},
        {"nested group's member over the sprite", 0.12f, {255, 255, 0, 255}, {255, 255, 0, 255}},
    };
    Frame();
    for (const auto& c : cases) EXPECT_EQ(at(c.x), c.grouped) << c.name;
    // The component stays on the object, so the next frame must notice the enabled flag and sort
    // again.
    lowGroup->SetEnabled(false);
    Frame();
    for (const auto& c : cases) EXPECT_EQ(at(c.x), c.ungrouped) << c.name << " (group disabled)";
}

TEST_F(WorldRender, DynamicMeshDrawsWithVertexColoursAndRejectsBadIndices) {
    OrthoCamera();
    SceneObject* o = Make("part");
    auto* mr = o->AddComponent<MeshRenderer>();
    // Taken by reference, so the edits below change the renderer's own mesh without handing it
    // over again.
    Mesh& m = mr->editableMesh();
    m.SetVertices({{-0.5f, -0.5f, 0}, {-0.5f, 0.5f, 0}, {0.5f, 0.5f, 0}, {0.5f, -0.5f, 0}});
    m.SetColors({{255, 0, 0, 255}, {0, 255, 0, 255}, {0, 0, 255, 255}, {255, 255, 255, 255}});
    // Corners run bottom-left, top-left, top-right, bottom-right. The first triangle is the
    // upper-left half of the quad and the second is the lower-right half.
    m.SetTriangles({0, 1, 2, 2, 3, 0});
    Frame();
    ExpectGolden("mesh_colours");
    // Rewritten in place: the next frame shows the new shape.
    m.SetTriangles({0, 1, 2});
    Frame();
    EXPECT_EQ(Pixel(150, 10).a, 255);
    EXPECT_EQ(Pixel(150, 10).r + Pixel(150, 10).g + Pixel(150, 10).b, 0) << "lower-right triangle gone";
    // The mesh has vertices 0 to 3, so index 7 points past the end. The frame must still finish
    // and leave a message in the log.
    m.SetTriangles({0, 1, 7});
    Frame();
    EXPECT_TRUE(LoggedContaining("triangle index is outside"));
}

TEST_F(WorldRender, TilemapDrawsItsCellsAndFollowsChanges) {
    OrthoCamera();
    SceneObject* gridObj = Make("Grid");
    gridObj->AddComponent<Grid>()->SetCellSize({0.2f, 0.2f, 0});
    SceneObject* mapObj = Make("Map", gridObj);
    auto* map = mapObj->AddComponent<Tilemap>();
    auto* tr = mapObj->AddComponent<TilemapRenderer>();
    // Four pixels at 20 per unit give 0.2 units, exactly one grid cell, so neighbouring tiles meet
    // without a gap.
    Sprite* red = MakeSprite(SolidTexture(4, 4, {255, 0, 0, 255}), Rect(0, 0, 4, 4), 20.0f);
    Sprite* green = MakeSprite(SolidTexture(4, 4, {0, 255, 0, 255}), Rect(0, 0, 4, 4), 20.0f);
    // These locals own the tiles while the map is given plain pointers, so they must stay alive
    // for as long as frames are drawn.
    auto redTile = Tile::Create("red", red), greenTile = Tile::Create("green", green);
    for (int x = -2; x < 2; ++x)
        for (int y = -1; y < 1; ++y)
            map->SetTile({x, y, 0}, (x + y) % 2 == 0 ? redTile.get() : greenTile.get());
    Frame();
    // Four columns by two rows, with one quad per filled cell.
    EXPECT_EQ(tr->quadCount(), 8);
    ExpectGolden("tilemap");
    // Cell 0,0 has an even coordinate sum and so starts out red. The screen point is computed once
    // and reused, as neither the camera nor the grid moves.
    const Vector3 cell = Camera::main()->WorldToScreenPoint(map->GetCellCenterWorld({0, 0, 0}));
    EXPECT_EQ(Pixel(int(cell.x), int(cell.y)).r, 255);
    map->SetTile({0, 0, 0}, greenTile.get());
    Frame();
    EXPECT_EQ(Pixel(int(cell.x), int(cell.y)).g, 255) << "a changed cell is drawn anew";
    // A null tile empties the cell, which takes its quad away and leaves 7.
    map->SetTile({0, 0, 0}, nullptr);
    Frame();
    EXPECT_EQ(tr->quadCount(), 7);
    EXPECT_EQ(Pixel(int(cell.x), int(cell.y)).g, 0);
}

TEST_F(WorldRender, CameraConversionsRoundTrip) {
    struct Case {
        const char* name;
        bool ortho;
        Rect viewport;
        Vector3 world;
    };
    const Case cases[] = {
        {"ortho centre", true, {0, 0, 1, 1}, {0, 0, 5}},
        {"ortho corner", true, {0, 0, 1, 1}, {0.7f, -0.5f, 2}},
        {"ortho half viewport", true, {0.5f, 0, 0.5f, 1}, {0.3f, 0.2f, 1}},
        {"perspective", false, {0, 0, 1, 1}, {1.5f, -0.8f, 12}},
        {"perspective viewport", false, {0.25f, 0.25f, 0.5f, 0.5f}, {-2, 1, 30}},
    };
    // One camera serves all the cases, so each pass sets both the projection and the viewport and
    // inherits nothing from the pass before.
    Camera* cam = OrthoCamera();
    for (const Case& c : cases) {
        cam->SetOrthographic(c.ortho);
        cam->SetRect(c.viewport);
        const Vector3 s = cam->WorldToScreenPoint(c.world);
        // Feeds the screen point back in unchanged. Its z carries the distance that tells the
        // camera how far along the view to place the result.
        const Vector3 back = cam->ScreenToWorldPoint(s);
        EXPECT_NEAR(back.x, c.world.x, 1e-3) << c.name;
        EXPECT_NEAR(back.y, c.world.y, 1e-3) << c.name;
        EXPECT_NEAR(back.z, c.world.z, 1e-3) << c.name;
        // The camera is at z -10, so a point at world z 12 must report 22.
        EXPECT_NEAR(s.z, c.world.z + 10.0f, 1e-3) << c.name << ": z is the distance in front of the camera";
    }
    // The last case left a perspective camera with a part-screen viewport. The checks below need
    // the orthographic projection and the full frame.
    cam->SetOrthographic(true);
    cam->SetRect({0, 0, 1, 1});
    const Vector3 centre = cam->WorldToScreenPoint({0, 0, 0});
    EXPECT_NEAR(centre.x, kWidth / 2.0f, 1e-3);
    EXPECT_NEAR(centre.y, kHeight / 2.0f, 1e-3);
    // A distance of 10 from the camera lands on the plane z 0. Viewport y 1 is the top edge, which
    // lies 0.6 above the centre at this camera size.
    const Vector3 top = cam->ViewportToWorldPoint({0.5f, 1.0f, 10});
    EXPECT_NEAR(top.y, 0.6f, 1e-4) << "orthographic size is half the height";
}

TEST_F(WorldRender, CullingMaskViewportAndDepthOrder) {
    Camera* back = OrthoCamera(0.6f, {0.2f, 0.2f, 0.2f, 1});
    Camera* front = OrthoCamera(0.6f, {0, 0, 0, 1});
    // The higher depth makes this camera draw second, so its clear replaces what the back camera
    // left in the right half.
    front->SetDepth(1);
    front->SetRect({0.5f, 0, 0.5f, 1});
    // The mask has one bit per layer, so this camera sees layer 8 and nothing else.
    front->SetCullingMask(1 << 8);
    Texture2D* white = SolidTexture(4, 4, {255, 255, 255, 255});
    SpriteRenderer* s = Square("everywhere", white, {0, 0, 0});
    // 0.4 units scaled by 5 is 2 units, more than the 1.2-unit height of the view.
    s->transform().SetLocalScale({5, 5, 1});
    Frame();
    EXPECT_EQ(Pixel(20, 60).r, 255) << "the back camera draws the sprite";
    EXPECT_EQ(Pixel(140, 60).r, 0) << "the front camera clears its half and does not see layer 0";
    s->sceneObject().SetLayer(8);
    // An empty mask hides every layer from the back camera, but it still clears to its background,
    // 0.2 times 255, which is 51.
    back->SetCullingMask(0);
    Frame();
    EXPECT_EQ(Pixel(20, 60).r, 51) << "back camera's background";
    EXPECT_EQ(Pixel(140, 60).r, 255);
}

TEST_F(WorldRender, CameraDrawsIntoItsTargetTexture) {
    Camera* cam = OrthoCamera(0.6f, {0, 0, 1, 1});
    RenderTexture target(32, 16);
    cam->SetTargetTexture(&target);
    Frame();
    // Checked before the read, because the pixels mean nothing unless the frame has created the
    // target.
    ASSERT_TRUE(target.IsCreated());
    const auto pixels = target.ReadPixels();
    ASSERT_EQ(pixels.size(), 32u * 16 * 4);
    // Four bytes per pixel in red, green, blue, alpha order make index 2 the blue of the first
    // pixel, which holds the clear colour.
    EXPECT_EQ(pixels[2], 255);
    EXPECT_EQ(Pixel(10, 10).b, 0) << "the screen is not drawn by it";
}

TEST_F(WorldRender, MaterialPropertiesKeywordsAndBlocksReachTheShader) {
    // The source declares two properties with defaults, one keyword and both stages. The matrix,
    // the position and the output colour are used without being declared, so the library has to
    // supply them. The output is tint times amount, which is black at the default amount of 0.
    Status registered = ShaderLibrary::Register(R"(#property _Tint color 1 1 1 1
#property _Amount float 0
#keywords INVERT
#vertex
void main() { gl_Position = u_Matrix * vec4(a_Position, 1.0); }
#fragment
void main() {
    vec4 c = _Tint * _Amount;
#ifdef INVERT
    c.rgb = 1.0 - c.rgb;
#endif
    o_Color = vec4(c.rgb, 1.0);
}
)",
                                                "Test/Tint");
    ASSERT_TRUE(registered) << registered.message();
    OrthoCamera();
    Texture2D* white = SolidTexture(4, 4, {255, 255, 255, 255});
    SpriteRenderer* s = Square("tinted", white, {0, 0, 0});
    s->transform().SetLocalScale({5, 5, 1});
    auto shared = ShaderLibrary::Find("Test/Tint")->CreateMaterial();
    // The renderer is given a plain pointer, so the local owner has to outlive the frames below.
    s->SetSharedMaterial(shared.get());
    EXPECT_TRUE(shared->HasProperty("_Amount")) << "defaults come from the shader";
    shared->SetColor("_Tint", {1, 0, 0, 1});
    shared->SetFloat("_Amount", 1.0f);
    Frame();
    EXPECT_EQ(Pixel(80, 60).r, 255);
    // Inverting red 1,0,0 gives 0,1,1, so red drops to 0 and green rises to 255.
    shared->EnableKeyword("INVERT");
    Frame();
    EXPECT_EQ(Pixel(80, 60).r, 0);
    EXPECT_EQ(Pixel(80, 60).g, 255);
    shared->DisableKeyword("INVERT");
    MaterialPropertyBlock block;
    // The block overrides the material for this renderer while the material itself still holds 1.
    // Half of 255 is 127.5, so either rounding is accepted.
    block.SetFloat("_Amount", 0.5f);
    s->SetPropertyBlock(block);
    Frame();
    EXPECT_NEAR(Pixel(80, 60).r, 128, 1);
    // The instanced material is this renderer's own: the shared one keeps its values.
    s->SetPropertyBlock({});
    // The block was emptied just before. With its 0.5 still in force, green would come out near
    // 128 and not 255.
    s->material()->SetColor("_Tint", {0, 1, 0, 1});
    Frame();
    EXPECT_EQ(Pixel(80, 60).g, 255);
    EXPECT_EQ(shared->GetColor("_Tint").g, 0.0f);
}

TEST_F(WorldRender, BrokenShaderIsNamedAndDrawsTheErrorColour) {
    // Registration succeeds although the fragment stage uses an unknown name. The stages are
    // compiled later, when something is drawn with them.
    ASSERT_TRUE(
        ShaderLibrary::Register("#vertex\nvoid main() { gl_Position = vec4(0.0); }\n#fragment\n"
                                "void main() { o_Color = undefined_thing; }\n",
                                "Test/Broken"));
    // Text without any stage is refused at once by Parse, with the shader's name in the message.
    auto noStages = Shader::Parse("just text", "Test/NoStages");
    EXPECT_FALSE(noStages);
    EXPECT_NE(noStages.message().find("Test/NoStages"), std::string::npos) << noStages.message();
    OrthoCamera();
    SpriteRenderer* s = Square("broken", SolidTexture(4, 4, {255, 255, 255, 255}), {0, 0, 0});
    s->transform().SetLocalScale({5, 5, 1});
    Material broken("Test/Broken");
    s->SetSharedMaterial(&broken);
    // Two frames are drawn so that a message repeated on each frame would be counted twice below.
    Frame();
    Frame();
    const Color32 p = Pixel(80, 60);
    EXPECT_EQ(p.r, 255);
    EXPECT_EQ(p.g, 0);
    EXPECT_EQ(p.b, 255);
    int mentions = 0;
    for (const auto& l : logged)
        mentions += l.find("shader Test/Broken does not compile") != std::string::npos;
    EXPECT_EQ(mentions, 1) << "logged once, with the name";
    EXPECT_TRUE(LoggedContaining("undefined_thing")) << "with the compiler's message";
    Material missing("No/Such/Shader");
    s->SetSharedMaterial(&missing);
    Frame();
    EXPECT_TRUE(LoggedContaining("No/Such/Shader"));
}

TEST_F(WorldRender, OversizedTextureIsRefusedWithAnError) {
    OrthoCamera();
    // One pixel over the limit in width and one pixel high, which exceeds the limit with little
    // memory.
    const int side = renderer->maxTextureSize() + 1;
    Texture2D* huge = SolidTexture(side, 1, {255, 0, 0, 255});
    huge->SetName("huge.png");
    SpriteRenderer* s = Square("huge", huge, {0, 0, 0});
    // Replaces the small sprite made by Square with one covering the whole texture. As many pixels
    // per unit as the texture is wide makes it 1 unit across.
    s->SetSprite(MakeSprite(huge, Rect(0, 0, float(side), 1), float(side)));
    Frame();
    EXPECT_TRUE(LoggedContaining("texture huge.png")) << "named";
    EXPECT_TRUE(LoggedContaining("larger than the GL limit"));
}

TEST_F(WorldRender, ScreenshotPathThatCannotBeWrittenFails) {
    Frame();
    // The parent folder does not exist, so the file cannot be created. The failure comes back as a
    // status that names the path.
    Status failed = renderer->SaveScreenshot("/nonexistent-folder/x/shot.png");
    EXPECT_FALSE(failed);
    EXPECT_NE(failed.message().find("/nonexistent-folder/x/shot.png"), std::string::npos) << failed.message();
    const auto dir = std::filesystem::temp_directory_path() / "gs_render_shot";
    // The folder has to exist before the save, as the failing case above shows.
    std::filesystem::create_directories(dir);
    Status saved = renderer->SaveScreenshot((dir / "ok.png").string());
    EXPECT_TRUE(saved) << saved.message();
    EXPECT_GT(std::filesystem::file_size(dir / "ok.png"), 0u);
    std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace platform::testing
