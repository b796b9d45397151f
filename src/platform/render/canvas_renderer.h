#pragma once
// Builds the draw lists of canvases: each enabled graphic under an active object, in hierarchy order, tinted
// by its colour and the canvas groups above it. Nested canvases with override sorting draw as their own
// group in sort order. Images (every type and fill method), raw images and any graphic type with a
// registered builder (texts) are drawn.
#include <functional>
#include <typeindex>
#include <vector>

#include "platform/math/matrix4x4.h"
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
    // Appends `canvas`'s elements (not those of nested override canvases). Masks write the stencil;
    // rectangle masks clip to their rectangle, `toPixels` mapping canvas world points to target pixels.
    void Build(Canvas& canvas, DrawList& list, const Matrix4x4& toPixels);
    int graphicsDrawn() const { return m_Graphics; }

private:
    struct Clip {
        bool on = false;
        Rect rect;
    };
    void Visit(Transform& t, Canvas& canvas, DrawList& list, float alpha, int stencilDepth, Clip clip);
    Matrix4x4 m_ToPixels;
    int m_Graphics = 0;
};

}  // namespace platform
