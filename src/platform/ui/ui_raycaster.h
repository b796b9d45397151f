#pragma once
// Pointer rays through the canvases: which graphics with raycastTarget lie under a screen point, honouring
// active objects, canvas groups (blocksRaycasts), masks and the draw order. Canvases a camera draws (world
// space, or screen space given a camera) are seen through their event camera (the canvas's camera, else
// the main camera for world space), under the overlays and in the order the cameras draw.
//
// Build() walks the canvases once and keeps every candidate's screen quad, clip rectangle and draw
// position; each Raycast() then tests those only. The event system builds once per frame.
#include <vector>

#include "platform/math/rect.h"
#include "platform/math/vector2.h"
#include "platform/ui/pointer_event_data.h"

namespace platform {

class Graphic;

class UIRaycaster {
public:
    // Fits the root canvases to the screen and collects the candidates of the current world.
    void Build();
    // Build() unless it already ran in this frame.
    void BuildForFrame();
    // Hits under the point, top-most first.
    void RaycastAll(const Vector2& screen, std::vector<RaycastResult>& out) const;
    // The top-most hit, or an invalid result.
    RaycastResult Raycast(const Vector2& screen) const;

    int candidateCount() const { return static_cast<int>(m_Entries.size()); }
    // The screen rectangle of a transform's rectangle (its bounding box when rotated), seen through the
    // event camera of its canvas when a camera draws that canvas.
    static Rect ScreenRect(const class RectTransform& rt);
    // A screen point on the rectangle's plane, in the rectangle's local space, seen through the event camera
    // of its canvas when a camera draws it. False (and `local` untouched) when the ray misses the plane.
    static bool ScreenPointToLocalPoint(const class RectTransform& rt, const Vector2& screen, Vector2& local);

private:
    // What every ray tests, packed tight: the screen box already cut by the masks above.
    struct Hot {
        float x0, y0, x1, y1;
        float pass;  // the drawing camera's depth; overlays above every camera
        int sortingOrder;
        int depth;
        bool axisAligned;
    };
    // What only a hit needs.
    struct Entry {
        Graphic* graphic;
        Vector2 quad[4];  // screen corners, for the exact test of a quad that is not an upright rectangle
    };
    struct Pass {
        const class EventCamera* camera;  // null: screen pixels
        float order;
    };
    bool Hits(std::size_t i, const Vector2& p) const;
    static bool Above(const Hot& a, const Hot& b);
    void Walk(class Transform& t, const Pass& pass, bool blocks, const Rect& clip, int sortingOrder,
              int& depth);

    std::vector<Hot> m_Hot;
    std::vector<Entry> m_Entries;
    int m_BuiltFrame = -1;
    const void* m_BuiltWorld = nullptr;
};

}  // namespace platform
