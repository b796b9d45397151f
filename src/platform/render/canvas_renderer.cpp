/*
 * Turns canvas hierarchies into draw list items. DrawOrder() picks the canvases that are drawn as
 * separate groups and sorts them; Build() then walks one of them, with Visit() emitting each
 * object's graphics before its children's. Opacity, clip rectangle and stencil depth travel down
 * the recursion by value, so a change affects only the subtree below it. Images are meshed here by
 * their type, raw images become one quad, and other graphics go to a builder registered for their
 * exact type. A mask's shape is emitted before its children and repeated after them to undo it.
 */
#include "platform/render/canvas_renderer.h"

#include <algorithm>
#include <cmath>
#include <map>

#include "platform/core/rect_transform.h"
#include "platform/core/scene_manager.h"
#include "platform/core/scene_object.h"
#include "platform/graphics/texture_2d.h"
#include "platform/render/sprite_geometry.h"
#include "platform/render/ui_mesh.h"
#include "platform/ui/canvas.h"
#include "platform/ui/canvas_group.h"
#include "platform/ui/image.h"
#include "platform/ui/mask.h"
#include "platform/ui/raw_image.h"
#include "platform/ui/rect_mask_2d.h"

namespace platform {
namespace {

constexpr float kPi = 3.14159265358979f;

// Looked up by the graphic's exact dynamic type, so a class derived from a registered one needs
// its own entry.
std::map<std::type_index, CanvasRenderer::Builder>& Builders() {
    static std::map<std::type_index, CanvasRenderer::Builder> builders;
    return builders;
}

// Cuts the same fractions out of the area and the texture rectangle, so a partial fill crops the
// picture instead of squeezing it. For a 200 wide area, x0 = 0.25 and x1 = 1 give an offset of 50
// and a width of 150.
Rect Lerp(const Rect& area, const Rect& uv, float x0, float y0, float x1, float y1, Rect* uvOut) {
    *uvOut = Rect(uv.x + uv.width * x0, uv.y + uv.height * y0, uv.width * (x1 - x0), uv.height * (y1 - y0));
    return Rect(area.x + area.width * x0, area.y + area.height * y0, area.width * (x1 - x0),
                area.height * (y1 - y0));
}

// Point where the ray from `c` at `angle` leaves `r`.
Vector2 RayExit(const Rect& r, Vector2 c, float angle) {
    const float dx = std::cos(angle), dy = std::sin(angle);
    // Tests only the sides the ray heads toward and keeps the nearest crossing; near-parallel
    // sides are skipped to avoid dividing by almost zero. The start must lie inside or on the
    // rectangle. From the centre of a unit square at angle 0, t is 0.5 and the exit is (1, 0.5).
    float t = 1e30f;
    if (dx > 1e-6f) t = std::min(t, (r.x + r.width - c.x) / dx);
    if (dx < -1e-6f) t = std::min(t, (r.x - c.x) / dx);
    if (dy > 1e-6f) t = std::min(t, (r.y + r.height - c.y) / dy);
    if (dy < -1e-6f) t = std::min(t, (r.y - c.y) / dy);
    if (t > 1e29f) t = 0;
    return {c.x + dx * t, c.y + dy * t};
}

// The pie of `r` around `c` from `start` sweeping `sweep` radians (negative: clockwise), as a fan.
void RadialFill(const Rect& r, const Rect& uv, Vector2 c, float start, float sweep, Color32 color,
                UiMesh& mesh) {
    if (std::fabs(sweep) < 1e-6f) return;
    std::vector<std::pair<float, Vector2>> points;  // (progress along the sweep, point)
    points.push_back({0.0f, RayExit(r, c, start)});
    points.push_back({std::fabs(sweep), RayExit(r, c, start + sweep)});
    // Corners inside the sweep have to join the outline, or the fan would cut straight across
    // them.
    const Vector2 corners[4] = {
        {r.x, r.y}, {r.x + r.width, r.y}, {r.x + r.width, r.y + r.height}, {r.x, r.y + r.height}};
    for (const Vector2& k : corners) {
        const float dx = k.x - c.x, dy = k.y - c.y;
        // A corner that coincides with the centre has no direction, as happens when a quarter fill
        // pivots on a corner.
        if (dx * dx + dy * dy < 1e-8f) continue;
        // Measures how far along the sweep the corner lies, folded into one turn from 0. With a
        // clockwise sweep starting at 90 degrees, a corner at 45 degrees gives -45, negated to 45,
        // so it is kept if the sweep is longer than that.
        float rel = std::atan2(dy, dx) - start;
        if (sweep < 0) rel = -rel;
        rel = std::fmod(rel, 2 * kPi);
        if (rel < 0) rel += 2 * kPi;
        // The margins drop corners that fall on either end of the sweep, where RayExit() has
        // already supplied a point.
        if (rel > 1e-5f && rel < std::fabs(sweep) - 1e-5f) points.push_back({rel, k});
    }
    // The fan joins neighbouring points, so they must be in sweep order.
    std::sort(points.begin(), points.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    auto uvAt = [&](Vector2 p) {
        const float u = r.width > 0 ? (p.x - r.x) / r.width : 0,
                    v = r.height > 0 ? (p.y - r.y) / r.height : 0;
        return Vector2(uv.x + uv.width * u, uv.y + uv.height * v);
    };
    std::vector<Vertex> verts;
    verts.push_back({{c.x, c.y, 0}, uvAt(c), color});
    for (const auto& [rel, p] : points) verts.push_back({{p.x, p.y, 0}, uvAt(p), color});
    std::vector<std::uint32_t> idx;
    // Vertex 0 is the centre, and each pair of neighbouring outline points adds one triangle, so n
    // outline points give n - 1 triangles.
    for (std::uint32_t i = 1; i + 1 < verts.size(); ++i) idx.insert(idx.end(), {0u, i, i + 1});
    mesh.Mesh(std::move(verts), idx);
}

// Horizontal and vertical fills crop a single quad; radial ones choose a pivot, a start angle and
// a signed sweep for RadialFill().
void BuildFilled(const Image& image, const Rect& area, const Rect& uv, Color32 color, UiMesh& mesh) {
    const float a = image.fillAmount();
    if (a <= 0.0f) return;
    const int origin = image.fillOrigin();
    const bool cw = image.fillClockwise();
    Rect u;
    switch (image.fillMethod()) {
        case Image::FillMethod::Horizontal: {
            // Origin 1 fills from the right and any other value from the left. An amount of 0.3
            // covers 0.7 to 1 or 0 to 0.3.
            const Rect r = origin == 1 ? Lerp(area, uv, 1 - a, 0, 1, 1, &u) : Lerp(area, uv, 0, 0, a, 1, &u);
            mesh.Quad(r, u, color);
            return;
        }
        case Image::FillMethod::Vertical: {
            const Rect r = origin == 1 ? Lerp(area, uv, 0, 1 - a, 1, 1, &u) : Lerp(area, uv, 0, 0, 1, a, &u);
            mesh.Quad(r, u, color);
            return;
        }
        default:
            break;
    }
    // A complete radial fill is the whole rectangle, so one quad replaces the fan.
    if (a >= 1.0f) return mesh.Quad(area, uv, color);
    const float x0 = area.x, x1 = area.x + area.width, y0 = area.y, y1 = area.y + area.height;
    const float xm = (x0 + x1) * 0.5f, ym = (y0 + y1) * 0.5f;
    Vector2 c;
    float start = 0, sweep = 0;
    const float deg = kPi / 180.0f;
    switch (image.fillMethod()) {
        case Image::FillMethod::Radial90: {
            // The pivot is a corner, and each start angle lies along one of its two edges so that
            // the quarter turn stays inside the rectangle. From (x0, y0), clockwise runs from 90
            // to 0 degrees and counter-clockwise from 0 to 90. The tables and the centres share
            // one index and must be changed together.
            static const float cwStart[4] = {90, 0, -90, 180}, ccwStart[4] = {0, -90, 180, 90};
            const Vector2 centres[4] = {{x0, y0}, {x0, y1}, {x1, y1}, {x1, y0}};
            // The second modulo brings negative origins into range: -1 becomes 3.
            const int o = ((origin % 4) + 4) % 4;
            c = centres[o];
            start = (cw ? cwStart[o] : ccwStart[o]) * deg;
            sweep = (cw ? -90.0f : 90.0f) * a * deg;
            break;
        }
        case Image::FillMethod::Radial180: {
            // The pivot is the middle of a side, and the start lies along that side, so a half
            // turn covers the rectangle. From (xm, y0), clockwise starts at 180 degrees and
            // counter-clockwise at 0.
            static const float cwStart[4] = {180, 90, 0, -90}, ccwStart[4] = {0, -90, 180, 90};
            const Vector2 centres[4] = {{xm, y0}, {x0, ym}, {xm, y1}, {x1, ym}};
            const int o = ((origin % 4) + 4) % 4;
            c = centres[o];
            start = (cw ? cwStart[o] : ccwStart[o]) * deg;
            sweep = (cw ? -180.0f : 180.0f) * a * deg;
            break;
        }
        default: {
            // The pivot is the centre, so both directions can share one start angle: origin 0
            // starts toward the y0 side, and an amount of 0.25 sweeps 90 degrees from there.
            static const float starts[4] = {-90, 0, 90, 180};
            c = {xm, ym};
            start = starts[((origin % 4) + 4) % 4] * deg;
            sweep = (cw ? -360.0f : 360.0f) * a * deg;
            break;
        }
    }
    RadialFill(area, uv, c, start, sweep, color, mesh);
}

// Shrinks one dimension to the sprite's proportions and centres the result. A square sprite in a
// 200 by 100 rectangle gets a width of 100, moved right by 50. Without a sprite or a usable height
// the rectangle is returned unchanged.
Rect PreserveAspect(const Rect& r, const Sprite* s) {
    if (!s || s->rect().height <= 0 || r.height <= 0) return r;
    const float spriteAspect = s->rect().width / s->rect().height, rectAspect = r.width / r.height;
    if (spriteAspect > rectAspect) {
        const float h = r.width / spriteAspect;
        return Rect(r.x, r.y + (r.height - h) * 0.5f, r.width, h);
    }
    const float w = r.height * spriteAspect;
    return Rect(r.x + (r.width - w) * 0.5f, r.y, w, r.height);
}

void BuildImage(Image& image, const Rect& rect, Color32 color, UiMesh& mesh) {
    const Sprite* s = image.sprite();
    // The texture goes into the mesh state before any geometry is emitted with it.
    mesh.state().texture = s ? s->texture() : nullptr;
    const Rect uv = sprite_geometry::UvRect(s);
    const float ppu = image.pixelsPerUnit() > 0 ? image.pixelsPerUnit() : 1.0f;
    auto quad = [&](const Rect& r, const Rect& u) { mesh.Quad(r, u, color); };
    switch (image.type()) {
        case Image::Type::Sliced:
            return sprite_geometry::Sliced(s, rect, 1.0f / ppu, quad);
        case Image::Type::Tiled:
            return sprite_geometry::Tiled(s, rect, 1.0f / ppu, quad);
        case Image::Type::Filled:
            return BuildFilled(image, image.preserveAspect() ? PreserveAspect(rect, s) : rect, uv, color,
                               mesh);
        case Image::Type::Simple: {
            const Rect area = image.preserveAspect() ? PreserveAspect(rect, s) : rect;
            if (!image.drawsSpriteMesh()) return quad(area, uv);
            // The points, the texture coordinates and the triangle indices must follow the same
            // vertex order, since i indexes both arrays. This path also needs a sprite, so
            // drawsSpriteMesh() must be true only when there is one.
            const std::vector<Vector2> at = image.SpriteMeshIn(area), uvs = s->uv();
            std::vector<Vertex> verts;
            verts.reserve(at.size());
            for (std::size_t i = 0; i < at.size(); ++i)
                verts.push_back({{at[i].x, at[i].y, 0}, uvs[i], color});
            return mesh.Mesh(std::move(verts), {s->triangles().begin(), s->triangles().end()});
        }
    }
}

// Collects the outermost enabled canvas and those below it that override sorting; other nested
// canvases are drawn within their parent's group. An inactive object cuts off its whole subtree,
// while a disabled canvas is merely passed through.
void CollectCanvases(Transform& t, bool underCanvas, std::vector<Canvas*>& out) {
    SceneObject& o = t.sceneObject();
    if (!o.activeSelf()) return;
    Canvas* c = o.GetComponent<Canvas>();
    if (c && c->enabled()) {
        if (!underCanvas || c->overrideSorting()) out.push_back(c);
        underCanvas = true;
    }
    for (Transform* child : t.children()) CollectCanvases(*child, underCanvas, out);
}

}  // namespace

void CanvasRenderer::RegisterBuilder(std::type_index type, Builder builder) {
    // Registering a type again replaces its earlier builder.
    Builders()[type] = std::move(builder);
}

std::vector<Canvas*> CanvasRenderer::DrawOrder() {
    std::vector<Canvas*> out;
    for (Canvas* c : Object::FindObjectsOfType<Canvas>()) {
        if (!c->isActiveAndEnabled() || !c->isRootCanvas()) continue;
        CollectCanvases(c->transform(), false, out);
    }
    // Stability keeps canvases with equal sorting order in the order they were collected, parents
    // before their descendants.
    std::stable_sort(out.begin(), out.end(),
                     [](Canvas* a, Canvas* b) { return a->sortingOrder() < b->sortingOrder(); });
    return out;
}

void CanvasRenderer::Build(Canvas& canvas, DrawList& list, const Matrix4x4& toPixels) {
    m_Graphics = 0;
    m_ToPixels = toPixels;
    Visit(canvas.transform(), canvas, list, 1.0f, 0, {});
}

void CanvasRenderer::Visit(Transform& t, Canvas& canvas, DrawList& list, float alpha, int stencilDepth,
                           Clip clip) {
    SceneObject& o = t.sceneObject();
    if (!o.activeSelf()) return;
    // The canvas being built is exempt from this test, or one that overrides sorting would skip
    // itself and draw nothing.
    if (&t != &canvas.transform()) {
        if (Canvas* nested = o.GetComponent<Canvas>();
            nested && nested->enabled() && nested->overrideSorting())
            return;  // drawn as its own group
    }
    // Groups multiply: one of 0.5 inside another of 0.5 leaves its graphics at 0.25.
    if (CanvasGroup* g = o.GetComponent<CanvasGroup>(); g && g->enabled()) alpha *= g->alpha();
    auto* rect = dynamic_cast<RectTransform*>(&t);
    if (RectMask2D* rm = o.GetComponent<RectMask2D>(); rm && rm->enabled() && rect) {
        // The rectangle's corners in target pixels; nested rectangle masks intersect.
        const auto corners = rect->GetWorldCorners();
        // Starts inverted so that the first corner sets every bound. A rotated rectangle therefore
        // clips to its upright bounding box in pixels.
        float x0 = 1e30f, y0 = 1e30f, x1 = -1e30f, y1 = -1e30f;
        for (const Vector3& c : corners) {
            const Vector3 p = m_ToPixels.MultiplyPoint(c);
            x0 = std::min(x0, p.x), y0 = std::min(y0, p.y), x1 = std::max(x1, p.x), y1 = std::max(y1, p.y);
        }
        if (clip.on) {
            x0 = std::max(x0, clip.rect.x), y0 = std::max(y0, clip.rect.y);
            x1 = std::min(x1, clip.rect.x + clip.rect.width),
            y1 = std::min(y1, clip.rect.y + clip.rect.height);
        }
        clip.on = true;
        // Edges snap to whole pixels before the size is taken: 10.4 to 20.6 becomes x = 10 with a
        // width of 11. Masks that do not overlap give an empty rectangle, not a negative one.
        clip.rect = Rect(std::round(x0), std::round(y0), std::max(0.0f, std::round(x1) - std::round(x0)),
                         std::max(0.0f, std::round(y1) - std::round(y0)));
    }
    Mask* mask = o.GetComponent<Mask>();
    if (mask && !mask->enabled()) mask = nullptr;
    // Remembered as an index because the list grows; the items from here to maskEnd are the mask's
    // own shape.
    const std::size_t maskFirst = list.items().size();
    for (Graphic* g : o.GetComponents<Graphic>()) {
        if (!g->enabled()) continue;
        auto* rt = dynamic_cast<RectTransform*>(&t);
        if (!rt) continue;
        Color c = g->color();
        c.a *= alpha;
        // A fully transparent graphic is skipped, unless it serves as a mask, whose shape the
        // children still need.
        if (c.a <= 0.0f && !mask) continue;
        DrawState state;
        if (mask) {
            // The mask's own graphic writes its shape one stencil level deeper (and shows when asked to).
            state.stencil = StencilMode::PushMask;
            state.stencilRef = static_cast<std::uint8_t>(stencilDepth + 1);
            state.colorWrite = mask->showMaskGraphic();
            // One step of an 8-bit channel, so a transparent mask keeps a nonzero alpha.
            c.a = std::max(c.a, 1.0f / 255.0f);
        } else if (stencilDepth > 0) {
            state.stencil = StencilMode::Test;
            state.stencilRef = static_cast<std::uint8_t>(stencilDepth);
        }
        state.material = g->material();
        state.clip = clip.on;
        state.clipRect = clip.rect;
        UiMesh mesh(list, t.localToWorldMatrix(), state);
        const Rect rect = rt->rect();
        if (auto* image = dynamic_cast<Image*>(g)) {
            BuildImage(*image, rect, Color32(c), mesh);
        } else if (auto* raw = dynamic_cast<RawImage*>(g)) {
            mesh.state().texture = raw->texture();
            mesh.Quad(rect, raw->uvRect(), Color32(c));
        } else {
            auto it = Builders().find(std::type_index(typeid(*g)));
            if (it == Builders().end()) continue;
            // The builder receives only the graphic, so the colour with the inherited opacity is
            // lent to it for the call and then put back. Otherwise the fade would multiply in
            // again on each build.
            const Color saved = g->color();
            g->SetColor(c);
            it->second(*g, mesh);
            g->SetColor(saved);
        }
        ++m_Graphics;
    }
    const std::size_t maskEnd = list.items().size();
    // A mask that emitted nothing leaves no shape to test against, so its children are drawn at
    // the current depth. The bound keeps the depth within the 8-bit stencil reference.
    const bool masking = mask && maskEnd > maskFirst && stencilDepth < 255;
    for (Transform* child : t.children())
        Visit(*child, canvas, list, alpha, masking ? stencilDepth + 1 : stencilDepth, clip);
    if (masking) {
        // The shape again, taking its level back off, so siblings after it are not masked.
        DrawState pop = list.items()[maskFirst].state;
        // The copied state keeps the stencil reference and clip of the push, so the pop touches
        // the same pixels at the same level. It has to come after all the children, which test
        // against that level.
        pop.stencil = StencilMode::PopMask;
        pop.colorWrite = false;
        list.Repeat(maskFirst, maskEnd, pop);
    }
}

}  // namespace platform
