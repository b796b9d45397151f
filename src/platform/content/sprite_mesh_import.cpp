/*
 * Turns the opaque pixels of a texture region into a small convex triangle fan and carries such
 * meshes to and from JSON. Tight is the geometric path: it gathers corner points row by row, then
 * passes one polygon through Hull, ClipToRect, Tidy and Simplify, in that order because the later
 * steps rely on a convex polygon with ordered vertices. SheetWithMeshes runs Tight on atlas
 * regions and stores the result through ToJson, while ParseMetadata reads a mesh back through
 * FromJson. The functions share no state, and malformed JSON comes back as an error Status.
 */
#include "platform/content/sprite_mesh_import.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

#include "platform/graphics/texture_2d.h"

namespace platform::sprite_mesh {
namespace {

using Json = nlohmann::json;

struct P {
    double x, y;
};

// Twice the signed area of triangle o, a, b: positive when the path turns left at a, zero when the
// points are collinear. (0,0), (1,0), (0,1) gives 1.
double Cross(P o, P a, P b) {
    return (a.x - o.x) * (b.y - o.y) - (a.y - o.y) * (b.x - o.x);
}

// Counter-clockwise hull without collinear points.
std::vector<P> Hull(std::vector<P> pts) {
    std::sort(pts.begin(), pts.end(), [](P a, P b) { return a.x < b.x || (a.x == b.x && a.y < b.y); });
    // unique only removes neighbours, so it needs the sort above. Equal points do occur: rows
    // three apart with the same extent produce the same corners.
    pts.erase(std::unique(pts.begin(), pts.end(), [](P a, P b) { return a.x == b.x && a.y == b.y; }),
              pts.end());
    if (pts.size() < 3) return pts;
    std::vector<P> h(2 * pts.size());
    std::size_t k = 0;
    for (std::size_t i = 0; i < pts.size(); ++i) {
        while (k >= 2 && Cross(h[k - 2], h[k - 1], pts[i]) <= 0) --k;
        h[k++] = pts[i];
    }
    // The second chain runs back from the last point. Starting t at k + 1 keeps the popping loop
    // from eating into the chain already finished.
    for (std::size_t i = pts.size() - 1, t = k + 1; i > 0; --i) {
        while (k >= t && Cross(h[k - 2], h[k - 1], pts[i - 1]) <= 0) --k;
        h[k++] = pts[i - 1];
    }
    // The walk back ends on the starting point again, so the last entry is a duplicate. Points all
    // on one line come out as just two.
    h.resize(k - 1);
    return h;
}

// Keeps the part of a convex polygon on the side of one rectangle edge.
template <class Inside, class Cut>
std::vector<P> ClipEdge(const std::vector<P>& poly, Inside inside, Cut cut) {
    std::vector<P> out;
    for (std::size_t i = 0; i < poly.size(); ++i) {
        const P a = poly[i], b = poly[(i + 1) % poly.size()];
        const bool ia = inside(a), ib = inside(b);
        if (ia) out.push_back(a);
        // cut runs only when a and b lie on opposite sides, so they differ in the clipped
        // coordinate and the divisions in atX and atY never see zero.
        if (ia != ib) out.push_back(cut(a, b));
    }
    return out;
}

std::vector<P> ClipToRect(std::vector<P> poly, double w, double h) {
    auto atX = [](P a, P b, double x) { return P{x, a.y + (b.y - a.y) * (x - a.x) / (b.x - a.x)}; };
    auto atY = [](P a, P b, double y) { return P{a.x + (b.x - a.x) * (y - a.y) / (b.y - a.y), y}; };
    poly = ClipEdge(
        poly, [](P p) { return p.x >= 0; }, [&](P a, P b) { return atX(a, b, 0); });
    poly = ClipEdge(
        poly, [&](P p) { return p.x <= w; }, [&](P a, P b) { return atX(a, b, w); });
    poly = ClipEdge(
        poly, [](P p) { return p.y >= 0; }, [&](P a, P b) { return atY(a, b, 0); });
    poly = ClipEdge(
        poly, [&](P p) { return p.y <= h; }, [&](P a, P b) { return atY(a, b, h); });
    return poly;
}

// Drops repeated and collinear vertices that clipping leaves.
std::vector<P> Tidy(std::vector<P> poly) {
    bool changed = true;
    while (changed && poly.size() > 3) {
        changed = false;
        for (std::size_t i = 0; i < poly.size() && poly.size() > 3; ++i) {
            const P a = poly[(i + poly.size() - 1) % poly.size()], b = poly[i],
                    c = poly[(i + 1) % poly.size()];
            if (std::fabs(Cross(a, b, c)) < 1e-9) {
                // After the erase the next vertex slides into slot i and the loop steps past it;
                // setting changed forces another pass that looks at it.
                poly.erase(poly.begin() + static_cast<std::ptrdiff_t>(i));
                changed = true;
            }
        }
    }
    return poly;
}

// Removes edges of a convex polygon until it has at most `limit` vertices: an edge goes by extending its
// neighbours until they meet, which only grows the polygon. The edge that adds the least area goes first;
// the meeting point must stay inside the rectangle.
std::vector<P> Simplify(std::vector<P> poly, std::size_t limit, double w, double h) {
    constexpr double kSlack = 1e-6;
    while (poly.size() > limit && poly.size() > 3) {
        const std::size_t n = poly.size();
        double best = std::numeric_limits<double>::max();
        std::size_t bestEdge = n;
        P bestPoint{};
        for (std::size_t i = 0; i < n; ++i) {
            // The edge b-c is the candidate for removal; a-b and d-c are the neighbours to extend.
            // With a (0,0), b (3,0), c (4,1), d (4,4), t and s are both 1/3, the meeting point is
            // (4,0) and the added area is 0.5.
            const P a = poly[(i + n - 1) % n], b = poly[i], c = poly[(i + 1) % n], d = poly[(i + 2) % n];
            // b + t (b - a) meets c + s (c - d), t, s > 0.
            const double ux = b.x - a.x, uy = b.y - a.y, vx = c.x - d.x, vy = c.y - d.y;
            const double den = ux * vy - uy * vx;
            // Parallel neighbours never meet, and dividing by a den this small would give a
            // useless point.
            if (std::fabs(den) < 1e-12) continue;
            const double t = ((c.x - b.x) * vy - (c.y - b.y) * vx) / den;
            const double s = ((c.x - b.x) * uy - (c.y - b.y) * ux) / den;
            // Zero or negative values mean the lines meet behind b or c, which would cut into the
            // polygon instead of growing it.
            if (t <= 0 || s <= 0) continue;
            const P x{b.x + t * ux, b.y + t * uy};
            if (x.x < -kSlack || x.y < -kSlack || x.x > w + kSlack || x.y > h + kSlack) continue;
            const double added = std::fabs(Cross(b, x, c)) * 0.5;
            if (added < best) best = added, bestEdge = i, bestPoint = x;
        }
        // No edge can go without leaving the rectangle, so the result may keep more than limit
        // vertices; callers must not count on the limit.
        if (bestEdge == n) break;
        // Takes back the overshoot of up to kSlack that the test above let through.
        bestPoint.x = std::clamp(bestPoint.x, 0.0, w);
        bestPoint.y = std::clamp(bestPoint.y, 0.0, h);
        // The meeting point replaces b and then c is erased. The write has to come first: when
        // bestEdge is the last index, c is element 0 and erasing it shifts every index.
        poly[bestEdge] = bestPoint;
        poly.erase(poly.begin() + static_cast<std::ptrdiff_t>((bestEdge + 1) % n));
    }
    return poly;
}

}  // namespace

Sprite::Mesh Tight(const Texture2D& texture, const Rect& region) {
    const double w = region.width, h = region.height;
    const int x0 = static_cast<int>(std::floor(region.x)), y0 = static_cast<int>(std::floor(region.y));
    // Rounding up scans a partly covered last column or row too: a width of 10.5 reads 11 columns.
    const int cols = static_cast<int>(std::ceil(w)), rows = static_cast<int>(std::ceil(h));
    // Per row, the outer corners of the first and last opaque pixel, a pixel further out.
    std::vector<P> points;
    for (int j = 0; j < rows; ++j) {
        int first = -1, last = -1;
        for (int i = 0; i < cols; ++i)
            if (texture.GetPixel32(x0 + i, y0 + j).a > kAlphaThreshold) {
                if (first < 0) first = i;
                last = i;
            }
        if (first < 0) continue;
        // Pixel i spans i to i + 1, so a one-pixel margin runs from first - 1 to last + 2. Opaque
        // pixels 3 to 5 in row 2 give x from 2 to 7 and y from 1 to 4. Pixels between first and
        // last can't affect a convex hull, so they add no points. Corners may fall outside the
        // region; ClipToRect trims them.
        points.insert(
            points.end(),
            {{first - 1.0, j - 1.0}, {first - 1.0, j + 2.0}, {last + 2.0, j - 1.0}, {last + 2.0, j + 2.0}});
    }
    const Sprite::Mesh quad = Sprite::Quad({region.width, region.height});
    if (points.empty()) return quad;
    std::vector<P> poly = Tidy(ClipToRect(Hull(std::move(points)), w, h));
    if (poly.size() < 3) return quad;
    poly = Simplify(std::move(poly), kMaxVertices, w, h);
    // Triangle indices are 16-bit, and Simplify can stop above its limit, so the count is checked
    // before the casts below.
    if (poly.size() > 0xffff) return quad;
    Sprite::Mesh mesh;
    for (const P& p : poly) mesh.vertices.push_back({static_cast<float>(p.x), static_cast<float>(p.y)});
    // A fan around vertex 0 covers the polygon only because it is convex. Four vertices give
    // (0,1,2) and (0,2,3); eight give six triangles.
    for (std::size_t i = 1; i + 1 < poly.size(); ++i)
        mesh.triangles.insert(mesh.triangles.end(),
                              {0, static_cast<std::uint16_t>(i), static_cast<std::uint16_t>(i + 1)});
    return mesh;
}

Json ToJson(const Sprite::Mesh& mesh) {
    Json vertices = Json::array();
    // Thousandths of a pixel: short text, and well within the slack the check allows.
    auto round = [](float v) { return std::round(static_cast<double>(v) * 1000.0) / 1000.0; };
    for (const Vector2& v : mesh.vertices) vertices.push_back(Json::array({round(v.x), round(v.y)}));
    return Json{{"vertices", std::move(vertices)}, {"triangles", mesh.triangles}};
}

Result<Sprite::Mesh> FromJson(const Json& value) {
    if (!value.is_object()) return Status::Error("mesh: expected an object with vertices and triangles");
    auto vertices = value.find("vertices");
    auto triangles = value.find("triangles");
    if (vertices == value.end() || !vertices->is_array())
        return Status::Error("mesh.vertices: expected an array of [x, y] pairs");
    if (triangles == value.end() || !triangles->is_array())
        return Status::Error("mesh.triangles: expected an array of vertex indices");
    Sprite::Mesh mesh;
    for (std::size_t i = 0; i < vertices->size(); ++i) {
        const Json& v = (*vertices)[i];
        if (!v.is_array() || v.size() != 2 || !v[0].is_number() || !v[1].is_number())
            return Status::Error("mesh.vertices[" + std::to_string(i) + "]: expected [x, y]");
        mesh.vertices.push_back({v[0].get<float>(), v[1].get<float>()});
    }
    for (std::size_t i = 0; i < triangles->size(); ++i) {
        const Json& t = (*triangles)[i];
        // The range is tested on the 64-bit value, before the cast to 16 bits could wrap 65536 to
        // 0. Whether the index has a matching vertex is not tested here.
        if (!t.is_number_integer() || t.get<std::int64_t>() < 0 || t.get<std::int64_t>() > 0xffff)
            return Status::Error("mesh.triangles[" + std::to_string(i) + "]: expected an index 0..65535");
        mesh.triangles.push_back(static_cast<std::uint16_t>(t.get<std::int64_t>()));
    }
    return mesh;
}

std::string MetadataPath(std::string_view picture) {
    // The suffix is appended, not swapped for the extension: hero.png gives hero.png.sprite.json,
    // so hero.png and hero.jpg keep separate files.
    return std::string(picture) + ".sprite.json";
}

std::string Metadata(const Sprite::Mesh& mesh) {
    return Json{{"mesh", ToJson(mesh)}}.dump();
}

Result<std::optional<Sprite::Mesh>> ParseMetadata(std::string_view text) {
    // With exceptions turned off, a syntax error yields a discarded value, which the next line
    // turns into a Status.
    Json root = Json::parse(text.begin(), text.end(), nullptr, false);
    if (root.is_discarded() || !root.is_object()) return Status::Error("sprite metadata: not a JSON object");
    auto mesh = root.find("mesh");
    // An absent mesh is a success holding an empty optional; a mesh that is present but malformed
    // is an error.
    if (mesh == root.end()) return std::optional<Sprite::Mesh>();
    auto parsed = FromJson(*mesh);
    if (!parsed) return parsed.status();
    return std::optional<Sprite::Mesh>(std::move(*parsed));
}

Result<std::string> SheetWithMeshes(std::string_view sheet, const Texture2D& page) {
    Json root = Json::parse(sheet.begin(), sheet.end(), nullptr, false);
    if (root.is_discarded() || !root.is_object())
        return Status::Error("sprite atlas sheet: not a JSON object");
    auto sprites = root.find("sprites");
    if (sprites == root.end() || !sprites->is_array())
        return Status::Error("sprite atlas sheet: sprites: missing or not an array");
    for (Json& s : *sprites) {
        // The key alone counts, so a region whose mesh is null is left as it is too.
        if (!s.is_object() || s.contains("mesh")) continue;
        auto num = [&](const char* key) {
            // contains is asked first because operator[] on a mutable object would insert a
            // missing key into the sheet. Absent or non-numeric fields read as 0, so a region
            // without a size is skipped below.
            return s.contains(key) && s[key].is_number() ? s[key].get<float>() : 0;
        };
        const Rect region(num("x"), num("y"), num("width"), num("height"));
        if (region.width <= 0 || region.height <= 0) continue;
        s["mesh"] = ToJson(Tight(page, region));
    }
    // The whole sheet is written anew, compact and with sorted keys, so its text can change even
    // when no mesh was added.
    return root.dump();
}

}  // namespace platform::sprite_mesh
