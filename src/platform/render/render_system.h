#pragma once
// The renderer: draws each frame at the end of the frame loop (after deferred destroys and scene loads):
// cameras in depth order draw the world renderers their culling masks select and the canvases that render
// through them, then screen-space overlay canvases in sort order; the frame is kept for read-back and shown
// in the window when there is one. With no RenderSystem (--render none) nothing of this exists or runs.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/core/status.h"
#include "platform/core/world.h"

namespace platform {

class Camera;
class Canvas;
class CanvasRenderer;
class DrawList;
class RenderContext;
class RenderDevice;
class RenderTexture;
class Texture2D;

enum class RenderBackend { None, Offscreen, Window };

struct RenderOptions {
    RenderBackend backend = RenderBackend::Offscreen;
    int width = 1280;
    int height = 720;
    std::string title = "gameshell";
};

struct FrameStats {
    int drawCalls = 0;
    int cameras = 0;
    int canvases = 0;
    double milliseconds = 0.0;  // CPU time of the frame's draw, read-back excluded
};

class RenderSystem {
public:
    // An error when the context cannot be made (no Mesa EGL; no display for a window).
    static Result<std::unique_ptr<RenderSystem>> Create(const RenderOptions& options);
    ~RenderSystem();
    RenderSystem(const RenderSystem&) = delete;
    RenderSystem& operator=(const RenderSystem&) = delete;

    // The renderer alive now, or null (--render none).
    static RenderSystem* Current();

    // Draws at the end of every frame of `world` until Detach or destruction.
    void Attach(World& world);
    void Detach();

    // Draws one frame now (the frame hook calls it).
    void RenderFrame();

    int width() const { return m_Width; }
    int height() const { return m_Height; }
    bool hasWindow() const;
    RenderContext& context() { return *m_Context; }
    RenderDevice& device() { return *m_Device; }
    int maxTextureSize() const;
    const FrameStats& lastFrame() const { return m_Stats; }
    int framesDrawn() const { return m_FramesDrawn; }

    // The last frame's pixels: RGBA, bottom row first, width() x height().
    std::vector<std::uint8_t> ReadPixels() const;
    // Waits until the GPU has finished what was drawn (for timing a frame whole).
    void Finish() const;
    // Writes the last frame as a PNG; false and *error (with the path and the reason) when it cannot.
    Status SaveScreenshot(const std::string& path) const;
    // Copies the last frame into `into` (resized to the screen); what screen-grab effects read.
    void CaptureScreen(Texture2D& into) const;
    // The frame as a render texture (screen-size), for effects that draw over the screen.
    RenderTexture& frameTexture() { return *m_Frame; }

    // Called after each frame is drawn (screenshots, automation); `frame` is Time::frameCount.
    using FrameDrawn = std::function<void(int frame)>;
    std::uint64_t AddFrameDrawn(FrameDrawn callback);
    void RemoveFrameDrawn(std::uint64_t id);

    // Drawn over everything each frame in screen pixels (lower-left origin), e.g. immediate-mode labels.
    // Registered for the whole run, whether or not a renderer exists yet.
    using OverlayPass = std::function<void(DrawList& list, int width, int height)>;
    static std::uint64_t AddOverlayPass(OverlayPass pass);
    static void RemoveOverlayPass(std::uint64_t id);

    // Used by render textures to free their GL objects while the context is current.
    void TrackRenderTexture(RenderTexture* texture);
    void UntrackRenderTexture(RenderTexture* texture);

private:
    RenderSystem() = default;
    void Resize(int width, int height);
    void DrawCamera(Camera& camera, const std::vector<Canvas*>& canvases);
    void CollectRenderers(const Camera& camera);
    void DrawCanvases(const std::vector<Canvas*>& canvases, Camera* camera, RenderTexture& target);

    std::unique_ptr<RenderContext> m_Context;
    std::unique_ptr<RenderDevice> m_Device;
    std::unique_ptr<RenderTexture> m_Frame;
    std::unique_ptr<CanvasRenderer> m_Canvas;
    std::unique_ptr<DrawList> m_List;
    std::vector<RenderTexture*> m_Tracked;
    World* m_World = nullptr;
    World::HookId m_Hook = 0;
    int m_Width = 0, m_Height = 0;
    FrameStats m_Stats;
    int m_FramesDrawn = 0;
    std::uint64_t m_NextCallback = 1;
    std::vector<std::pair<std::uint64_t, FrameDrawn>> m_FrameDrawn;
};

}  // namespace platform
