/*
 * Drives the grading, UV flow, flow light and hierarchy alpha components without drawing, and
 * checks the values they leave in property blocks, renderer materials and tint colours. The static
 * extension calls take a renderer and work through a grading component on the same object, adding
 * it on first use. The fixture owns one material that has "_Hue" and one that lacks it, because
 * that property decides whether a grading write reaches the block. A renderer must have its
 * material before a setter is called. Setter results are read straight away, while flow and
 * hierarchy alpha need the world to advance.
 */
#include "anim/anim_test_util.h"
#include "anim/effect_sprite_flow_light.h"
#include "anim/spine_and_sprite_alpha.h"
#include "anim/spine_skeleton_color_grading.h"
#include "anim/spine_skeleton_extention.h"
#include "anim/sprites_color_grading.h"
#include "anim/sprites_color_grading_extention.h"
#include "anim/vfx_uv_effect_modify.h"
#include "anim/vfx_uv_flow_effect.h"
#include "platform/graphics/material.h"
#include "platform/graphics/sprite.h"
#include "platform/render/mesh_renderer.h"
#include "platform/render/sprite_renderer.h"
#include "platform/skeleton/skeleton.h"
#include "platform/skeleton/skeleton_renderer.h"

using namespace platform;

namespace {

class ColorGradingTest : public anim_test::AnimWorld {
protected:
    std::unique_ptr<Material> grading;
    std::unique_ptr<Material> plain;
    void SetUp() override {
        AnimWorld::SetUp();
        grading = std::make_unique<Material>("MRV/ColorGrading");
        // Setting a value gives the material its "_Hue" property. The grading code goes by the
        // presence of that property, so 0 serves as well as any other number.
        grading->SetFloat("_Hue", 0);
        plain = std::make_unique<Material>("Sprites/Default");
    }
};

TEST_F(ColorGradingTest, SkeletonExtensionsClampAndWriteTheBlock) {
    SceneObject* o = SceneObject::CreateObject("hero");
    auto* sk = o->AddComponent<SkeletonRenderer>();
    sk->SetSkeletonData(anim_test::Data());
    sk->meshRenderer()->SetSharedMaterial(grading.get());
    struct Case {
        const char* name;
        std::function<void()> act;
        std::function<void(const SpineSkeletonColorGrading&, const MaterialPropertyBlock&)> check;
    };
    // The cases share one skeleton and run in this order. The fill colour case expects alpha 0.3,
    // which the fill phase case before it stored, so the two can't be swapped.
    const Case cases[] = {
        {"hue 400 stores 360", [&] { SpineSkeletonExtention::SetHue(sk, 400); },
         [](auto& g, auto& b) {
             // Hue is kept in degrees and written as a fraction of a full turn: 400 is cut to 360,
             // and 360 / 360 gives 1.0.
             EXPECT_EQ(g.Hue, 360);
             EXPECT_FLOAT_EQ(b.GetFloat("_Hue"), 1.0f);
         }},
        {"saturation -3 stores -1", [&] { SpineSkeletonExtention::SetSaturation(sk, -3); },
         [](auto& g, auto& b) {
             EXPECT_FLOAT_EQ(g.Saturation, -1);
             // The block holds the stored value plus one, so that a stored 0 means a neutral
             // factor of 1. Here -1 gives 0, and the brightness case turns 0.5 into 1.5.
             EXPECT_FLOAT_EQ(b.GetFloat("_Saturation"), 0.0f);
         }},
        {"brightness", [&] { SpineSkeletonExtention::SetBrightness(sk, 0.5f); },
         [](auto&, auto& b) { EXPECT_FLOAT_EQ(b.GetFloat("_Value"), 1.5f); }},
        {"fill phase", [&] { SpineSkeletonExtention::SetFillColorPhase(sk, 0.3f); },
         [](auto& g, auto& b) {
             EXPECT_FLOAT_EQ(g.FillColor.a, 0.3f);
             // For skeletons the phase travels in the alpha of "_FillColor". The sprite version
             // writes a separate "_FillColorPhase" float instead.
             EXPECT_FLOAT_EQ(b.GetColor("_FillColor").a, 0.3f);
         }},
        {"fill colour keeps the phase", [&] { SpineSkeletonExtention::SetFillColor(sk, Color(1, 0, 0, 1)); },
         [](auto&, auto& b) { EXPECT_EQ(b.GetColor("_FillColor"), Color(1, 0, 0, 0.3f)); }},
        {"alpha tints the skeleton", [&] { SpineSkeletonExtention::SetAlpha(sk, 0.4f); },
         [&](auto&, auto&) { EXPECT_FLOAT_EQ(sk->skeleton()->color.a, 0.4f); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.act();
        // Looked up after the act, because the first setter call is what adds the component.
        auto* g = o->GetComponent<SpineSkeletonColorGrading>();
        ASSERT_TRUE(g);
        c.check(*g, sk->meshRenderer()->propertyBlock());
    }
    EXPECT_EQ(o->GetComponents<SpineSkeletonColorGrading>().size(), 1u);  // added once, then found
    // A material without "_Hue" is not a grading material: the block is left alone.
    SceneObject* p = SceneObject::CreateObject("plain");
    auto* psk = p->AddComponent<SkeletonRenderer>();
    psk->SetSkeletonData(anim_test::Data());
    psk->meshRenderer()->SetSharedMaterial(plain.get());
    // On a grading material 90 degrees would be written as 0.25. Here the block has to stay empty.
    SpineSkeletonExtention::SetHue(psk, 90);
    EXPECT_TRUE(psk->meshRenderer()->propertyBlock().isEmpty());
}

TEST_F(ColorGradingTest, SpriteGradingIsUnclampedAndNeedsItsMaterial) {
    SceneObject* o = SceneObject::CreateObject("sprite");
    auto* r = o->AddComponent<SpriteRenderer>();
    r->SetSharedMaterial(grading.get());
    SpritesColorGradingExtention::SetSaturation(r, -3);
    SpritesColorGradingExtention::SetBrightness(r, 2);
    SpritesColorGradingExtention::SetFillColorPhase(r, 0.7f);
    auto* g = o->GetComponent<SpritesColorGrading>();
    EXPECT_FLOAT_EQ(g->Saturation, -3);
    // The same plus-one rule as for skeletons but with no clamp: -3 + 1 = -2.
    EXPECT_FLOAT_EQ(r->propertyBlock().GetFloat("_Saturation"), -2);
    EXPECT_FLOAT_EQ(r->propertyBlock().GetFloat("_Value"), 3);
    EXPECT_FLOAT_EQ(r->propertyBlock().GetFloat("_FillColorPhase"), 0.7f);

    SceneObject* q = SceneObject::CreateObject("no hue");
    auto* qr = q->AddComponent<SpriteRenderer>();
    qr->SetSharedMaterial(plain.get());
    // Emptied first, so that a warning found below can only come from the next call.
    log.Clear();
    SpritesColorGradingExtention::SetSaturation(qr, 0.5f);
    EXPECT_TRUE(
        log.Has(LogType::Warning, "SpritesColorGrading not found MRV_Sprites-ColorGrading material."));
    EXPECT_TRUE(qr->propertyBlock().isEmpty());
}

TEST_F(ColorGradingTest, FlowWrapsAndPowerClampsAndBlends) {
    SceneObject* o = SceneObject::CreateObject("fx");
    auto* r = o->AddComponent<SpriteRenderer>();
    Material fx("MRV/UVFlow");
    fx.SetFloat("_UVEffectPower", 0);
    fx.SetColor("_MainColor", Color::white());
    r->SetSharedMaterial(&fx);
    // The flow component works through this one: the power and the offset it computes are read
    // back from here.
    auto* mod = o->AddComponent<VFXUVEffectModify>();
    auto* flow = o->AddComponent<VFXUVFlowEffect>();
    flow->m_FlowSpeed = 0.5f;
    flow->m_FlowRange = {0, 1};
    // Power 0 maps to 4 and power 1 to 1, with a straight line between them: 0.5 gives 4 + (1 - 4)
    // * 0.5 = 2.5. The power itself is first clamped, so 2 counts as 1.
    flow->m_UVZeroPower = 4;
    flow->m_UVFullPower = 1;
    flow->SetPower(2);
    EXPECT_FLOAT_EQ(flow->GetPower(), 1);
    EXPECT_FLOAT_EQ(mod->GetFloat("_UVEffectPower"), 1);  // the full-power value
    flow->SetPower(0.5f);
    EXPECT_FLOAT_EQ(mod->GetFloat("_UVEffectPower"), 2.5f);
    // One second at a speed of 0.5 moves the offset by 0.5, half of the range.
    Run(1.0f);
    EXPECT_NEAR(mod->m_lastOffset.x, 0.5f, 0.01f);
    // The z and w parts of "_MainTex_ST" hold the offset, x and y the tiling.
    EXPECT_NEAR(r->material()->GetVector("_MainTex_ST").z, mod->m_lastOffset.x, 1e-6);
    Run(1.0f);  // reaches the end after two seconds (float steps: within a frame) and jumps back to the start
    world.Step();
    EXPECT_LT(mod->m_lastOffset.x, 0.01f);
    // The colour goes to the renderer's own material, so other renderers that share fx would keep
    // white.
    mod->SetMainColor(Color(1, 0, 0, 1));
    EXPECT_EQ(r->material()->GetColor("_MainColor"), Color(1, 0, 0, 1));
    EXPECT_EQ(fx.GetColor("_MainColor"), Color::white());  // the shared material is untouched
    mod->SetOffsetY(0.25f);
    EXPECT_FLOAT_EQ(mod->Offset().y, 0.25f);
    // Adds to the present offset rather than replacing it: 0.25 + 0.25 = 0.5.
    mod->TranslateOffset({0, 0.25f});
    EXPECT_FLOAT_EQ(r->material()->GetVector("_MainTex_ST").w, 0.5f);
}

TEST_F(ColorGradingTest, FlowLightAndHierarchyAlpha) {
    SceneObject* root = SceneObject::CreateObject("root");
    auto* sprite = SceneObject::CreateObject("s", &root->transform())->AddComponent<SpriteRenderer>();
    auto* skel = SceneObject::CreateObject("k", &root->transform())->AddComponent<SkeletonRenderer>();
    skel->SetSkeletonData(anim_test::Data());
    // Adding the component is enough to switch the effect on, with no frame in between.
    auto* light = sprite->sceneObject().AddComponent<EffectSpriteFlowLight>();
    EXPECT_FLOAT_EQ(sprite->propertyBlock().GetFloat("_EnableEffect"), 1);
    light->EnableEffect(false);
    EXPECT_FLOAT_EQ(sprite->propertyBlock().GetFloat("_EnableEffect"), 0);
    auto* alpha = root->AddComponent<SpineAndSpriteAlpha>();
    // The field is only a request. The value reaches the children when a frame updates the
    // component, hence the short run before the checks.
    alpha->alpha = 0.25f;
    Run(0.05f);
    EXPECT_FLOAT_EQ(alpha->curAlpha, 0.25f);
    EXPECT_FLOAT_EQ(sprite->color().a, 0.25f);
    EXPECT_FLOAT_EQ(skel->skeleton()->color.a, 0.25f);
}

}  // namespace
