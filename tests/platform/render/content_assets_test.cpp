// Shaders and fonts as content: a folder built by gameshell-pack into an application's built-in catalog, read
// by the content system as the client does, and drawn (or refused, with the built-in in their place).
#include <cstdlib>
#include <filesystem>

#include "platform/content/content_system.h"
#include "platform/content/material.h"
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

class ContentAssets : public RenderFixture {
protected:
    bool registered = (RegisterPlatformTextModule(), true);
    testsupport::TempDir tmp;
    fs::path app = tmp / "app";
    HttpClient http;
    std::unique_ptr<ContentSystem> content;

    void SetUp() override {
        RenderFixture::SetUp();
        const fs::path src = tmp / "src";
        testsupport::WriteFile(src / "content.json",
                               R"({"version":"1.0.0","groups":[{"name":"fx","include":["**"]}]})");
        testsupport::WriteFile(src / "shaders/tint.shader", kTint);
        testsupport::WriteFile(src / "shaders/solid.shader", kSolidOverride);
        testsupport::WriteFile(src / "shaders/broken.shader", kNoFragment);
        fs::create_directories(src / "fonts");
        fs::copy_file("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", src / "fonts/sans.ttf");
        testsupport::WriteFile(src / "fonts/bad.ttf", "not a font at all");
        const char* bin = std::getenv("GS_BINARY_DIR");
        const std::string cmd = std::string(bin ? bin : ".") + "/apps/gameshell-pack/gameshell-pack build " +
                                src.string() + " --out " + (tmp / "cdn").string() + " --builtin " +
                                app.string() + " --quiet";
        ASSERT_EQ(std::system(cmd.c_str()), 0) << cmd;
        content = std::make_unique<ContentSystem>(http, ContentSystemOptions{app, tmp / "data", 4});
        ContentSystem::SetCurrent(content.get());
        content->Initialize();
        ASSERT_TRUE(content->IsInitialized());
    }
    void TearDown() override {
        content.reset();
        RenderFixture::TearDown();
    }
    template <class Op>
    void Await(const Op& op) {
        for (int i = 0; i < 1000 && !op.isDone(); ++i) content->Pump();
        ASSERT_TRUE(op.isDone()) << "the load did not finish";
    }
};

TEST_F(ContentAssets, MaterialsDrawWithTheContentsShadersOrTheErrorShader) {
    struct Case {
        const char* name;
        const char* shader;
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
        SceneObject* o = Make(cases[i].name);
        o->transform().SetPosition({-0.6f + 0.4f * float(i), 0, 0});
        auto* r = o->AddComponent<SpriteRenderer>();
        r->SetSprite(MakeSprite(white, Rect(0, 0, 4, 4), 20.0f));
        materials.push_back(std::make_unique<Material>(cases[i].shader));
        r->SetSharedMaterial(materials.back().get());
        cells.push_back(r);
    }
    Frame();
    Frame();
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(cases[i].name);
        const Vector3 at = Camera::main()->WorldToScreenPoint(cells[i]->transform().position());
        const Color32 p = Pixel(static_cast<int>(at.x), static_cast<int>(at.y));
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
    EXPECT_EQ(ShaderLibrary::Find("Test/Tint"), nullptr);
}

TEST_F(ContentAssets, FontsLoadAndFallBackToTheBuiltInFont) {
    auto load = content->LoadAssetAsync("Assets/Contents/fonts/sans.ttf", ResourceType::Font);
    Await(load);
    ASSERT_EQ(load.Status(), AsyncOperationStatus::Succeeded) << load.error();
    auto* sans = dynamic_cast<Font*>(load.Result());
    ASSERT_NE(sans, nullptr);
    EXPECT_TRUE(sans->HasGlyph('W'));
    EXPECT_EQ(sans->Resolve(U'登'), Font::Default()) << "Chinese comes from the built-in font";
    // Scene files reach it by address, whatever type their field names.
    EXPECT_EQ(content->ResolveAssetNow("Assets/Contents/fonts/sans.ttf", std::nullopt), sans);
    TextGenerator gen;
    TextGenerationSettings s;
    s.fontSize = 20;
    const float builtin = gen.GetPreferredWidth("WWWW", s);
    s.font = sans;
    EXPECT_GT(std::abs(gen.GetPreferredWidth("WWWW", s) - builtin), 1.0f) << "laid out with its own metrics";

    auto bad = content->LoadAssetAsync("Assets/Contents/fonts/bad.ttf", ResourceType::Font);
    Await(bad);
    EXPECT_EQ(bad.Status(), AsyncOperationStatus::Failed);
    EXPECT_NE(bad.error().find("font bad: not a font"), std::string::npos) << bad.error();
}

}  // namespace
}  // namespace platform::testing
