// Images drawing their sprite's own mesh: a tight mesh shows the same picture as the rectangle with fewer
// pixels covered; a mesh cutting opaque pixels shows its shape, mapped into the rectangle with the uvs; only
// simple images use it.
#include <gtest/gtest.h>

#include <cmath>

#include "platform/content/sprite_mesh_import.h"
#include "platform/content/sprite_mesh_test_util.h"
#include "platform/ui/image.h"
#include "render_fixture.h"

namespace platform::testing {
namespace {

using sprite_mesh_test::Area;

class SpriteMeshRender : public RenderFixture {
protected:
    SpriteMeshRender() {
        frameWidth = 192;
        frameHeight = 112;
    }
    // 32x32: a red diamond touching the middle of each side, the corners transparent.
    Sprite* DiamondSprite() {
        Texture2D* t = SolidTexture(32, 32, {0, 0, 0, 0});
        for (int y = 0; y < 32; ++y)
            for (int x = 0; x < 32; ++x)
                if (std::fabs(x + 0.5f - 16) + std::fabs(y + 0.5f - 16) <= 15.5f)
                    t->SetPixel32(x, y, {220, 40, 40, 255});
        return MakeSprite(t, Rect(0, 0, 32, 32));
    }
    // 16x16 opaque quadrants (green, blue / yellow, white from the bottom left) with a diamond mesh that
    // cuts the corners off.
    Sprite* CutQuadrants() {
        Texture2D* t = SolidTexture(16, 16, {0, 200, 0, 255});
        for (int y = 0; y < 16; ++y)
            for (int x = 0; x < 16; ++x) {
                const bool right = x >= 8, top = y >= 8;
                if (right || top)
                    t->SetPixel32(x, y,
                                  !top ? Color32{0, 0, 255, 255}
                                       : (right ? Color32{255, 255, 255, 255} : Color32{255, 220, 0, 255}));
            }
        Sprite* s = MakeSprite(t, Rect(0, 0, 16, 16));
        Status set = s->SetMesh({{{8, 0}, {16, 8}, {8, 16}, {0, 8}}, {0, 1, 2, 2, 3, 0}});
        EXPECT_TRUE(set) << set.message();
        return s;
    }
    Image* ImageAt(SceneObject* canvas, const Rect& r, Sprite* s, bool mesh,
                   Image::Type type = Image::Type::Simple) {
        auto* img = Element("image", canvas, r)->AddComponent<Image>();
        img->SetSprite(s);
        img->SetType(type);
        img->SetUseSpriteMesh(mesh);
        return img;
    }
};

TEST_F(SpriteMeshRender, SimpleImagesDrawTheSpritesMeshInTheirRectangle) {
    OrthoCamera(0.6f, {0.15f, 0.15f, 0.2f, 1});
    SceneObject* c = &OverlayCanvas()->sceneObject();
    Sprite* diamond = DiamondSprite();
    const Sprite::Mesh tight = sprite_mesh::Tight(*diamond->texture(), diamond->rect());
    ASSERT_TRUE(diamond->SetMesh(tight));
    EXPECT_LT(Area(tight), 0.62 * 32 * 32) << "the tight mesh covers little more than the diamond";
    // Top row: the diamond as its rectangle, as its tight mesh, and as its mesh in a wide rectangle with
    // the aspect kept.
    ImageAt(c, {8, 64, 40, 40}, diamond, false);
    ImageAt(c, {56, 64, 40, 40}, diamond, true);
    ImageAt(c, {104, 64, 80, 40}, diamond, true)->SetPreserveAspect(true);
    // Bottom row: the cut quadrants as their rectangle, as their mesh (stretched and tinted), and sliced,
    // which ignores the mesh.
    Sprite* cut = CutQuadrants();
    ImageAt(c, {8, 8, 40, 40}, cut, false);
    ImageAt(c, {56, 8, 64, 40}, cut, true)->SetColor({1, 0.5f, 0.5f, 1});
    ImageAt(c, {136, 8, 40, 40}, cut, true, Image::Type::Sliced);
    Frame();
    ExpectGolden("ui_sprite_mesh");

    // The tight mesh shows the same pixels as the rectangle.
    int differing = 0;
    for (int y = 64; y < 104; ++y)
        for (int x = 8; x < 48; ++x) {
            const Color32 a = Pixel(x, y), b = Pixel(x + 48, y);
            if (std::abs(a.r - b.r) > 2 || std::abs(a.g - b.g) > 2 || std::abs(a.b - b.b) > 2) ++differing;
        }
    EXPECT_EQ(differing, 0);
    const Color32 background = Pixel(2, 2);
    struct Probe {
        const char* name;
        int x, y;
        bool cut;  // shows the background
    };
    const Probe probes[] = {
        {"rectangle corner", 10, 10, false},     {"mesh corner", 58, 10, true},
        {"mesh centre", 88, 28, false},          {"mesh right tip", 117, 28, false},
        {"sliced corner", 138, 10, false},       {"kept aspect, beside", 110, 84, true},
        {"kept aspect, centre", 144, 84, false},
    };
    for (const Probe& p : probes) {
        SCOPED_TRACE(p.name);
        const Color32 px = Pixel(p.x, p.y);
        EXPECT_EQ(px.r == background.r && px.g == background.g && px.b == background.b, p.cut)
            << int(px.r) << "," << int(px.g) << "," << int(px.b);
    }
}

}  // namespace
}  // namespace platform::testing
