/*
 * Answers which raycast-target graphics lie under a screen point, from a snapshot of all canvases.
 * Build sorts the root canvases into draw order and Walk goes down each one, passing clip, sorting
 * order and group state to the children and appending candidates to two parallel arrays.
 * RaycastAll and Raycast read only those arrays, so a change in the scene shows after the next
 * Build. The entries hold plain pointers, so the graphics must still exist when a query runs. The
 * two static conversions don't use the snapshot.
 */
#include "platform/ui/ui_raycaster.h"

#include <algorithm>
#include <limits>

#include "platform/core/object.h"
#include "platform/core/rect_transform.h"
#include "platform/core/scene_object.h"
#include "platform/core/time.h"
#include "platform/core/world.h"
#include "platform/math/plane.h"
#include "platform/ui/canvas.h"
#include "platform/ui/canvas_group.h"
#include "platform/ui/canvas_screen.h"
#include "platform/ui/event_camera.h"
#include "platform/ui/graphic.h"
#include "platform/ui/mask.h"
#include "platform/ui/rect_mask_2d.h"

namespace platform {
namespace {

// A quarter of the float range keeps sizes finite: kEverywhere is 2 * kBig wide, half the maximum,
// where full-range edges would overflow to infinity.
constexpr float kBig = std::numeric_limits<float>::max() / 4;
const Rect kEverywhere = Rect::MinMaxRect(-kBig, -kBig, kBig, kBig);
const Rect kNowhere = Rect::MinMaxRect(0, 0, 0, 0);
// Infinity sorts after every finite camera depth, which puts overlays on top without a separate
// flag.
constexpr float kOverlays = std::numeric_limits<float>::infinity();

// Disjoint inputs give a zero-size rectangle, never a negative one. With x ranges 0..10 and
// 20..30, x0 is 20 and x1 is 10, so the result spans 20..20.
Rect Intersect(const Rect& a, const Rect& b) {
    const float x0 = std::max(a.xMin(), b.xMin()), y0 = std::max(a.yMin(), b.yMin());
    const float x1 = std::min(a.xMax(), b.xMax()), y1 = std::min(a.yMax(), b.yMax());
    return Rect::MinMaxRect(x0, y0, std::max(x0, x1), std::max(y0, y1));
}

// The pass a root canvas is drawn in; false when no camera draws it now.
// The main camera, looked up once per walk (a scan of the behaviours) and only when a canvas needs it.
struct MainCamera {
    bool looked = false;
    const EventCamera* camera = nullptr;
    const EventCamera* Get() {
        if (!looked) camera = EventCamera::Main(), looked = true;
        return camera;
    }
};

// A null camera with a true result means world coordinates are already screen pixels. Both outputs
// are set on the false path too, so callers that ignore the result fall back to screen pixels.
bool PassOf(const Canvas& root, MainCamera& main, const EventCamera*& camera, float& order) {
    camera = nullptr;
    order = kOverlays;
    Behaviour* given = root.worldCamera();
    const bool isCamera = dynamic_cast<EventCamera*>(given) != nullptr;
    switch (root.renderMode()) {
        case RenderMode::ScreenSpaceOverlay:
            return true;
        case RenderMode::ScreenSpaceCamera:
            if (!isCamera) return true;  // drawn like an overlay
            camera = EventCamera::From(given);
            break;
        case RenderMode::WorldSpace:
            camera = isCamera ? EventCamera::From(given) : main.Get();
            // A world-space canvas also needs its layer to be seen by the camera; a screen-space
            // canvas isn't tested for this.
            if (camera && !camera->Sees(root.sceneObject().layer())) camera = nullptr;
            break;
    }
    if (!camera) return false;
    order = camera->depth();
    return true;
}

// The rectangle's corners on the screen (bottom-left, top-left, top-right, bottom-right); false when a
// corner lies behind the camera.
bool ScreenQuad(const RectTransform& rt, const EventCamera* camera, Vector2 out[4]) {
    const auto c = rt.GetWorldCorners();
    for (int i = 0; i < 4; ++i) {
        if (!camera) {
            out[i] = {c[i].x, c[i].y};
            continue;
        }
        const Vector3 s = camera->WorldToScreenPoint(c[i]);
        // One corner at or behind the camera rejects the whole quad, as its projection would not
        // be a usable screen position.
        if (s.z <= 0.0f) return false;
        out[i] = {s.x, s.y};
    }
    return true;
}

Rect BoundingBox(const Vector2 q[4]) {
    float x0 = q[0].x, y0 = q[0].y, x1 = q[0].x, y1 = q[0].y;
    for (int i = 1; i < 4; ++i) {
        x0 = std::min(x0, q[i].x), y0 = std::min(y0, q[i].y);
        x1 = std::max(x1, q[i].x), y1 = std::max(y1, q[i].y);
    }
    return Rect::MinMaxRect(x0, y0, x1, y1);
}

// Inside the convex quad whichever way it winds (a camera behind the canvas sees it mirrored).
bool InsideQuad(const Vector2 q[4], const Vector2& p) {
    // The sign of each cross product tells on which side of an edge the point lies. For corners
    // (0,0), (0,10), (10,10), (10,0), the point (5,5) gives -50 four times and is inside; (15,5)
    // gives -150 on the first edge and +50 on the third, so it is outside. Zero sets neither flag,
    // so a point on an edge counts as inside.
    bool negative = false, positive = false;
    for (int i = 0; i < 4; ++i) {
        const Vector2 a = q[i], b = q[(i + 1) % 4];
        const float cross = (b.x - a.x) * (p.y - a.y) - (b.y - a.y) * (p.x - a.x);
        negative |= cross < 0.0f;
        positive |= cross > 0.0f;
    }
    return !(negative && positive);
}

}  // namespace

Rect UIRaycaster::ScreenRect(const RectTransform& rt) {
    const EventCamera* camera = nullptr;
    if (Canvas* canvas = Canvas::Find(rt)) {
        float order = 0.0f;
        MainCamera main;
        if (Canvas* root = canvas->rootCanvas()) PassOf(*root, main, camera, order);
    }
    Vector2 q[4];
    if (!ScreenQuad(rt, camera, q)) return kNowhere;
    return BoundingBox(q);
}

bool UIRaycaster::ScreenPointToLocalPoint(const RectTransform& rt, const Vector2& screen, Vector2& local) {
    const EventCamera* camera = nullptr;
    if (Canvas* canvas = Canvas::Find(rt)) {
        float order = 0.0f;
        MainCamera main;
        if (Canvas* root = canvas->rootCanvas()) PassOf(*root, main, camera, order);
    }
    // Without a camera the pixel position is used as a world point at z = 0, the reverse of what
    // ScreenQuad does.
    Vector3 world{screen.x, screen.y, 0.0f};
    if (camera) {
        const Ray ray = camera->ScreenPointToRay(world);
        const Plane plane(rt.forward(), rt.position());
        float enter = 0.0f;
        if (!plane.Raycast(ray, enter)) return false;
        world = ray.GetPoint(enter);
    }
    const Vector3 p = rt.InverseTransformPoint(world);
    local = {p.x, p.y};
    return true;
}

// Visits a parent before its children, so a larger depth means drawn later. State for the subtree
// is passed by value and can't leak to siblings; only depth is shared, and it keeps counting
// across roots. Checking activeSelf is enough because an inactive ancestor has already ended the
// walk.
void UIRaycaster::Walk(Transform& t, const Pass& pass, bool blocks, const Rect& clip, int sortingOrder,
                       int& depth) {
    SceneObject& go = t.sceneObject();
    if (!go.activeSelf()) return;
    auto* rt = dynamic_cast<RectTransform*>(&t);
    for (CanvasGroup* group : go.GetComponents<CanvasGroup>()) {
        if (!group->enabled()) continue;
        // Under a parent group that doesn't block, a group that ignores its parents and blocks
        // turns raycasts on again for its subtree; one that doesn't ignore them stays off.
        blocks = group->ignoreParentGroups() ? group->blocksRaycasts() : blocks && group->blocksRaycasts();
    }
    for (Canvas* nested : go.GetComponents<Canvas>())
        if (nested->enabled() && nested->overrideSorting()) sortingOrder = nested->sortingOrder();
    Rect childClip = clip;
    if (rt) {
        Vector2 q[4];
        const bool onScreen = ScreenQuad(*rt, pass.camera, q);
        Mask* mask = go.GetComponent<Mask>();
        RectMask2D* rectMask = go.GetComponent<RectMask2D>();
        // A mask narrows the clip for its children only; its own graphic is still cut by the clip
        // from above. The cut uses the bounding box, so a rotated mask clips to its upright
        // outline.
        if ((mask && mask->enabled()) || (rectMask && rectMask->enabled()))
            childClip = onScreen ? Intersect(clip, BoundingBox(q)) : kNowhere;
        Graphic* g = go.GetComponent<Graphic>();
        if (onScreen && g && g->enabled() && g->raycastTarget() && blocks) {
            // Exact comparison is enough here: a quad that misses by a rounding error only takes
            // the slower InsideQuad test, with the same meaning.
            const bool aligned = q[0].x == q[1].x && q[2].x == q[3].x && q[0].y == q[3].y && q[1].y == q[2].y;
            const Rect box = Intersect(BoundingBox(q), clip);
            // Both arrays are pushed together, so one index names the same candidate in m_Hot and
            // m_Entries. Anything that reorders or filters one must do the same to the other.
            m_Hot.push_back({box.x, box.y, box.x + box.width, box.y + box.height, pass.order, sortingOrder,
                             ++depth, aligned});
            m_Entries.push_back({g, {q[0], q[1], q[2], q[3]}});
        }
    }
    for (Transform* child : t.children()) Walk(*child, pass, blocks, childClip, sortingOrder, depth);
}

void UIRaycaster::Build() {
    m_Entries.clear();
    m_Hot.clear();
    // Stamped before the early return, so a frame without a world also counts as built and
    // BuildForFrame doesn't repeat it.
    m_BuiltFrame = Time::frameCount();
    m_BuiltWorld = World::CurrentOrNull();
    if (!m_BuiltWorld) return;
    // Fitting comes before the walk because the walk records the corners as they are at that
    // moment.
    CanvasScreen::FitRootCanvases();
    struct Root {
        Canvas* canvas;
        Pass pass;
    };
    std::vector<Root> roots;
    MainCamera main;
    for (Canvas* canvas : Object::FindObjectsOfType<Canvas>()) {
        if (!canvas->isActiveAndEnabled() || !canvas->isRootCanvas()) continue;
        Pass pass{};
        if (PassOf(*canvas, main, pass.camera, pass.order)) roots.push_back({canvas, pass});
    }
    // Cameras draw in depth order and the overlays after them; within a pass lower sorting orders draw
    // first, equal ones in the order they were made.
    std::stable_sort(roots.begin(), roots.end(), [](const Root& a, const Root& b) {
        if (a.pass.order != b.pass.order) return a.pass.order < b.pass.order;
        return a.canvas->sortingOrder() < b.canvas->sortingOrder();
    });
    int depth = 0;
    for (const Root& root : roots) {
        // The walk starts at the root and never looks above it, so the starting group state has to
        // be asked for here.
        const bool blocks = CanvasGroup::GroupBlocksRaycasts(root.canvas->transform());
        Walk(root.canvas->transform(), root.pass, blocks, kEverywhere, root.canvas->sortingOrder(), depth);
    }
}

void UIRaycaster::BuildForFrame() {
    // The world is compared as well as the frame, because a switch within one frame would leave
    // candidates of the former world.
    if (m_BuiltFrame != Time::frameCount() || m_BuiltWorld != World::CurrentOrNull()) Build();
}

// The clipped box rejects most points cheaply. The quad in m_Entries is unclipped, so the box test
// must come first even for rotated graphics.
bool UIRaycaster::Hits(std::size_t i, const Vector2& p) const {
    const Hot& h = m_Hot[i];
    if (p.x < h.x0 || p.x > h.x1 || p.y < h.y0 || p.y > h.y1) return false;
    return h.axisAligned || InsideQuad(m_Entries[i].quad, p);
}

// Compares pass, then sorting order, then depth. Sorting order 5 at depth 2 is above order 0 at
// depth 90 in the same pass.
bool UIRaycaster::Above(const Hot& a, const Hot& b) {
    if (a.pass != b.pass) return a.pass > b.pass;
    return a.sortingOrder != b.sortingOrder ? a.sortingOrder > b.sortingOrder : a.depth > b.depth;
}

void UIRaycaster::RaycastAll(const Vector2& screen, std::vector<RaycastResult>& out) const {
    out.clear();
    std::vector<std::size_t> hits;
    for (std::size_t i = 0; i < m_Hot.size(); ++i)
        if (Hits(i, screen) && m_Entries[i].graphic->IsRaycastLocationValid(screen, nullptr))
            hits.push_back(i);
    std::stable_sort(hits.begin(), hits.end(),
                     [this](std::size_t a, std::size_t b) { return Above(m_Hot[a], m_Hot[b]); });
    for (std::size_t i : hits) {
        RaycastResult r;
        r.gameObject = Ref<SceneObject>(&m_Entries[i].graphic->sceneObject());
        r.screenPosition = screen;
        r.sortingOrder = m_Hot[i].sortingOrder;
        r.depth = m_Hot[i].depth;
        out.push_back(r);
    }
}

// Finds the top hit in one scan without building a list. The tests run from cheap to costly, and
// the graphic's own check is asked only of candidates that could still win.
RaycastResult UIRaycaster::Raycast(const Vector2& screen) const {
    // Later entries draw later within a pass and sorting order, so the last hit of the highest is on top.
    std::size_t best = m_Hot.size();
    for (std::size_t i = 0; i < m_Hot.size(); ++i) {
        const Hot& h = m_Hot[i];
        if (screen.x < h.x0 || screen.x > h.x1 || screen.y < h.y0 || screen.y > h.y1) continue;
        if (best != m_Hot.size()) {
            const Hot& b = m_Hot[best];
            // Only a strictly lower candidate is skipped, so a tie goes to the later one: depth 7
            // replaces depth 3 at equal order. This agrees with Above because Walk appends in
            // rising depth.
            if (h.pass < b.pass || (h.pass == b.pass && h.sortingOrder < b.sortingOrder)) continue;
        }
        if (!h.axisAligned && !Hits(i, screen)) continue;
        if (!m_Entries[i].graphic->IsRaycastLocationValid(screen, nullptr)) continue;
        best = i;
    }
    RaycastResult r;
    if (best == m_Hot.size()) return r;
    r.gameObject = Ref<SceneObject>(&m_Entries[best].graphic->sceneObject());
    r.screenPosition = screen;
    r.sortingOrder = m_Hot[best].sortingOrder;
    r.depth = m_Hot[best].depth;
    return r;
}

}  // namespace platform
