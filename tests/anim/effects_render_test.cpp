// The effect components' writes as pictures: a colour-grading shader (as the game's content has) reads the
// property names the components write; each cell of the frame shows one write against its untouched twin.
#include "anim/anim_module.h"
#include "anim/effect_sprite_flow_light.h"
#include "anim/spine_and_sprite_alpha.h"
#include "anim/spine_skeleton_extention.h"
#include "anim/sprites_color_grading.h"
#include "anim/sprites_color_grading_extention.h"
#include "anim/vfx_uv_effect_modify.h"
#include "anim/vfx_uv_flow_effect.h"
#include "platform/graphics/material.h"
#include "platform/render/mesh_renderer.h"
#include "platform/render/shader_library.h"
#include "platform/render/sprite_renderer.h"
#include "platform/skeleton/skeleton_fixture.h"
#include "platform/skeleton/skeleton_graphic.h"
#include "platform/skeleton/skeleton_json.h"
#include "platform/skeleton/skeleton_renderer.h"
#include "render_fixture.h"

namespace platform::testing {
namespace {

// The property defaults are neutral, so an unwritten cell shows its texture as it is. The colour
// goes to hue, saturation and value, is changed there and comes back; the 1e-10 terms keep grey
// and black from dividing by zero. Taking the larger of "_FillColor" alpha and "_FillColorPhase"
// serves both writers, since skeletons use the alpha and sprites the float. fract() wraps a
// shifted coordinate inside the picture: 0.75 + 0.5 = 1.25 samples at 0.25.
constexpr const char* kGradingShader = R"(#property _MainTex texture
#property _Color color 1 1 1 1
#property _Hue float 0
#property _Saturation float 1
#property _Value float 1
#property _FillColor color 1 1 1 0
#property _FillColorPhase float 0
#property _EnableEffect float 0
#property _MainTex_ST vector 1 1 0 0
#vertex
out vec2 v_TexCoord;
out vec4 v_Color;
void main() {
    v_TexCoord = a_TexCoord * _MainTex_ST.xy + _MainTex_ST.zw;
    v_Color = a_Color * _Color;
    gl_Position = u_Matrix * vec4(a_Position, 1.0);
}
#fragment
in vec2 v_TexCoord;
in vec4 v_Color;
vec3 toHsv(vec3 c) {
    vec4 K = vec4(0.0, -1.0 / 3.0, 2.0 / 3.0, -1.0);
    vec4 p = mix(vec4(c.bg, K.wz), vec4(c.gb, K.xy), step(c.b, c.g));
    vec4 q = mix(vec4(p.xyw, c.r), vec4(c.r, p.yzx), step(p.x, c.r));
    float d = q.x - min(q.w, q.y);
    return vec3(abs(q.z + (q.w - q.y) / (6.0 * d + 1e-10)), d / (q.x + 1e-10), q.x);
}
vec3 toRgb(vec3 c) {
    vec3 p = abs(fract(c.xxx + vec3(1.0, 2.0 / 3.0, 1.0 / 3.0)) * 6.0 - 3.0);
    return c.z * mix(vec3(1.0), clamp(p - 1.0, 0.0, 1.0), c.y);
}
void main() {
    vec4 c = texture(_MainTex, fract(v_TexCoord)) * v_Color;
    vec3 hsv = toHsv(c.rgb);
    hsv.x = fract(hsv.x + _Hue);
    hsv.y = clamp(hsv.y * _Saturation, 0.0, 1.0);
    hsv.z = hsv.z * _Value;
    vec3 rgb = mix(toRgb(hsv), _FillColor.rgb, max(_FillColor.a, _FillColorPhase));
    rgb += vec3(0.35) * _EnableEffect;
    o_Color = vec4(rgb, c.a);
}
)";

// Prepares one grading material and two small textures for each test and places sprites and
// skeletons on a common grid. All cells share the material, so a difference between two cells has
// to come from a write made for one renderer and not from the material itself. The material is
// owned here and must outlive the frames that draw with it.
class EffectsRender : public RenderFixture {
protected:
    // The comma expression runs the registration while the fixture is being constructed, so the
    // module is registered before SetUp and before a component is added. The stored value is just
    // true.
    bool registered = (RegisterAnimModule(), true);
    std::unique_ptr<Material> grading;
    Texture2D* orange = nullptr;
    Texture2D* halves = nullptr;

    void SetUp() override {
        RenderFixture::SetUp();
        world.SetClock(ClockMode::Virtual);  // the flow moves by the frame time: keep it the same every run
        // The shader has to be known by name before the material below asks for it. A failed
        // ASSERT in SetUp makes the test framework skip the test body. This local hides the member
        // of the same name.
        Status registered = ShaderLibrary::Register(kGradingShader, "MRV/ColorGrading");
        ASSERT_TRUE(registered) << registered.message();
        grading = std::make_unique<Material>("MRV/ColorGrading");
        // Every property set, as a content material has them (the renderer reads absent ones as 0 or white).
        grading->SetFloat("_Hue", 0);
        grading->SetFloat("_Saturation", 1);
        grading->SetFloat("_Value", 1);
        grading->SetColor("_FillColor", {1, 1, 1, 0});
        grading->SetFloat("_FillColorPhase", 0);
        grading->SetFloat("_EnableEffect", 0);
        grading->SetVector("_MainTex_ST", {1, 1, 0, 0});
        grading->SetColor("_Color", Color::white());
        orange = SolidTexture(4, 4, {240, 140, 20, 255});
        // Blue at first, then the loop paints columns 2 and 3 almost white. With two halves a
        // horizontal shift can be seen, which a single colour would not show.
        halves = SolidTexture(4, 4, {20, 60, 230, 255});
        for (int y = 0; y < 4; ++y)
            for (int x = 2; x < 4; ++x) halves->SetPixel32(x, y, {250, 250, 250, 255});
    }
    // A sprite of 0.16 units in cell (column, row) of a 7 x 5 grid over the frame.
    SpriteRenderer* Cell(const std::string& name, int col, int row, Texture2D* tex) {
        SceneObject* o = Make(name);
        // Column 3 is the middle, at x = -0.66 + 3 * 0.22 = 0, and row 2 lies at y = 0.4 - 2 *
        // 0.22 = -0.04. The skeleton helper uses the same formula, so both kinds of cell line up.
        o->transform().SetPosition({-0.66f + col * 0.22f, 0.4f - row * 0.22f, 0});
        auto* r = o->AddComponent<SpriteRenderer>();
        // Four pixels at 25 per unit make 0.16 units, which leaves a gap of 0.06 to the next cell.
        r->SetSprite(MakeSprite(tex, Rect(0, 0, 4, 4), 25.0f));
        r->SetSharedMaterial(grading.get());
        return r;
    }
    SkeletonRenderer* Skeleton(const std::string& name, int col, int row) {
        // Parsed on the first call only and then shared by the skeletons made here. If parsing
        // fails, the failure is recorded once and later calls get the same null data.
        static auto data = [] {
            auto parsed = SkeletonJson::Parse(skeleton_test::BaseDocument().dump(), "test.skel.json",
                                              &skeleton_test::Regions());
            EXPECT_TRUE(parsed) << parsed.message();
            return parsed ? *parsed : nullptr;
        }();
        SceneObject* o = Make(name);
        o->transform().SetPosition({-0.66f + col * 0.22f, 0.4f - row * 0.22f, 0});
        // The fixture's 2 x 2 root region shrinks to 0.1 units, small enough for a 0.22 cell.
        o->transform().SetLocalScale({0.05f, 0.05f, 1});
        auto* r = o->AddComponent<SkeletonRenderer>();
        r->SetSkeletonData(data);
        r->meshRenderer()->SetSharedMaterial(grading.get());
        r->meshRenderer()->SetTexture(orange);
        return r;
    }
};

TEST_F(EffectsRender, EachPropertyWriteIsVisible) {
    OrthoCamera(0.6f, {0.1f, 0.1f, 0.1f, 1});
    // Row 0: sprite grading, each against the plain sprite in column 0.
    Cell("plain", 0, 0, orange);
    // -1 is written as a saturation factor of 0, which leaves grey. In the next cell -0.6 becomes
    // a brightness factor of 0.4.
    SpritesColorGradingExtention::SetSaturation(Cell("grey", 1, 0, orange), -1);
    SpritesColorGradingExtention::SetBrightness(Cell("dark", 2, 0, orange), -0.6f);
    // Phase 1 mixes fully to the fill colour, so nothing of the orange remains.
    SpritesColorGradingExtention::SetFillColorPhase(Cell("filled", 3, 0, orange), 1);
    {
        SpriteRenderer* hue = Cell("hue", 4, 0, orange);
        // Saturation 0 is the neutral value, a factor of 1, so the hue is the only visible change
        // in this cell.
        SpritesColorGradingExtention::SetSaturation(hue, 0);  // adds the grading
        auto* g = hue->sceneObject().GetComponent<SpritesColorGrading>();
        g->Hue = 180;
        // The hue was set through the field, so the update is called by hand to write it out
        // without waiting for a frame.
        g->OnUpdate();
    }
    Cell("flow light", 5, 0, orange)->sceneObject().AddComponent<EffectSpriteFlowLight>();
    // Row 1: skeletons: plain, tint alpha, hue, saturation, brightness, fill colour with phase.
    Skeleton("skeleton", 0, 1);
    // This goes to the skeleton's own tint colour, not through a grading property.
    SpineSkeletonExtention::SetAlpha(Skeleton("alpha", 1, 1), 0.3f);
    // Written as 120 / 360, a third of a turn, which takes the orange to green.
    SpineSkeletonExtention::SetHue(Skeleton("hue", 2, 1), 120);
    SpineSkeletonExtention::SetSaturation(Skeleton("saturation", 3, 1), -1);
    SpineSkeletonExtention::SetBrightness(Skeleton("brightness", 4, 1), 1);
    {
        SkeletonRenderer* fill = Skeleton("fill", 5, 1);
        // The alpha of 1 given here is not used as the phase. The next call sets that to 0.5, an
        // even mix of the graded orange and green.
        SpineSkeletonExtention::SetFillColor(fill, Color(0, 1, 0, 1));
        SpineSkeletonExtention::SetFillColorPhase(fill, 0.5f);
    }
    // Row 2: UV offset and flow on the two-coloured picture.
    Cell("uv plain", 0, 2, halves);
    // Half a picture to the side swaps the blue and the white half compared with the plain cell.
    Cell("uv offset", 1, 2, halves)->sceneObject().AddComponent<VFXUVEffectModify>()->SetOffsetX(0.5f);
    {
        SpriteRenderer* flowing = Cell("uv flow", 2, 2, halves);
        // Added before the flow component, which moves the picture through it.
        flowing->sceneObject().AddComponent<VFXUVEffectModify>();
        auto* flow = flowing->sceneObject().AddComponent<VFXUVFlowEffect>();
        // Speed is per second: 15 / 60 = 0.25 for a frame of a sixtieth of a second. The picture
        // therefore depends on the frame length and on the number of frames drawn below.
        flow->m_FlowSpeed = 0.25f * 60.0f;  // a quarter of the picture per frame
        flow->m_FlowRange = {0, 1};
        flow->m_UVZeroPower = 0;
        flow->m_UVFullPower = 1;
        flow->SetPower(3);  // clamped to 1: the full-power value
    }
    // Row 3: one alpha over a sprite and a skeleton.
    SceneObject* group = Make("group");
    // This is the height of row 3 in the grid: 0.4 - 3 * 0.22 = -0.26.
    group->transform().SetPosition({0, -0.26f, 0});
    auto* gs = Cell("group sprite", 0, 0, orange);
    // With false the local values are kept instead of the world position. The next line then
    // replaces the local position, so the cell numbers passed above have no effect on where the
    // sprite ends up.
    gs->transform().SetParent(&group->transform(), false);
    gs->transform().SetLocalPosition({-0.2f, 0, 0});
    auto* gk = Skeleton("group skeleton", 0, 0);
    gk->transform().SetParent(&group->transform(), false);
    gk->transform().SetLocalPosition({0.2f, 0, 0});
    // Only the group's field is set. The component hands the alpha to both children when a frame
    // updates it.
    group->AddComponent<SpineAndSpriteAlpha>()->alpha = 0.4f;
    // Exactly two frames belong to the expected picture. A third would move the flowing cell on by
    // another quarter.
    Frame();
    Frame();
    // The streamed part is evaluated only when the check fails, so front() is not reached on an
    // empty list.
    EXPECT_TRUE(logged.empty()) << logged.front();
    ExpectGolden("anim_effects");
}

TEST_F(EffectsRender, UiSkeletonDrawsInItsCanvasTinted) {
    OrthoCamera();
    Canvas* canvas = OverlayCanvas();
    SceneObject* e = Element("hero", &canvas->sceneObject(), Rect(40, 40, 80, 40));
    e->transform().SetLocalScale({10, 10, 1});
    auto* g = e->AddComponent<SkeletonGraphic>();
    auto data = SkeletonJson::Parse(skeleton_test::BaseDocument().dump(), "test.skel.json",
                                    &skeleton_test::Regions());
    ASSERT_TRUE(data) << data.message();
    g->SetSkeletonData(*data);
    // The tint multiplies the region's colour, so the pixel keeps its red and loses its green. The
    // bounds below leave room for blending and rounding.
    g->SetColor({1, 0, 0, 1});
    Frame();
    Color32 at = Pixel(40, 40);  // the 2 x 2 region on the root, ten times larger
    EXPECT_GT(at.r, 200);
    EXPECT_LT(at.g, 40);
    // A region about 20 pixels wide that covers (40, 40) can't reach a point 35 pixels away on
    // both axes, so the background shows here.
    Color32 off = Pixel(5, 5);
    EXPECT_LT(off.r, 40);
}

}  // namespace
}  // namespace platform::testing
