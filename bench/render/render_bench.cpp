// Batching 10,000 sprites of one atlas against writing their vertices directly, and laying out 10,000
// characters of mixed Chinese and Latin text against shaping the same runs with HarfBuzz alone.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/core/scene_object.h"
#include "platform/core/transform.h"
#include "platform/core/world.h"
#include "platform/graphics/sprite.h"
#include "platform/graphics/texture_2d.h"
#include "platform/render/camera.h"
#include "platform/render/display.h"
#include "platform/render/draw_list.h"
#include "platform/render/sprite_renderer.h"
#include "platform/text/font.h"
#include "platform/text/text_generator.h"

namespace {
using namespace platform;

// Times sprite batching and text layout, each against a stripped-down loop over the same input.
// SpriteScene supplies the camera and renderers to both sprite runs, and MixedText the string to
// both text runs. Scenes, text and result containers are set up before the timed loops, so an
// iteration pays for one pass of batching, vertex writing, layout or shaping.
constexpr int kSprites = 10000;

// Sprites point at the atlas and renderers at the sprites through plain pointers, while the
// unique_ptr members own them. Members are destroyed in reverse order, so the sprites go before
// the atlas, and the world goes last.
struct SpriteScene {
    World world;
    std::unique_ptr<Texture2D> atlas = std::make_unique<Texture2D>(256, 256);
    std::vector<std::unique_ptr<Sprite>> sprites;
    std::vector<SpriteRenderer*> renderers;
    Camera* camera = nullptr;

    SpriteScene() {
        Display::SetSize(1280, 720);
        SceneObject* cam = SceneObject::CreateObject("Camera");
        cam->transform().SetPosition({0, 0, -10});
        camera = cam->AddComponent<Camera>();
        camera->SetOrthographic(true);
        camera->SetOrthographicSize(3.6f);
        for (int i = 0; i < 16; ++i) {
            // Sixteen 64-pixel tiles fill the 256 by 256 atlas, four to a row. Tile 6 is column 2,
            // row 1, so its rect starts at (128, 64).
            sprites.push_back(
                Sprite::Create("s" + std::to_string(i), Rect(float(i % 4) * 64, float(i / 4) * 64, 64, 64)));
            sprites.back()->SetTexture(atlas.get());
        }
        for (int i = 0; i < kSprites; ++i) {
            SceneObject* o = SceneObject::CreateObject("sprite");
            // A grid of 100 by 100 centred near the origin: sprite 250 is column 50, row 2, and
            // lands at x = 0, y = -3.456.
            o->transform().SetPosition({float(i % 100) * 0.128f - 6.4f, float(i / 100) * 0.072f - 3.6f, 0});
            auto* r = o->AddComponent<SpriteRenderer>();
            // Neighbours get different sprites that share one texture.
            r->SetSprite(sprites[i % sprites.size()].get());
            renderers.push_back(r);
        }
    }
};

void BM_SpriteBatch(benchmark::State& state) {
    SpriteScene scene;
    DrawList list;
    std::size_t batches = 0;
    for (auto _ : state) {
        // The list is reused, so it is emptied on each pass. Batches are built after sorting, from
        // everything the renderers collected.
        list.Clear();
        list.SetViewer(scene.camera->transform().position(), scene.camera->transform().forward());
        for (SpriteRenderer* r : scene.renderers) r->Collect(list, *scene.camera);
        list.Sort();
        batches = list.BuildBatches().size();
        benchmark::DoNotOptimize(list.indices().data());
    }
    state.counters["draw_calls"] = static_cast<double>(batches);
    state.SetItemsProcessed(state.iterations() * kSprites);
}
BENCHMARK(BM_SpriteBatch)->Unit(benchmark::kMicrosecond);

// The same vertices (each sprite's corners through its transform) written straight into one buffer.
void BM_SpriteBatch_Baseline(benchmark::State& state) {
    SpriteScene scene;
    std::vector<Vertex> vertices;
    std::vector<std::uint32_t> indices;
    // Four vertices and six indices per sprite. clear() keeps the capacity, so the timed loop does
    // not reallocate.
    vertices.reserve(kSprites * 4);
    indices.reserve(kSprites * 6);
    for (auto _ : state) {
        vertices.clear();
        indices.clear();
        for (SpriteRenderer* r : scene.renderers) {
            const Sprite* s = r->sprite();
            const Matrix4x4 m = r->transform().localToWorldMatrix();
            const float w = s->rect().width / s->pixelsPerUnit(), h = s->rect().height / s->pixelsPerUnit();
            const Color32 c(r->color());
            // Taken before the corners are added, so it is the index of this sprite's first
            // vertex. The fourth sprite has base 12 and the indices 12, 13, 14, 14, 15, 12: two
            // triangles sharing a diagonal.
            const auto base = static_cast<std::uint32_t>(vertices.size());
            vertices.push_back({m.MultiplyPoint3x4({-w / 2, -h / 2, 0}), {0, 0}, c});
            vertices.push_back({m.MultiplyPoint3x4({-w / 2, h / 2, 0}), {0, 1}, c});
            vertices.push_back({m.MultiplyPoint3x4({w / 2, h / 2, 0}), {1, 1}, c});
            vertices.push_back({m.MultiplyPoint3x4({w / 2, -h / 2, 0}), {1, 0}, c});
            indices.insert(indices.end(), {base, base + 1, base + 2, base + 2, base + 3, base});
        }
        benchmark::DoNotOptimize(vertices.data());
        benchmark::DoNotOptimize(indices.data());
    }
    state.SetItemsProcessed(state.iterations() * kSprites);
}
BENCHMARK(BM_SpriteBatch_Baseline)->Unit(benchmark::kMicrosecond);

// Length is counted in decoded characters, since a Chinese one takes three bytes in UTF-8. The
// five parts hold 53 characters, so 188 rounds give 9964 and four more parts end the text at
// 10014.
std::string MixedText() {
    const std::string parts[] = {"登录服务器 ", "Login server ", "欢迎来到游戏世界，",
                                 "Welcome back, player! ", "公告。"};
    std::string s;
    std::size_t chars = 0;
    for (int i = 0; chars < 10000; ++i) {
        const std::string& p = parts[i % 5];
        s += p;
        chars += TextGenerator::Decode(p).size();
    }
    return s;
}

void BM_TextLayout(benchmark::State& state) {
    World world;
    const std::string text = MixedText();
    TextGenerationSettings s;
    s.fontSize = 18;
    // The height is far beyond what the text needs, and vertical overflow is allowed, so lines are
    // not cut off at the bottom.
    s.generationExtents = {600, 100000};
    s.verticalOverflow = VerticalWrapMode::Overflow;
    TextGenerator gen;
    for (auto _ : state) {
        gen.Populate(text, s);
        benchmark::DoNotOptimize(gen.quads().data());
    }
    state.counters["lines"] = gen.lineCount();
    state.SetItemsProcessed(state.iterations() * 10000);
}
BENCHMARK(BM_TextLayout)->Unit(benchmark::kMicrosecond);

// HarfBuzz shaping the same runs (one font, one size) and nothing else.
void BM_TextLayout_Baseline(benchmark::State& state) {
    World world;
    // Decoded once, outside the loop: the baseline leaves out the UTF-8 decoding that Populate has
    // to do on its string.
    const auto cps = TextGenerator::Decode(MixedText());
    Font* font = Font::Default();
    std::vector<Font::Shaped> shaped;
    for (auto _ : state) {
        // 18 matches the fontSize in BM_TextLayout and must change with it.
        font->Shape(cps, 18, shaped);
        benchmark::DoNotOptimize(shaped.data());
    }
    state.SetItemsProcessed(state.iterations() * 10000);
}
BENCHMARK(BM_TextLayout_Baseline)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
