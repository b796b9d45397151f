#pragma once
// Builds the draw lists of canvases: each enabled graphic under an active object, in hierarchy order, tinted
// by its colour and the canvas groups above it. Nested canvases with override sorting draw as their own
// group in sort order. Images (every type and fill method), raw images and any graphic type with a
// registered builder (texts) are drawn.
#include <functional>
#include <typeindex>
#include <vector>

#include "platform/render/draw_list.h"

namespace platform {

class Camera;
class Canvas;
class Graphic;
class Transform;
class UiMesh;

class CanvasRenderer {
public:
    // Writes the mesh of one graphic type (the text module registers Text's).
    using Builder = std::function<void(Graphic& graphic, UiMesh& mesh)>;
    static void RegisterBuilder(std::type_index type, Builder builder);

    // Root canvases of the loaded scenes and nested ones with override sorting, in draw order: by sort order,
    // then hierarchy order.
    static std::vector<Canvas*> DrawOrder();
    // Places a screen-space root canvas: size = target / scaleFactor, scale = scaleFactor; overlays at the
    // target's centre in pixels, camera-mode canvases at planeDistance in front of their camera.
    static void FitRootCanvas(Canvas& canvas, Camera* camera, int targetWidth, int targetHeight);

    // Appends `canvas`'s elements (not those of nested override canvases). `clipScale` maps canvas world
    // units to target pixels for rectangle clipping (overlay: 1).
    void Build(Canvas& canvas, DrawList& list);
    int graphicsDrawn() const { return m_Graphics; }

private:
    void Visit(Transform& t, Canvas& canvas, DrawList& list, float alpha, int stencilDepth);
    int m_Graphics = 0;
};

}  // namespace platform
