/*
 * Runs a world with a renderer for each test and reads back what it drew. SetUp creates the
 * renderer, attaches it to the world and starts collecting log messages; the helpers then build
 * the scene, Frame steps the world, and Pixel and ExpectGolden read the resulting picture.
 * Textures and sprites are owned by the fixture and handed out as plain pointers, so they stay
 * valid until the test object is destroyed.
 */
#pragma once
// A world with an offscreen renderer of a small frame, and helpers that make solid-colour textures,
// sprites, cameras and canvases for picture tests.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "golden_image.h"
#include "platform/core/log.h"
#include "platform/core/rect_transform.h"
#include "platform/core/scene_object.h"
#include "platform/core/world.h"
#include "platform/graphics/sprite.h"
#include "platform/graphics/texture_2d.h"
#include "platform/render/camera.h"
#include "platform/render/render_system.h"
#include "platform/ui/canvas.h"

namespace platform::testing {

class RenderFixture : public ::testing::Test {
protected:
    static constexpr int kWidth = 160;
    static constexpr int kHeight = 120;
    // Derived fixtures may set another frame size in their constructor.
    int frameWidth = kWidth;
    // Both sizes are read once, in SetUp; a change made in a test body comes too late.
    int frameHeight = kHeight;

    void SetUp() override {
        RenderOptions o;
        o.width = frameWidth;
        o.height = frameHeight;
        auto created = RenderSystem::Create(o);
        ASSERT_TRUE(created) << created.message();
        renderer = std::move(*created);
        renderer->Attach(world);
        // The hook captures `this`, so it has to be removed before the fixture goes away. Plain
        // log messages are dropped, which lets a test treat an empty `logged` as a run without
        // warnings or errors.
        logHook = Log::AddHook([this](std::string_view message, std::string_view, LogType type) {
            if (type != LogType::Log) logged.emplace_back(message);
        });
    }
    // The hook goes first, so messages from the shutdown are not collected. The world shuts down
    // while the renderer attached to it still exists.
    void TearDown() override {
        Log::RemoveHook(logHook);
        world.Shutdown();
        renderer.reset();
    }

    SceneObject* Make(const std::string& name, SceneObject* parent = nullptr, bool rect = false) {
        return SceneObject::CreateObject(name, parent ? &parent->transform() : nullptr, rect);
    }
    // A picture of one colour, or a 2x2 check of two when `other` is given.
    Texture2D* SolidTexture(int w, int h, Color32 c) {
        // Held by unique_ptr, so pointers returned earlier stay valid when the vector grows.
        textures.push_back(std::make_unique<Texture2D>(w, h));
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) textures.back()->SetPixel32(x, y, c);
        return textures.back().get();
    }
    // The pivot is the centre, so an object's position is the middle of its picture.
    Sprite* MakeSprite(Texture2D* tex, const Rect& rect, float ppu = 100.0f, const Vector4& border = {}) {
        sprites.push_back(
            Sprite::Create("sprite" + std::to_string(sprites.size()), rect, {0.5f, 0.5f}, ppu, border));
        sprites.back()->SetTexture(tex);
        return sprites.back().get();
    }
    // The size is half the visible height: 0.6 shows 1.2 units over 120 pixels, or 100 pixels a
    // unit, which matches MakeSprite's default.
    Camera* OrthoCamera(float size = 0.6f, Color background = {0, 0, 0, 1}) {
        SceneObject* o = Make("Camera");
        o->transform().SetPosition({0, 0, -10});
        auto* cam = o->AddComponent<Camera>();
        cam->SetOrthographic(true);
        cam->SetOrthographicSize(size);
        cam->SetBackgroundColor(background);
        return cam;
    }
    Canvas* OverlayCanvas() {
        SceneObject* o = Make("Canvas", nullptr, true);
        return o->AddComponent<Canvas>();
    }
    // A UI element under `parent` at pixel rectangle (x, y, w, h) from the canvas's lower-left corner.
    SceneObject* Element(const std::string& name, SceneObject* parent, const Rect& r) {
        SceneObject* o = Make(name, parent, true);
        auto* rt = dynamic_cast<RectTransform*>(&o->transform());
        // With both anchors and the pivot at the lower-left corner, the anchored position is the
        // offset from the parent's corner and the size delta is the size itself.
        rt->SetAnchorMin({0, 0});
        rt->SetAnchorMax({0, 0});
        rt->SetPivot({0, 0});
        rt->SetAnchoredPosition({r.x, r.y});
        rt->SetSizeDelta({r.width, r.height});
        return o;
    }
    void Frame() { world.Step(); }
    // Row 0 is the bottom one, and x and y must lie inside the frame. Each call reads the whole
    // frame back.
    Color32 Pixel(int x, int y) {
        const auto p = renderer->ReadPixels();
        const std::size_t i = (static_cast<std::size_t>(y) * renderer->width() + x) * 4;
        return {p[i], p[i + 1], p[i + 2], p[i + 3]};
    }
    void ExpectGolden(const std::string& name, golden::Tolerance t = {}) {
        const auto r =
            golden::Compare(name, renderer->ReadPixels(), renderer->width(), renderer->height(), t);
        EXPECT_TRUE(r.ok) << r.message;
    }
    bool LoggedContaining(const std::string& text) const {
        for (const auto& l : logged)
            if (l.find(text) != std::string::npos) return true;
        return false;
    }

    World world;
    std::unique_ptr<RenderSystem> renderer;
    // Declared before `sprites`, so the sprites that point to these textures are destroyed first.
    std::vector<std::unique_ptr<Texture2D>> textures;
    std::vector<std::unique_ptr<Sprite>> sprites;
    std::vector<std::string> logged;
    std::uint64_t logHook = 0;
};

}  // namespace platform::testing
