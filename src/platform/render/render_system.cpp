/*
 * Draws a whole frame into one render texture, then shows it or hands out its pixels. Create makes
 * the context, the device and that texture, and Attach hooks RenderFrame into a world's render
 * phase. RenderFrame clears the frame, lets each camera draw its sorted renderers, canvases and
 * effects, then puts overlay canvases and overlay passes on top. One draw list is reused
 * throughout: clear, fill, build batches, draw. Only one renderer may exist at a time, reached
 * through Current.
 */
#include "platform/render/render_system.h"

#include <algorithm>
#include <chrono>
#include <unordered_map>

#include "platform/core/log.h"
#include "platform/core/scene_object.h"
#include "platform/core/time.h"
#include "platform/graphics/texture_2d.h"
#include "platform/render/camera.h"
#include "platform/render/canvas_renderer.h"
#include "platform/render/display.h"
#include "platform/render/draw_list.h"
#include "platform/render/gl.h"
#include "platform/render/png_writer.h"
#include "platform/render/render_context.h"
#include "platform/render/render_device.h"
#include "platform/render/render_texture.h"
#include "platform/render/renderer.h"
#include "platform/render/shader_library.h"
#include "platform/render/sorting_group.h"
#include "platform/render/sorting_layer.h"
#include "platform/ui/canvas.h"
#include "platform/ui/canvas_screen.h"

namespace platform {
namespace {

RenderSystem* g_Current = nullptr;

// Shared by the process, not held by a RenderSystem, so a pass can be added before a renderer
// exists and outlives one. Ids start at 1, so 0 never names a pass.
struct OverlayPasses {
    std::uint64_t next = 1;
    std::vector<std::pair<std::uint64_t, RenderSystem::OverlayPass>> passes;
};
OverlayPasses& Overlays() {
    static OverlayPasses o;
    return o;
}

// Maps pixels counted from the bottom left to clip space: at width 800, x = 0 gives -1, 400 gives
// 0 and 800 gives 1.
Matrix4x4 PixelProjection(int width, int height) {
    Matrix4x4 m;
    m(0, 0) = 2.0f / static_cast<float>(width);
    m(1, 1) = 2.0f / static_cast<float>(height);
    m(0, 3) = -1.0f;
    m(1, 3) = -1.0f;
    m(3, 3) = 1.0f;
    return m;
}

// Null both when no camera is assigned and when the assigned object is not a Camera.
Camera* CanvasCamera(const Canvas& root) {
    return dynamic_cast<Camera*>(root.worldCamera());
}

}  // namespace

Result<std::unique_ptr<RenderSystem>> RenderSystem::Create(const RenderOptions& options) {
    if (options.backend == RenderBackend::None) return Status::Error("no renderer requested");
    if (g_Current) return Status::Error("a renderer already exists");
    std::unique_ptr<RenderSystem> rs(new RenderSystem());
    auto context = options.backend == RenderBackend::Window
                       ? RenderContext::CreateWindow(options.title, options.width, options.height)
                       : RenderContext::CreateOffscreen();
    if (!context) return context.status();
    rs->m_Context = std::move(*context);
    g_Current = rs.get();
    // The device calls GL in its constructor, so the context has to exist by now.
    rs->m_Device = std::make_unique<RenderDevice>();
    rs->m_Canvas = std::make_unique<CanvasRenderer>();
    rs->m_List = std::make_unique<DrawList>();
    // The frame texture gets at least one pixel each way, even when the options ask for 0.
    rs->Resize(std::max(1, options.width), std::max(1, options.height));
    Log::Info("renderer: " + rs->m_Context->description() + ", " + std::to_string(rs->m_Width) + "x" +
              std::to_string(rs->m_Height) + (rs->hasWindow() ? " window" : " offscreen"));
    return rs;
}

// The order matters: textures go before the device, and the device before the context, because its
// destructor still calls GL. g_Current is cleared last, so Current() keeps answering during the
// teardown.
RenderSystem::~RenderSystem() {
    Detach();
    RenderTexture::ReleaseAllTemporaries();
    m_Frame.reset();
    // Render textures owned elsewhere lose their GL objects now, while the context is current.
    auto tracked = m_Tracked;
    // Walking a copy keeps the loop valid if a Release leads to UntrackRenderTexture.
    for (RenderTexture* t : tracked) t->Release();
    m_Canvas.reset();
    m_Device.reset();
    m_Context.reset();
    g_Current = nullptr;
}

RenderSystem* RenderSystem::Current() {
    return g_Current;
}

void RenderSystem::Attach(World& world) {
    Detach();
    m_World = &world;
    // The hook captures this, so it must be gone before the renderer is; the destructor sees to
    // that through Detach.
    m_Hook = world.AddFrameHook(FramePhase::Render, [this] { RenderFrame(); });
}

void RenderSystem::Detach() {
    // Only the pointer is compared at first, so a world that is no longer the current one is not
    // touched.
    if (m_World && World::CurrentOrNull() == m_World) m_World->RemoveFrameHook(m_Hook);
    m_World = nullptr;
    m_Hook = 0;
}

bool RenderSystem::hasWindow() const {
    return m_Context && m_Context->hasWindow();
}

int RenderSystem::maxTextureSize() const {
    return m_Device ? m_Device->maxTextureSize() : 0;
}

void RenderSystem::Resize(int width, int height) {
    // Without the m_Frame test, a first call whose size matched the members would leave no frame
    // texture.
    if (width == m_Width && height == m_Height && m_Frame) return;
    m_Width = width;
    m_Height = height;
    Display::SetSize(width, height);
    CanvasScreen::SetSize(width, height);
    m_Frame = std::make_unique<RenderTexture>(width, height, 24, RenderTextureFormat::ARGB32);
    m_Frame->SetName("Frame");
    m_Frame->Create();
}

// The pointer is not owned: a texture has to be untracked before it dies, or the destructor would
// call Release on it.
void RenderSystem::TrackRenderTexture(RenderTexture* texture) {
    m_Tracked.push_back(texture);
}

void RenderSystem::UntrackRenderTexture(RenderTexture* texture) {
    m_Tracked.erase(std::remove(m_Tracked.begin(), m_Tracked.end(), texture), m_Tracked.end());
}

// Draws the canvases one by one in the order given, so a later one covers an earlier one. Without
// a camera, canvas units are target pixels.
void RenderSystem::DrawCanvases(const std::vector<Canvas*>& canvases, Camera* camera, RenderTexture& target) {
    const Matrix4x4 vp = camera ? camera->projectionMatrix() * camera->worldToCameraMatrix()
                                : PixelProjection(target.width(), target.height());
    // Clip space to target pixels, for rectangle masks.
    Matrix4x4 toPixels = Matrix4x4::identity();
    toPixels(0, 0) = target.width() * 0.5f;
    toPixels(0, 3) = target.width() * 0.5f;
    toPixels(1, 1) = target.height() * 0.5f;
    toPixels(1, 3) = target.height() * 0.5f;
    // For overlays the product leads back to pixels: x = 200 of 800 is -0.5 in clip space, and
    // -0.5 * 400 + 400 = 200.
    toPixels = toPixels * vp;
    for (Canvas* c : canvases) {
        m_List->Clear();
        m_Canvas->Build(*c, *m_List, toPixels);
        if (m_List->empty()) continue;
        m_List->BuildBatches();
        m_Device->Draw(*m_List, vp, ShaderLibrary::UIDefault());
        ++m_Stats.canvases;
    }
}

void RenderSystem::CollectRenderers(const Camera& camera) {
    // Renderers under a sorting group (the outermost one above them) sort as that group's unit.
    const auto& groups = SortingGroup::all();
    std::unordered_map<const Transform*, std::uint32_t> groupAt;
    // Sized once and not grown, so the addresses given to SetSortUnit hold throughout the loop.
    std::vector<SortUnit> units(groups.size());
    for (std::size_t i = 0; i < groups.size(); ++i) {
        const SortingGroup* g = groups[i];
        if (!g->isActiveAndEnabled()) continue;
        // Numbers start at 1 so that 0 can mean no group.
        const auto number = static_cast<std::uint32_t>(i + 1);
        groupAt[&g->transform()] = number;
        units[i] = {SortingLayer::GetLayerValueFromID(g->sortingLayerID()), g->sortingOrder(),
                    m_List->DistanceTo(g->transform().position()), number};
    }
    for (Renderer* r : Renderer::all()) {
        if (!r->isActiveAndEnabled() || !camera.Sees(r->sceneObject().layer())) continue;
        if (!groupAt.empty()) {
            // The walk goes on to the root and overwrites found on the way: with group B inside
            // group A, B is found first and A last, so A counts.
            std::uint32_t found = 0;
            for (const Transform* t = &r->transform(); t; t = t->parent())
                if (auto it = groupAt.find(t); it != groupAt.end()) found = it->second;
            m_List->SetSortUnit(found ? &units[found - 1] : nullptr);
        }
        r->Collect(*m_List, camera);
    }
    // units dies with this call, so the list must not go on pointing into it.
    m_List->SetSortUnit(nullptr);
}

void RenderSystem::DrawCamera(Camera& camera, const std::vector<Canvas*>& canvases) {
    RenderTexture* target = camera.targetTexture();
    // A target texture that cannot be created falls back to the frame.
    if (!target || !target->Create()) target = m_Frame.get();
    const int tw = target->width(), th = target->height();
    // With image effects the camera draws into a temporary and the effects write the target.
    RenderTexture* drawInto = target;
    if (camera.hasRenderImage()) {
        drawInto = RenderTexture::GetTemporary(tw, th, 24);
        if (!drawInto->Create()) drawInto = target;
    }
    Camera::SetCurrent(&camera);
    const Rect viewport = drawInto == target ? camera.pixelRect() : Rect(0, 0, float(tw), float(th));
    m_Device->BindTarget(drawInto->glFramebuffer(), viewport, tw, th);
    switch (camera.clearFlags()) {
        // Skybox fills with the background colour just as SolidColor does.
        case CameraClearFlags::Skybox:
        case CameraClearFlags::SolidColor:
            m_Device->Clear(true, camera.backgroundColor(), true);
            break;
        // The colour stays, so this camera draws over what earlier ones left.
        case CameraClearFlags::Depth:
            m_Device->Clear(false, {}, true);
            break;
        case CameraClearFlags::Nothing:
            break;
    }
    m_List->Clear();
    // The viewer is set first because CollectRenderers asks the list for distances.
    m_List->SetViewer(camera.transform().position(), camera.transform().forward());
    CollectRenderers(camera);
    m_List->Sort();
    m_List->BuildBatches();
    const Matrix4x4 vp = camera.projectionMatrix() * camera.worldToCameraMatrix();
    m_Device->Draw(*m_List, vp, ShaderLibrary::SpriteDefault());

    std::vector<Canvas*> mine;
    for (Canvas* c : canvases) {
        Canvas* root = c->rootCanvas();
        // The root's mode governs nested canvases. A camera canvas goes to its own camera alone, a
        // world canvas to each camera that sees its layer.
        const RenderMode mode = root ? root->renderMode() : c->renderMode();
        if (mode == RenderMode::ScreenSpaceCamera && root && CanvasCamera(*root) == &camera)
            mine.push_back(c);
        if (mode == RenderMode::WorldSpace && camera.Sees(c->sceneObject().layer())) mine.push_back(c);
    }
    if (!mine.empty()) {
        m_Device->BindTarget(drawInto->glFramebuffer(), viewport, tw, th);
        DrawCanvases(mine, &camera, *drawInto);
    }
    if (drawInto != target) {
        const auto& effects = camera.renderImages();
        RenderTexture* src = drawInto;
        // Three effects run drawInto to T1, T1 to T2, T2 to target. T1 is released once the second
        // has read it, T2 after the third; drawInto is skipped in the loop and released once
        // below.
        for (std::size_t i = 0; i < effects.size(); ++i) {
            const bool last = i + 1 == effects.size();
            RenderTexture* dst = last ? target : RenderTexture::GetTemporary(tw, th, 0);
            effects[i].second(*src, *dst);
            if (src != drawInto) RenderTexture::ReleaseTemporary(src);
            src = dst;
        }
        RenderTexture::ReleaseTemporary(drawInto);
    }
    ++m_Stats.cameras;
    // The camera is still current here, so a post-render callback can ask for it.
    Camera::NotifyPostRender(camera);
    Camera::SetCurrent(nullptr);
}

void RenderSystem::RenderFrame() {
    if (hasWindow()) {
        int w = m_Width, h = m_Height;
        if (!m_Context->PollEvents(&w, &h)) {
            Log::Info("window closed");
            if (m_World) m_World->Quit();
        }
        // Without a resize w and h still hold the present size and Resize returns at once; a size
        // of 0 is ignored.
        if (w > 0 && h > 0) Resize(w, h);
    }
    const auto start = std::chrono::steady_clock::now();
    m_Stats = {};
    m_Device->ResetStats();
    m_Device->SetTime(static_cast<float>(Time::time()));
    m_Device->BindTarget(m_Frame->glFramebuffer(), Rect(0, 0, float(m_Width), float(m_Height)), m_Width,
                         m_Height);
    m_Device->Clear(true, Color(0, 0, 0, 1), true);

    CanvasScreen::FitRootCanvases();
    const std::vector<Canvas*> canvases = CanvasRenderer::DrawOrder();
    for (Camera* cam : Camera::allCameras()) DrawCamera(*cam, canvases);

    // Overlays last; a camera canvas without its camera draws like one.
    std::vector<Canvas*> overlays;
    for (Canvas* c : canvases) {
        Canvas* root = c->rootCanvas();
        const RenderMode mode = root ? root->renderMode() : c->renderMode();
        if (mode == RenderMode::ScreenSpaceOverlay ||
            (mode == RenderMode::ScreenSpaceCamera && (!root || !CanvasCamera(*root))))
            overlays.push_back(c);
    }
    // Cameras leave their own target bound, which need not be the frame.
    m_Device->BindTarget(m_Frame->glFramebuffer(), Rect(0, 0, float(m_Width), float(m_Height)), m_Width,
                         m_Height);
    DrawCanvases(overlays, nullptr, *m_Frame);
    // Runs over a copy, so a pass may add or remove passes; one removed meanwhile still runs this
    // once.
    auto passes = Overlays().passes;
    for (auto& [id, pass] : passes) {
        m_List->Clear();
        pass(*m_List, m_Width, m_Height);
        if (m_List->empty()) continue;
        m_List->BuildBatches();
        m_Device->Draw(*m_List, PixelProjection(m_Width, m_Height), ShaderLibrary::UIDefault());
    }

    // Waits for the GPU, so the time measured covers the drawing itself. Event polling, Present
    // and the callbacks lie outside it.
    glFinish();
    m_Stats.drawCalls = m_Device->drawCalls();
    m_Stats.milliseconds =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    ++m_FramesDrawn;
    if (hasWindow()) m_Context->Present(m_Frame->glFramebuffer(), m_Width, m_Height);
    // The frame is complete by now, so a callback that reads pixels gets this one. Copied for the
    // same reason as the overlay passes.
    auto callbacks = m_FrameDrawn;
    for (auto& [id, cb] : callbacks) cb(Time::frameCount());
}

void RenderSystem::Finish() const {
    glFinish();
}

std::vector<std::uint8_t> RenderSystem::ReadPixels() const {
    return m_Frame->ReadPixels();
}

Status RenderSystem::SaveScreenshot(const std::string& path) const {
    // Resize changes m_Width and m_Height together with m_Frame, so they match the pixels read.
    return PngWriter::Write(path, ReadPixels(), m_Width, m_Height);
}

void RenderSystem::CaptureScreen(Texture2D& into) const {
    const auto pixels = ReadPixels();
    if (into.width() != m_Width || into.height() != m_Height) into.Reinitialize(m_Width, m_Height);
    into.SetPixels32(pixels);
}

// The id is what RemoveOverlayPass takes. Ids only count up, so a removed one is not given out
// again.
std::uint64_t RenderSystem::AddOverlayPass(OverlayPass pass) {
    auto& o = Overlays();
    o.passes.emplace_back(o.next, std::move(pass));
    return o.next++;
}

void RenderSystem::RemoveOverlayPass(std::uint64_t id) {
    auto& v = Overlays().passes;
    v.erase(std::remove_if(v.begin(), v.end(), [id](const auto& p) { return p.first == id; }), v.end());
}

std::uint64_t RenderSystem::AddFrameDrawn(FrameDrawn callback) {
    m_FrameDrawn.emplace_back(m_NextCallback, std::move(callback));
    return m_NextCallback++;
}

// An unknown id removes nothing.
void RenderSystem::RemoveFrameDrawn(std::uint64_t id) {
    auto& v = m_FrameDrawn;
    v.erase(std::remove_if(v.begin(), v.end(), [id](const auto& p) { return p.first == id; }), v.end());
}

}  // namespace platform
