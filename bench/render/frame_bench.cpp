// Whole frames: the demo's login window (its template and pictures from demo/content) drawn offscreen at
// 1280x720, against an empty frame of the same size (clear and finish); and a frame of a scene with renderer
// components but no renderer (`gameshell run --render none`), against the same objects without them.
#include <benchmark/benchmark.h>

#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/core/rect_transform.h"
#include "platform/core/scene_object.h"
#include "platform/core/world.h"
#include "platform/graphics/sprite.h"
#include "platform/graphics/texture_2d.h"
#include "platform/render/display.h"
#include "platform/render/render_system.h"
#include "platform/render/sprite_renderer.h"
#include "platform/scene_io/scene_file.h"
#include "platform/text/text_module.h"
#include "platform/ui/canvas.h"
#include "platform/ui/canvas_scaler.h"

namespace {
using namespace platform;

std::string ReadText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) throw std::runtime_error("cannot read " + path);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The login window under a canvas that scales from 1280x720, its pictures read from the demo's content.
struct LoginScreen {
    World world;
    std::unique_ptr<RenderSystem> renderer;
    std::map<std::string, std::unique_ptr<Texture2D>> textures;
    std::map<std::string, std::unique_ptr<Sprite>> sprites;

    explicit LoginScreen(bool window) {
        RegisterPlatformTextModule();
        Display::SetSize(1280, 720);
        auto created = RenderSystem::Create(RenderOptions{});
        if (!created) throw std::runtime_error(created.message());
        renderer = std::move(*created);
        renderer->Attach(world);
        if (!window) return;
        SceneFile::SetAssetResolver([this](const std::string& address, const TypeRef&) -> Value {
            const std::string prefix = "Assets/Contents/";
            if (address.rfind(prefix, 0) != 0) return Value();
            auto& sprite = sprites[address];
            if (!sprite) {
                const std::string text = ReadText(GS_DEMO_CONTENT "/" + address.substr(prefix.size()));
                auto decoded = Texture2D::Decode(
                    {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()}, address);
                if (!decoded) throw std::runtime_error(decoded.message());
                std::unique_ptr<Texture2D> tex = std::move(*decoded);
                sprite = Sprite::Create(address, Rect(0, 0, float(tex->width()), float(tex->height())));
                sprite->SetTexture(tex.get());
                textures[address] = std::move(tex);
            }
            return Value(static_cast<Object*>(sprite.get()));
        });
        SceneObject* root = SceneObject::CreateObject("MainCanvas", nullptr, true);
        root->AddComponent<Canvas>();
        auto* scaler = root->AddComponent<CanvasScaler>();
        scaler->SetUiScaleMode(CanvasScaler::ScaleMode::ScaleWithScreenSize);
        scaler->SetReferenceResolution({1280, 720});
        auto login =
            SceneFile::ReadTemplate(ReadText(GS_DEMO_CONTENT "/ui/LoginWindow.prefab"), "LoginWindow");
        if (!login) throw std::runtime_error(login.message());
        Object::Instantiate(**login, &root->transform());
        world.Step();  // layout and the first upload out of the way
    }
    ~LoginScreen() { SceneFile::SetAssetResolver({}); }
};

void BM_LoginFrame(benchmark::State& state) {
    LoginScreen screen(true);
    for (auto _ : state) {
        screen.world.Step();
        screen.renderer->Finish();
    }
    state.counters["draw_calls"] = screen.renderer->lastFrame().drawCalls;
}
// Real time: llvmpipe rasterises on its own threads.
BENCHMARK(BM_LoginFrame)->Unit(benchmark::kMicrosecond)->UseRealTime();

// The same renderer with nothing to draw: the fixed cost of an offscreen frame of that size.
void BM_LoginFrame_Baseline(benchmark::State& state) {
    LoginScreen screen(false);
    for (auto _ : state) {
        screen.world.Step();
        screen.renderer->Finish();
    }
}
BENCHMARK(BM_LoginFrame_Baseline)->Unit(benchmark::kMicrosecond)->UseRealTime();

// 2,000 sprites under 20 parents, stepped with no renderer made, as `--render none` runs.
struct SpriteField {
    World world;
    std::unique_ptr<Texture2D> texture = std::make_unique<Texture2D>(16, 16);
    std::unique_ptr<Sprite> sprite = Sprite::Create("s", Rect(0, 0, 16, 16));

    explicit SpriteField(bool renderers) {
        RegisterPlatformTextModule();
        sprite->SetTexture(texture.get());
        for (int p = 0; p < 20; ++p) {
            SceneObject* parent = SceneObject::CreateObject("group");
            for (int i = 0; i < 100; ++i) {
                SceneObject* o = SceneObject::CreateObject("sprite", &parent->transform());
                o->transform().SetLocalPosition({float(i), float(p), 0});
                if (renderers) o->AddComponent<SpriteRenderer>()->SetSprite(sprite.get());
            }
        }
        world.Step();
    }
};

// A hundred frames an iteration: one frame is too short to time alone.
void BM_RenderNoneFrame(benchmark::State& state) {
    SpriteField field(true);
    for (auto _ : state)
        for (int f = 0; f < 100; ++f) field.world.Step();
}
BENCHMARK(BM_RenderNoneFrame)->Unit(benchmark::kMicrosecond);

// The same objects without renderer components: a build without the renderer has nothing to attach.
void BM_RenderNoneFrame_Baseline(benchmark::State& state) {
    SpriteField field(false);
    for (auto _ : state)
        for (int f = 0; f < 100; ++f) field.world.Step();
}
BENCHMARK(BM_RenderNoneFrame_Baseline)->Unit(benchmark::kMicrosecond);

}  // namespace
