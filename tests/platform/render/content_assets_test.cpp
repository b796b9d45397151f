// Shaders and fonts as content: a folder built by gameshell-pack into an application's built-in catalog, read
// by the content system as the client does, and drawn (or refused, with the built-in in their place).
#include <cstdlib>
#include <filesystem>

#include "platform/content/content_system.h"
#include "platform/graphics/material.h"
#include "platform/http/http_client.h"
#include "platform/render/render_module.h"
#include "platform/render/shader.h"
#include "platform/render/shader_library.h"
#include "platform/render/sprite_renderer.h"
#include "platform/text/font.h"
#include "platform/text/text_generator.h"
#include "platform/text/text_module.h"
#include "render_fixture.h"
#include "support/temp_dir.h"

namespace platform::testing {
namespace {

namespace fs = std::filesystem;

// The colour is fixed, so the drawn pixel shows which shader ran: 0.8 and 0.2 come out as 204 and
// 51 of 255. The declared name differs from the path tint.shader it is saved under, so finding it
// as Test/Tint proves that lookup goes by the #name line.
constexpr const char* kTint = R"(#name Test/Tint
#property _MainTex texture
#vertex
void main() { gl_Position = u_Matrix * vec4(a_Position, 1.0); }
#fragment
void main() { o_Color = vec4(0.0, 0.8, 0.2, 1.0); }
)";
// Takes the place of the built-in of that name while the content is loaded.
constexpr const char* kSolidOverride = R"(#name UI/SolidColor
#vertex
void main() { gl_Position = u_Matrix * vec4(a_Position, 1.0); }
#fragment
void main() { o_Color = vec4(0.1, 0.2, 0.9, 1.0); }
)";
constexpr const char* kNoFragment = "#name Test/Broken\n#vertex\nvoid main() { gl_Position = vec4(0.0); }\n";

// As the effect components write: read the renderer's block, change one value, write it back.
void BlockFloat(SpriteRenderer& r, const std::string& name, float v) {
    MaterialPropertyBlock b;
    r.GetPropertyBlock(b);
    b.SetFloat(name, v);
    r.SetPropertyBlock(b);
}
// Colour counterpart of BlockFloat. The read comes first here too, so that the block written back
// starts from what the renderer already holds.
void BlockColor(SpriteRenderer& r, const std::string& name, const Color& c) {
    MaterialPropertyBlock b;
    r.GetPropertyBlock(b);
    b.SetColor(name, c);
    r.SetPropertyBlock(b);
}

// Builds a content folder with gameshell-pack into an application's built-in catalog and reads it.
class ContentAssets : public RenderFixture {
protected:
    // The comma expression runs the registration while the fixture is constructed, before SetUp
    // creates the renderer, and then yields true. The value itself carries no information.
    bool registered = (RegisterPlatformTextModule(), true);
    // Declared before `src`, which is initialised from it, and before `content`, so the folder
    // outlives the content system that reads from it.
    testsupport::TempDir tmp;
    fs::path src = tmp / "src";
    // Passed to the content system's constructor, so it is declared first and destroyed after it.
    HttpClient http;
    std::unique_ptr<ContentSystem> content;

    // The content system goes first, while the world and the renderer still exist; the base then
    // takes those down. A test that has already reset `content` is fine, since resetting an empty
    // pointer does nothing.
    void TearDown() override {
        content.reset();
        RenderFixture::TearDown();
    }
    // Packs what lies in `src` (one group) and starts a content system on the result.
    void Load() {
        // The pattern takes in the whole tree under `src`, so a test must write its files before
        // it calls Load; later ones are not packed.
        testsupport::WriteFile(src / "content.json",
                               R"({"version":"1.0.0","groups":[{"name":"fx","include":["**"]}]})");
        const fs::path app = tmp / "app";
        const char* bin = std::getenv("GS_BINARY_DIR");
        const std::string cmd = std::string(bin ? bin : ".") + "/apps/gameshell-pack/gameshell-pack build " +
                                src.string() + " --out " + (tmp / "cdn").string() + " --builtin " +
                                app.string() + " --quiet";
        // std::system waits for the packer, so its output is complete before it is read. A fatal
        // assertion only leaves Load itself, which is why the tests wrap the call in
        // ASSERT_NO_FATAL_FAILURE.
        ASSERT_EQ(std::system(cmd.c_str()), 0) << cmd;
        // Only the built-in folder is handed over. The packer's other output, under cdn, is not
        // passed to the system.
        content = std::make_unique<ContentSystem>(http, ContentSystemOptions{app, tmp / "data", 4});
        // Shader lookups such as ShaderLibrary::Find take a name and no content system, so this
        // one has to be the current one before a test asks for a shader.
        ContentSystem::SetCurrent(content.get());
        content->Initialize();
        // Checked without a Pump in between: start-up from the built-in catalog has to finish
        // inside Initialize.
        ASSERT_TRUE(content->IsInitialized());
    }
    // Drives a load by pumping the content system, at most 1000 times so that a stuck load fails
    // and does not hang. A failed load also counts as done, so callers check the status
    // afterwards.
    template <class Op>
    void Await(const Op& op) {
        for (int i = 0; i < 1000 && !op.isDone(); ++i) content->Pump();
        ASSERT_TRUE(op.isDone()) << "the load did not finish";
    }
    // Places a sprite of 4 texels at 25 per unit, 0.16 units wide. With the default camera's 1.2
    // units over 120 pixels that is a 16 x 16 pixel square centred on `at`. The material is
    // shared, so several cells can draw with the same one.
    SpriteRenderer* Cell(const std::string& name, const Vector3& at, Texture2D* tex, const Material* mat) {
        SceneObject* o = Make(name);
        o->transform().SetPosition(at);
        auto* r = o->AddComponent<SpriteRenderer>();
        r->SetSprite(MakeSprite(tex, Rect(0, 0, 4, 4), 25.0f));
        r->SetSharedMaterial(const_cast<Material*>(mat));
        return r;
    }
    // Needs a camera from OrthoCamera first. The result can index the bottom-up rows of ReadPixels
    // without a flip.
    Vector2 ScreenOf(const Renderer* r) {
        const Vector3 p = Camera::main()->WorldToScreenPoint(r->transform().position());
        return {p.x, p.y};
    }
};

TEST_F(ContentAssets, MaterialsDrawWithTheContentsShadersOrTheErrorShader) {
    testsupport::WriteFile(src / "shaders/tint.shader", kTint);
    testsupport::WriteFile(src / "shaders/solid.shader", kSolidOverride);
    testsupport::WriteFile(src / "shaders/broken.shader", kNoFragment);
    ASSERT_NO_FATAL_FAILURE(Load());
    struct Case {
        const char* name;
        const char* shader;
        // Bytes of the shader's constant output: for the override 0.1, 0.2 and 0.9 give 25.5, 51
        // and 229.5, rounded to 26, 51 and 230. The two cases without a usable shader expect the
        // error shader's magenta.
        Color32 expected;
        const char* logged;  // null: nothing
    };
    const Case cases[] = {
        {"declared name", "Test/Tint", {0, 204, 51, 255}, nullptr},
        {"in front of the built-in", "UI/SolidColor", {26, 51, 230, 255}, nullptr},
        {"does not parse", "Test/Broken", {255, 0, 255, 255}, "shader broken: line 3: pass 0 needs both"},
        {"missing", "Test/Nowhere", {255, 0, 255, 255}, "no shader named \"Test/Nowhere\""},
    };
    OrthoCamera();
    std::vector<std::unique_ptr<Material>> materials;
    std::vector<SpriteRenderer*> cells;
    Texture2D* white = SolidTexture(4, 4, {255, 255, 255, 255});
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        materials.push_back(std::make_unique<Material>(cases[i].shader));
        // The four cells stand at x = -0.6, -0.2, 0.2 and 0.6, which is pixel columns 20, 60, 100
        // and 140, so the 16 pixel squares do not touch.
        cells.push_back(Cell(cases[i].name, {-0.6f + 0.4f * float(i), 0, 0}, white, materials.back().get()));
    }
    Frame();
    Frame();
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(cases[i].name);
        const Vector3 at = Camera::main()->WorldToScreenPoint(cells[i]->transform().position());
        const Color32 p = Pixel(static_cast<int>(at.x), static_cast<int>(at.y));
        // Two levels of slack cover the rounding of values such as 25.5.
        EXPECT_NEAR(p.r, cases[i].expected.r, 2);
        EXPECT_NEAR(p.g, cases[i].expected.g, 2);
        EXPECT_NEAR(p.b, cases[i].expected.b, 2);
        if (cases[i].logged) {
            EXPECT_TRUE(LoggedContaining(cases[i].logged)) << cases[i].logged;
        }
    }
    ASSERT_NE(ShaderLibrary::Find("UI/SolidColor"), nullptr);
    EXPECT_TRUE(ShaderLibrary::Find("UI/SolidColor")->fromContent());
    // With the content gone, the built-in of that name is back.
    content.reset();
    ASSERT_NE(ShaderLibrary::Find("UI/SolidColor"), nullptr);
    EXPECT_FALSE(ShaderLibrary::Find("UI/SolidColor")->fromContent());
    // No built-in has this name, so nothing takes its place once the content is gone.
    EXPECT_EQ(ShaderLibrary::Find("Test/Tint"), nullptr);
}

TEST_F(ContentAssets, FontsLoadAndFallBackToTheBuiltInFont) {
    // copy_file does not create missing parent folders, so this has to come first.
    fs::create_directories(src / "fonts");
    // Throws, and so fails the test, on a machine without this font at this path.
    fs::copy_file("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", src / "fonts/sans.ttf");
    testsupport::WriteFile(src / "fonts/bad.ttf", "not a font at all");
    ASSERT_NO_FATAL_FAILURE(Load());
    // The address is Assets/Contents/ followed by the file's path inside `src`.
    auto load = content->LoadAssetAsync("Assets/Contents/fonts/sans.ttf", ResourceType::Font);
    Await(load);
    ASSERT_EQ(load.Status(), AsyncOperationStatus::Succeeded) << load.error();
    auto* sans = dynamic_cast<Font*>(load.Result());
    ASSERT_NE(sans, nullptr);
    EXPECT_TRUE(sans->HasGlyph('W'));
    // DejaVu Sans has no Chinese characters, so the lookup has to move on to the fallback font.
    EXPECT_EQ(sans->Resolve(U'登'), Font::Default()) << "Chinese comes from the built-in font";
    // Scene files reach it by address, whatever type their field names.
    EXPECT_EQ(content->ResolveAssetNow("Assets/Contents/fonts/sans.ttf", std::nullopt), sans);
    TextGenerator gen;
    TextGenerationSettings s;
    s.fontSize = 20;
    // Measured before `s.font` is set, so this is the default font's width. The second measurement
    // changes nothing but the font, and four wide letters add up the difference per glyph.
    const float builtin = gen.GetPreferredWidth("WWWW", s);
    s.font = sans;
    EXPECT_GT(std::abs(gen.GetPreferredWidth("WWWW", s) - builtin), 1.0f) << "laid out with its own metrics";

    // Load has already succeeded with this file in the folder, so packing does not reject it; the
    // error appears when the font is loaded.
    auto bad = content->LoadAssetAsync("Assets/Contents/fonts/bad.ttf", ResourceType::Font);
    Await(bad);
    EXPECT_EQ(bad.Status(), AsyncOperationStatus::Failed);
    EXPECT_NE(bad.error().find("font bad: not a font"), std::string::npos) << bad.error();
}

// The effect shaders the demo ships: each property the effect components write changes the picture, against
// a twin drawn with the shader's defaults.
TEST_F(ContentAssets, DemoEffectShadersShowEachPropertyWrite) {
    // A virtual clock keeps the picture repeatable, which the golden comparison at the end depends
    // on.
    world.SetClock(ClockMode::Virtual);  // the flow light moves with the frame time
    const char* dir = std::getenv("GS_SOURCE_DIR");
    ASSERT_NE(dir, nullptr);
    fs::create_directories(src / "shaders");
    for (const auto& f : fs::directory_iterator(fs::path(dir) / "demo/content/1.0.0/shaders"))
        fs::copy_file(f.path(), src / "shaders" / f.path().filename());
    ASSERT_NO_FATAL_FAILURE(Load());

    using Write = void (*)(SpriteRenderer&);
    struct Case {
        const char* name;
        const char* shader;
        Write write;
        // Needed where the write moves or blurs the picture, since a picture of one colour would
        // look the same afterwards.
        bool halves = false;   // drawn on the two-coloured picture
        // Used by the blur case, which compares a size of 3 on the twin with 0 on the written
        // cell.
        Write twin = nullptr;  // what the twin gets instead of the defaults
    };
    // The lambdas capture nothing, so they convert to the plain function pointer type Write.
    static const Case cases[] = {
        {"sprite hue", "MRV/Sprites-ColorGrading", [](SpriteRenderer& r) { BlockFloat(r, "_Hue", 0.5f); }},
        {"sprite saturation", "MRV/Sprites-ColorGrading",
         [](SpriteRenderer& r) { BlockFloat(r, "_Saturation", 0.0f); }},
        {"sprite value", "MRV/Sprites-ColorGrading",
         [](SpriteRenderer& r) { BlockFloat(r, "_Value", 0.4f); }},
        {"sprite fill phase", "MRV/Sprites-ColorGrading",
         [](SpriteRenderer& r) { BlockFloat(r, "_FillColorPhase", 1.0f); }},
        {"skeleton hue", "MRV/Spine-ColorGrading", [](SpriteRenderer& r) { BlockFloat(r, "_Hue", 0.33f); }},
        {"skeleton saturation", "MRV/Spine-ColorGrading",
         [](SpriteRenderer& r) { BlockFloat(r, "_Saturation", 0.0f); }},
        {"skeleton value", "MRV/Spine-ColorGrading",
         [](SpriteRenderer& r) { BlockFloat(r, "_Value", 2.0f); }},
        {"skeleton fill colour", "MRV/Spine-ColorGrading",
         [](SpriteRenderer& r) { BlockColor(r, "_FillColor", Color(0, 1, 0, 0.6f)); }},
        {"flow light", "MRV/Sprites-FlowLight", [](SpriteRenderer& r) { BlockFloat(r, "_EnableEffect", 1); }},
        {"uv offset", "MRV/VFX-UVFlow",
         [](SpriteRenderer& r) {
             // Scale 1, 1 and offset 0.5, 0: sampling moves by two of the four texels, so the left
             // half of the cell reads the near-white columns. It goes through the renderer's own
             // material, and the twin must keep the shared values for the comparison to mean
             // anything.
             r.material()->SetVector("_MainTex_ST", {1, 1, 0.5f, 0});
         },
         true},
        {"uv main colour", "MRV/VFX-UVFlow",
         [](SpriteRenderer& r) { r.material()->SetColor("_MainColor", Color(1, 0.3f, 0.3f, 1)); }, true},
        {"uv power", "MRV/VFX-UVFlow",
         [](SpriteRenderer& r) { r.material()->SetFloat("_UVEffectPower", 0.3f); }, true},
        {"solid colour", "UI/SolidColor", [](SpriteRenderer& r) { BlockFloat(r, "_SolidColorMode", 1); },
         true},
        {"blur", "Hidden/GaussianBlur", [](SpriteRenderer& r) { BlockFloat(r, "_BlurSize", 0.0f); }, true,
         [](SpriteRenderer& r) { BlockFloat(r, "_BlurSize", 3.0f); }},
    };
    OrthoCamera(0.6f, {0.1f, 0.1f, 0.1f, 1});
    Texture2D* orange = SolidTexture(4, 4, {240, 140, 20, 255});
    Texture2D* halves = SolidTexture(4, 4, {20, 60, 230, 255});
    // Columns 0 and 1 stay blue, 2 and 3 become near white, so the picture has a vertical edge in
    // its middle.
    for (int y = 0; y < 4; ++y)
        for (int x = 2; x < 4; ++x) halves->SetPixel32(x, y, {250, 250, 250, 255});
    std::vector<std::unique_ptr<Material>> materials;
    std::vector<std::pair<SpriteRenderer*, SpriteRenderer*>> pairs;
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        const Case& c = cases[i];
        Shader* shader = ShaderLibrary::Find(c.shader);
        ASSERT_NE(shader, nullptr) << c.shader;
        // A built-in can carry the same name, as UI/SolidColor does, and would otherwise be tested
        // unnoticed.
        ASSERT_TRUE(shader->fromContent()) << c.shader << " comes from the demo's content";
        materials.push_back(shader->CreateMaterial());
        // Pairs of cells, three pairs a row: the twin left, the written one right.
        const float x = -0.7f + 0.5f * float(i % 3), y = 0.48f - 0.2f * float(i / 3);
        Texture2D* tex = c.halves ? halves : orange;
        // For i = 4 the column is 1 and the row is 1, so the twin sits at (-0.2, 0.28), pixel (60,
        // 88), and the written cell 20 pixels to its right. The squares are 16 pixels wide, which
        // leaves 4 pixels between neighbours.
        SpriteRenderer* twin = Cell(std::string(c.name) + " twin", {x, y, 0}, tex, materials.back().get());
        SpriteRenderer* written = Cell(c.name, {x + 0.2f, y, 0}, tex, materials.back().get());
        // Both cells get the same tint, so the property writes are the only difference between
        // them.
        twin->SetColor(Color(1, 0.2f, 0.2f, 1));
        written->SetColor(Color(1, 0.2f, 0.2f, 1));
        if (c.twin) c.twin(*twin);
        c.write(*written);
        pairs.emplace_back(twin, written);
    }
    Frame();
    Frame();
    // Warnings and errors collected so far each fail the test, even if the pictures differ as
    // expected.
    for (const auto& l : logged) ADD_FAILURE() << l;
    // One readback serves all pairs; Pixel would read the whole frame again for each sample.
    const auto pixels = renderer->ReadPixels();
    // Summed channel difference over each cell's inner 12 x 12 pixels.
    auto difference = [&](const Vector2& a, const Vector2& b) {
        long sum = 0;
        // The offsets run from -6 to 5 around the centre, which leaves two pixels out on each side
        // of the 16 pixel cell and keeps its edges out of the sum.
        for (int dy = -6; dy < 6; ++dy)
            for (int dx = -6; dx < 6; ++dx) {
                const auto at = [&](const Vector2& c, int ch) {
                    // A negative dy wraps in the unsigned sum and wraps back to the right row. For
                    // centre (60, 88) with both offsets -6 and a width of 160 the index is (82 *
                    // 160 + 54) * 4 = 52696, plus the channel.
                    const std::size_t i = ((static_cast<std::size_t>(c.y) + dy) * renderer->width() +
                                           (static_cast<int>(c.x) + dx)) *
                                              4 +
                                          ch;
                    return static_cast<int>(pixels[i]);
                };
                for (int ch = 0; ch < 3; ++ch) sum += std::abs(at(a, ch) - at(b, ch));
            }
        return sum;
    };
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(cases[i].name);
        // 144 pixels times 3 channels times 10 levels is a threshold of 4320.
        EXPECT_GT(difference(ScreenOf(pairs[i].first), ScreenOf(pairs[i].second)), 144 * 3 * 10)
            << "the write changes at least ten levels a channel on average";
    }
    ExpectGolden("demo_effects");
}

}  // namespace
}  // namespace platform::testing
