#include "platform/ui/ui_raycaster.h"

#include <algorithm>
#include <limits>

#include "platform/core/object.h"
#include "platform/core/rect_transform.h"
#include "platform/core/scene_object.h"
#include "platform/core/time.h"
#include "platform/core/world.h"
#include "platform/ui/canvas.h"
#include "platform/ui/canvas_group.h"
#include "platform/ui/canvas_screen.h"
#include "platform/ui/graphic.h"
#include "platform/ui/mask.h"
#include "platform/ui/rect_mask_2d.h"

namespace platform {
namespace {

constexpr float kBig = std::numeric_limits<float>::max() / 4;
const Rect kEverywhere = Rect::MinMaxRect(-kBig, -kBig, kBig, kBig);

Rect Intersect(const Rect& a, const Rect& b) {
    const float x0 = std::max(a.xMin(), b.xMin()), y0 = std::max(a.yMin(), b.yMin());
    const float x1 = std::min(a.xMax(), b.xMax()), y1 = std::min(a.yMax(), b.yMax());
    return Rect::MinMaxRect(x0, y0, std::max(x0, x1), std::max(y0, y1));
}

bool Inside(const Rect& r, const Vector2& p) {
    return p.x >= r.x && p.x <= r.x + r.width && p.y >= r.y && p.y <= r.y + r.height;
}

}  // namespace

Rect UIRaycaster::ScreenRect(const RectTransform& rt) {
    const auto c = rt.GetWorldCorners();
    float x0 = c[0].x, y0 = c[0].y, x1 = c[0].x, y1 = c[0].y;
    for (const Vector3& v : c) {
        x0 = std::min(x0, v.x), y0 = std::min(y0, v.y);
        x1 = std::max(x1, v.x), y1 = std::max(y1, v.y);
    }
    return Rect::MinMaxRect(x0, y0, x1, y1);
}

void UIRaycaster::Walk(Transform& t, bool blocks, const Rect& clip, int sortingOrder, int& depth) {
    SceneObject& go = t.sceneObject();
    if (!go.activeSelf()) return;
    auto* rt = dynamic_cast<RectTransform*>(&t);
    for (CanvasGroup* group : go.GetComponents<CanvasGroup>()) {
        if (!group->enabled()) continue;
        blocks = group->ignoreParentGroups() ? group->blocksRaycasts() : blocks && group->blocksRaycasts();
    }
    for (Canvas* nested : go.GetComponents<Canvas>())
        if (nested->enabled() && nested->overrideSorting()) sortingOrder = nested->sortingOrder();
    Rect childClip = clip;
    if (rt) {
        Mask* mask = go.GetComponent<Mask>();
        RectMask2D* rectMask = go.GetComponent<RectMask2D>();
        if ((mask && mask->enabled()) || (rectMask && rectMask->enabled()))
            childClip = Intersect(clip, ScreenRect(*rt));
        Graphic* g = go.GetComponent<Graphic>();
        if (g && g->enabled() && g->raycastTarget() && blocks) {
            const auto c = rt->GetWorldCorners();
            const bool aligned = c[0].x == c[1].x && c[2].x == c[3].x && c[0].y == c[3].y && c[1].y == c[2].y;
            const Rect box = Intersect(ScreenRect(*rt), clip);
            m_Hot.push_back(
                {box.x, box.y, box.x + box.width, box.y + box.height, sortingOrder, ++depth, aligned});
            m_Entries.push_back({g, aligned ? Matrix4x4{} : rt->worldToLocalMatrix(), rt->rect()});
        }
    }
    for (Transform* child : t.children()) Walk(*child, blocks, childClip, sortingOrder, depth);
}

void UIRaycaster::Build() {
    m_Entries.clear();
    m_Hot.clear();
    m_BuiltFrame = Time::frameCount();
    m_BuiltWorld = World::CurrentOrNull();
    if (!m_BuiltWorld) return;
    CanvasScreen::FitRootCanvases();
    std::vector<Canvas*> roots;
    for (Canvas* canvas : Object::FindObjectsOfType<Canvas>())
        if (canvas->isActiveAndEnabled() && canvas->renderMode() != RenderMode::WorldSpace &&
            canvas->isRootCanvas())
            roots.push_back(canvas);
    // Lower sorting orders draw first; equal ones in the order they were made.
    std::stable_sort(roots.begin(), roots.end(),
                     [](const Canvas* a, const Canvas* b) { return a->sortingOrder() < b->sortingOrder(); });
    int depth = 0;
    for (Canvas* root : roots) {
        const bool blocks = CanvasGroup::GroupBlocksRaycasts(root->transform());
        Walk(root->transform(), blocks, kEverywhere, root->sortingOrder(), depth);
    }
}

void UIRaycaster::BuildForFrame() {
    if (m_BuiltFrame != Time::frameCount() || m_BuiltWorld != World::CurrentOrNull()) Build();
}

bool UIRaycaster::Hits(std::size_t i, const Vector2& p) const {
    const Hot& h = m_Hot[i];
    if (p.x < h.x0 || p.x > h.x1 || p.y < h.y0 || p.y > h.y1) return false;
    if (h.axisAligned) return true;
    const Entry& e = m_Entries[i];
    const Vector3 local = e.worldToLocal.MultiplyPoint3x4({p.x, p.y, 0.0f});
    return Inside(e.local, {local.x, local.y});
}

void UIRaycaster::RaycastAll(const Vector2& screen, std::vector<RaycastResult>& out) const {
    out.clear();
    for (std::size_t i = 0; i < m_Hot.size(); ++i) {
        if (!Hits(i, screen)) continue;
        if (!m_Entries[i].graphic->IsRaycastLocationValid(screen, nullptr)) continue;
        RaycastResult r;
        r.gameObject = Ref<SceneObject>(&m_Entries[i].graphic->sceneObject());
        r.screenPosition = screen;
        r.sortingOrder = m_Hot[i].sortingOrder;
        r.depth = m_Hot[i].depth;
        out.push_back(r);
    }
    std::stable_sort(out.begin(), out.end(), [](const RaycastResult& a, const RaycastResult& b) {
        return a.sortingOrder != b.sortingOrder ? a.sortingOrder > b.sortingOrder : a.depth > b.depth;
    });
}

RaycastResult UIRaycaster::Raycast(const Vector2& screen) const {
    // Later entries draw later within a sorting order, so the last hit of the highest order is on top.
    std::size_t best = m_Hot.size();
    for (std::size_t i = 0; i < m_Hot.size(); ++i) {
        const Hot& h = m_Hot[i];
        if (screen.x < h.x0 || screen.x > h.x1 || screen.y < h.y0 || screen.y > h.y1) continue;
        if (best != m_Hot.size() && h.sortingOrder < m_Hot[best].sortingOrder) continue;
        if (!h.axisAligned && !Hits(i, screen)) continue;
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
