// The concrete 2D colliders: each turns its fields into shapes in its own space.
#include <algorithm>
#include <cmath>

#include "platform/physics2d/box_collider2d.h"
#include "platform/physics2d/capsule_collider2d.h"
#include "platform/physics2d/circle_collider2d.h"
#include "platform/physics2d/edge_collider2d.h"
#include "platform/physics2d/polygon_collider2d.h"
#include "platform/reflect/type_builder.h"

namespace platform {

namespace {

// Takes half extents and goes round from the lower left corner, counter-clockwise when both are
// positive.
std::vector<Vector2> BoxCorners(Vector2 c, float hw, float hh) {
    return {{c.x - hw, c.y - hh}, {c.x + hw, c.y - hh}, {c.x + hw, c.y + hh}, {c.x - hw, c.y + hh}};
}

// Twice the signed area of triangle o, a, b: positive for a left turn at a, negative for a right
// turn, zero when the three are in line.
float Cross(Vector2 o, Vector2 a, Vector2 b) {
    return (a.x - o.x) * (b.y - o.y) - (a.y - o.y) * (b.x - o.x);
}

// Ear clipping of a simple polygon, wound counter-clockwise first.
std::vector<std::vector<Vector2>> Triangulate(std::vector<Vector2> p) {
    std::vector<std::vector<Vector2>> out;
    // Shoelace sum, twice the signed area. A negative sum means clockwise, and the ear test below
    // needs left turns to be the convex corners.
    float area = 0.0f;
    for (std::size_t i = 0; i < p.size(); ++i) {
        const Vector2& a = p[i];
        const Vector2& b = p[(i + 1) % p.size()];
        area += a.x * b.y - b.x * a.y;
    }
    if (area < 0.0f) std::reverse(p.begin(), p.end());
    // Each pass removes one corner or breaks out, so n corners need at most n - 3 passes, well
    // within this limit.
    std::size_t guard = p.size() * p.size();
    while (p.size() > 3 && guard-- > 0) {
        bool clipped = false;
        for (std::size_t i = 0; i < p.size() && !clipped; ++i) {
            const Vector2 a = p[(i + p.size() - 1) % p.size()], b = p[i], c = p[(i + 1) % p.size()];
            // A reflex or straight corner cannot be an ear.
            if (Cross(a, b, c) <= 0.0f) continue;
            bool inside = false;
            for (const Vector2& q : p) {
                // Neighbours are compared by value, so another corner lying exactly on a or c does
                // not block the ear.
                if (&q == &p[i] || (q.x == a.x && q.y == a.y) || (q.x == c.x && q.y == c.y)) continue;
                // Points on the triangle's edge count as inside too, so an ear is not cut along a
                // line that touches another corner.
                if (Cross(a, b, q) >= 0 && Cross(b, c, q) >= 0 && Cross(c, a, q) >= 0) inside = true;
            }
            if (inside) continue;
            out.push_back({a, b, c});
            // Drops the ear's tip, joining its neighbours. Setting clipped ends the inner loop, so
            // the index is not used on the shortened list.
            p.erase(p.begin() + static_cast<long>(i));
            clipped = true;
        }
        if (!clipped) break;
    }
    if (p.size() == 3) out.push_back(p);
    return out;
}

// Convex when all turns go the same way, in either winding; straight corners are ignored. The L
// shape (0,0), (2,0), (2,1), (1,1), (1,2), (0,2) turns left except at (1,1), where the cross
// product is -1, so it fails.
bool Convex(const std::vector<Vector2>& p) {
    int sign = 0;
    for (std::size_t i = 0; i < p.size(); ++i) {
        const float c = Cross(p[i], p[(i + 1) % p.size()], p[(i + 2) % p.size()]);
        if (c == 0.0f) continue;
        const int s = c > 0 ? 1 : -1;
        if (sign != 0 && s != sign) return false;
        sign = s;
    }
    return true;
}

}  // namespace

// A negative size is taken as its absolute value, which keeps the half extents passed to
// BoxCorners from flipping the winding.
void BoxCollider2D::SetSize(const Vector2& size) {
    m_Size = {std::fabs(size.x), std::fabs(size.y)};
    Invalidate();
}
// Fields are copied by hand after the base part, so a new one has to be added here as well.
BoxCollider2D& BoxCollider2D::operator=(const BoxCollider2D& o) {
    Collider2D::operator=(o);
    m_Size = o.m_Size;
    return *this;
}
std::vector<Collider2D::LocalShape> BoxCollider2D::Shapes() const {
    LocalShape s;
    s.points = BoxCorners(offset(), m_Size.x / 2, m_Size.y / 2);
    return {s};
}

void CircleCollider2D::SetRadius(float radius) {
    m_Radius = std::fabs(radius);
    Invalidate();
}
CircleCollider2D& CircleCollider2D::operator=(const CircleCollider2D& o) {
    Collider2D::operator=(o);
    m_Radius = o.m_Radius;
    return *this;
}
std::vector<Collider2D::LocalShape> CircleCollider2D::Shapes() const {
    LocalShape s;
    s.kind = LocalShape::Circle;
    s.center = offset();
    s.radius = m_Radius;
    return {s};
}

void CapsuleCollider2D::SetSize(const Vector2& size) {
    m_Size = {std::fabs(size.x), std::fabs(size.y)};
    Invalidate();
}
void CapsuleCollider2D::SetDirection(CapsuleDirection2D direction) {
    m_Direction = direction;
    Invalidate();
}
CapsuleCollider2D& CapsuleCollider2D::operator=(const CapsuleCollider2D& o) {
    Collider2D::operator=(o);
    m_Size = o.m_Size;
    m_Direction = o.m_Direction;
    return *this;
}
// Builds the capsule from a circle at each end and a box between them. A vertical size of 1 by 2
// gives r = 0.5 and half = 0.5: circles centred 0.5 above and below the offset, and a 1 by 1 box,
// 2 high in all.
std::vector<Collider2D::LocalShape> CapsuleCollider2D::Shapes() const {
    const bool vertical = m_Direction == CapsuleDirection2D::Vertical;
    const float across = vertical ? m_Size.x : m_Size.y, along = vertical ? m_Size.y : m_Size.x;
    const float r = across / 2;
    // The width wins over the length: a vertical size of 2 by 1 gives r = 1 and a half clamped
    // from -0.5 to 0, so the circle is 2 high.
    const float half = std::max(along / 2 - r, 0.0f);  // a short capsule is a circle
    const Vector2 axis = vertical ? Vector2(0, 1) : Vector2(1, 0);
    const Vector2 c = offset();
    std::vector<LocalShape> out;
    for (float side : {-1.0f, 1.0f}) {
        LocalShape s;
        s.kind = LocalShape::Circle;
        s.center = {c.x + axis.x * half * side, c.y + axis.y * half * side};
        s.radius = r;
        out.push_back(s);
        // With no straight part both centres coincide, so the second circle would only duplicate
        // the first.
        if (half == 0.0f) break;
    }
    if (half > 0.0f) {
        LocalShape box;
        // The straight part runs along y or x, so the half extents swap with the direction.
        box.points = vertical ? BoxCorners(c, r, half) : BoxCorners(c, half, r);
        out.push_back(box);
    }
    return out;
}

void PolygonCollider2D::SetPoints(const std::vector<Vector2>& points) {
    m_Points = points;
    Invalidate();
}
PolygonCollider2D& PolygonCollider2D::operator=(const PolygonCollider2D& o) {
    Collider2D::operator=(o);
    m_Points = o.m_Points;
    return *this;
}
// Moves the corners by the offset, then picks the cheapest form: nothing below three corners, one
// shape for a small convex outline, triangles otherwise. The L shape above ends up as four
// triangles.
std::vector<Collider2D::LocalShape> PolygonCollider2D::Shapes() const {
    std::vector<Vector2> p;
    for (const Vector2& v : m_Points) p.push_back({v.x + offset().x, v.y + offset().y});
    std::vector<LocalShape> out;
    if (p.size() < 3) return out;
    // Eight is Box2D's default limit on polygon vertices, so a larger convex outline is split as
    // well.
    if (p.size() <= 8 && Convex(p)) {
        LocalShape s;
        s.points = p;
        out.push_back(s);
        return out;
    }
    // Triangulate returns a temporary that lives for the whole loop, so each triangle's points can
    // be moved out instead of copied.
    for (auto& tri : Triangulate(p)) {
        LocalShape s;
        s.points = std::move(tri);
        out.push_back(s);
    }
    return out;
}

void EdgeCollider2D::SetPoints(const std::vector<Vector2>& points) {
    m_Points = points;
    Invalidate();
}
EdgeCollider2D& EdgeCollider2D::operator=(const EdgeCollider2D& o) {
    Collider2D::operator=(o);
    m_Points = o.m_Points;
    return *this;
}
// Keeps the points in their given order as one chain; the first is not repeated at the end, so the
// outline is not closed here.
std::vector<Collider2D::LocalShape> EdgeCollider2D::Shapes() const {
    LocalShape s;
    s.kind = LocalShape::Chain;
    for (const Vector2& v : m_Points) s.points.push_back({v.x + offset().x, v.y + offset().y});
    return {s};
}

// Each property is bound to the public setter, so values written through it get the same
// absolute-value handling and Invalidate call as in code. The enum numbers must stay in step with
// CapsuleDirection2D.
void RegisterShapeColliders2dTypes() {
    Register<BoxCollider2D>("BoxCollider2D")
        .Base<Collider2D>()
        .Property("size", &BoxCollider2D::size, &BoxCollider2D::SetSize)
        .Serialized();
    Register<CircleCollider2D>("CircleCollider2D")
        .Base<Collider2D>()
        .Property("radius", &CircleCollider2D::radius, &CircleCollider2D::SetRadius)
        .Serialized();
    Register<CapsuleCollider2D>("CapsuleCollider2D")
        .Base<Collider2D>()
        .Enum<CapsuleDirection2D>("CapsuleDirection2D", {{"Vertical", 0}, {"Horizontal", 1}})
        .Property("size", &CapsuleCollider2D::size, &CapsuleCollider2D::SetSize)
        .Serialized()
        .Property("direction", &CapsuleCollider2D::direction, &CapsuleCollider2D::SetDirection)
        .Serialized();
    Register<PolygonCollider2D>("PolygonCollider2D")
        .Base<Collider2D>()
        .Property("points", &PolygonCollider2D::points, &PolygonCollider2D::SetPoints)
        .Serialized();
    Register<EdgeCollider2D>("EdgeCollider2D")
        .Base<Collider2D>()
        .Property("points", &EdgeCollider2D::points, &EdgeCollider2D::SetPoints)
        .Serialized();
}

}  // namespace platform
