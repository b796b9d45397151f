// MapLayout keeps the map's cells in one flat array and searches it with A* over pooled nodes.
//
// Three points differ from the layout's first form, each because the first form gave wrong results:
//  - valid cells stop before xMax and yMax; with inclusive bounds the cell (xMax, y) aliased the storage of
//    (xMin, y + 1), so marking the last column changed (and could unblock) the next row. Blocks are refused
//    unless their last cell (corner + size - 1) is valid, which keeps blocks that end at the map's edge.
//  - a node in the open set whose G drops is re-sorted in the heap; left in place, the heap's order broke
//    and the 8-connected search returned paths longer than the shortest.
//  - the open set grows up to its 16-bit slot limit instead of failing at 4,096 nodes in the middle of a
//    search; a search that would outgrow even that answers no path with an error line.
//
// Each search uses a scratch of dense per-cell tables stamped with a search number, so a warm layout clears
// nothing and allocates nothing but the answer.
#include "map/map_layout.h"

#include <algorithm>
#include <cmath>
#include <new>

#include "lua/lua_routine.h"
#include "platform/reflect/type_builder.h"
#include "platform/tilemap/grid.h"
#include "shell/logger.h"

using platform::Vector3;
using platform::Vector3Int;

struct MapLayout::Scratch {
    int xMin = 0, yMin = 0, w = 0, h = 0;
    std::uint32_t stamp = 0;
    std::vector<MapAstarNode*> nodes;
    // An entry of `nodes` counts only while its `nodeStamp` equals `stamp`; otherwise it is left
    // from an earlier search, and its node may already serve another one.
    std::vector<std::uint32_t> nodeStamp;
    std::vector<std::uint32_t> closedStamp;
    struct Outside {
        Vector3Int point;
        MapAstarNode* node = nullptr;
        bool closed = false;
    };
    std::vector<Outside> outside;
    std::vector<MapAstarNode*> taken;
    std::vector<MapAstarNode*> spare;  // taken from the pool in batches, not yet used
    DaryHeap<MapAstarNode> open{4096, DaryHeap<MapAstarNode>::kMaxSlots};

    Scratch(int x0, int y0, int width, int height) : xMin(x0), yMin(y0), w(width), h(height) {
        const std::size_t n = static_cast<std::size_t>(w) * static_cast<std::size_t>(h);
        nodes.assign(n, nullptr);
        nodeStamp.assign(n, 0);
        closedStamp.assign(n, 0);
    }
    // Covers a routine dropped halfway, whose frame destroys the scratch. After an explicit End
    // the lists are empty, so this second call gives nothing back twice.
    ~Scratch() { End(); }
    Scratch(const Scratch&) = delete;
    Scratch& operator=(const Scratch&) = delete;

    bool Fits(const platform::RectInt& r) const {
        return r.x == xMin && r.y == yMin && r.width == w && r.height == h;
    }
    void Begin() {
        // Tables start at 0 and the first search uses stamp 1, so unused entries never match. When
        // the 32-bit counter wraps to 0, old stamps could match again, so both tables are cleared
        // and counting restarts at 1.
        if (++stamp == 0) {
            std::fill(nodeStamp.begin(), nodeStamp.end(), 0u);
            std::fill(closedStamp.begin(), closedStamp.end(), 0u);
            stamp = 1;
        }
    }
    // Every node back to the pool.
    void End() {
        taken.insert(taken.end(), spare.begin(), spare.end());
        MapAstarNode::ReclaimMany(taken);
        taken.clear();
        spare.clear();
        outside.clear();
        open.Clear();
    }
    // With xMin -2, yMin 5 and w 10, the cell (1, 7) is at 2 * 10 + 3 = 23. A non-zero z gives -1,
    // so such a cell goes to `outside` even when its x and y are in the region.
    std::int64_t Index(const Vector3Int& p) const {
        if (p.z != 0 || p.x < xMin || p.y < yMin || p.x - xMin >= w || p.y - yMin >= h) return -1;
        return std::int64_t(p.y - yMin) * w + (p.x - xMin);
    }
    Outside* FindOutside(const Vector3Int& p) {
        for (Outside& o : outside)
            if (o.point == p) return &o;
        return nullptr;
    }
    MapAstarNode* Lookup(const Vector3Int& p) {
        const std::int64_t i = Index(p);
        if (i < 0) {
            Outside* o = FindOutside(p);
            return o ? o->node : nullptr;
        }
        return nodeStamp[i] == stamp ? nodes[i] : nullptr;
    }
    MapAstarNode* Take(const Vector3Int& p) {
        if (spare.empty()) MapAstarNode::GetMany(512, spare);
        MapAstarNode* n = spare.back();
        spare.pop_back();
        n->Reset(p);
        taken.push_back(n);
        return n;
    }
    // The search's inner loop: a cell known to be inside the region.
    MapAstarNode* LookupOrCreateAt(std::int64_t i, const Vector3Int& p) {
        // `i` is used unchecked and must equal Index(p).
        if (nodeStamp[i] == stamp) return nodes[i];
        MapAstarNode* n = Take(p);
        nodes[i] = n;
        nodeStamp[i] = stamp;
        return n;
    }
    // Does not look for an existing node: a second Create for the same cell would replace the
    // table entry and split the search over two nodes.
    MapAstarNode* Create(const Vector3Int& p) {
        MapAstarNode* n = Take(p);
        const std::int64_t i = Index(p);
        if (i < 0) {
            outside.push_back({p, n, false});
        } else {
            nodes[i] = n;
            nodeStamp[i] = stamp;
        }
        return n;
    }
    MapAstarNode* LookupOrCreate(const Vector3Int& p) {
        MapAstarNode* n = Lookup(p);
        return n ? n : Create(p);
    }
    bool Closed(const Vector3Int& p) {
        const std::int64_t i = Index(p);
        if (i < 0) {
            Outside* o = FindOutside(p);
            return o && o->closed;
        }
        return closedStamp[i] == stamp;
    }
    void Close(const Vector3Int& p) {
        const std::int64_t i = Index(p);
        if (i >= 0) {
            closedStamp[i] = stamp;
        } else if (Outside* o = FindOutside(p)) {
            o->closed = true;
        } else {
            outside.push_back({p, nullptr, true});
        }
    }

    // The neighbour step of the search; false when the open set is full.
    bool Relax(MapAstarNode* current, MapAstarNode* node, int step, const Vector3Int& end) {
        const int newG = current->G + step;
        const bool inOpen = open.Contains(node);
        // A new node has G 0, so the G test alone would refuse it; only a node already in the open
        // set is compared. With G 30 there and 10 + 14 = 24 through `current`, it takes G 24 and a
        // new parent.
        if (newG >= node->G && inOpen) return true;
        node->SetValue(newG, CalculateHCost(node->point, end), current);
        if (inOpen) {
            open.DecreaseKey(node);
            return true;
        }
        // The node already has its new values here but is not in the heap, so a caller must end
        // the search on false.
        if (open.full()) return false;
        open.Push(node);
        return true;
    }
};

namespace {

// Follows parents back from the end, then reverses. An end that was not reached has no parent, so
// the loop adds only the end and the result is start, end.
std::vector<Vector3Int> BuildPath(MapAstarNode* startNode, MapAstarNode* endNode) {
    std::vector<Vector3Int> path;
    for (MapAstarNode* n = endNode; n && n != startNode; n = n->parent) path.push_back(n->point);
    path.push_back(startNode->point);
    std::reverse(path.begin(), path.end());
    return path;
}

void LogOverflow(const Vector3Int& start, const Vector3Int& end, int maxSlots) {
    Logger::ErrorText("MapLayout: path search from (" + std::to_string(start.x) + ", " +
                      std::to_string(start.y) + ") to (" + std::to_string(end.x) + ", " +
                      std::to_string(end.y) + ") needs more than " + std::to_string(maxSlots) +
                      " open nodes; no path");
}

}  // namespace

// One cell before Setup: IndexOf then accepts at most the region's corner, index 0.
MapLayout::MapLayout() : m_Datas(1, 0) {}
MapLayout::~MapLayout() = default;

// Copies settings only. The cells, the grid reference, the setup state and the spare scratch stay
// those of the target.
MapLayout& MapLayout::operator=(const MapLayout& o) {
    Behaviour::operator=(o);
    ratio = o.ratio;
    region = o.region;
    return *this;
}

void MapLayout::Start() {
    Setup();
}

bool MapLayout::Setup() {
    // `region` is scaled in place, so a second run would scale it again: at ratio 2, a width of 10
    // from x 0 would go to 20, then 40. A refused setup leaves the array empty, so later calls
    // still return false.
    if (m_SetUp) return !m_Datas.empty();
    m_SetUp = true;
    if (!(ratio > 0.0f) || !std::isfinite(ratio)) {
        Logger::ErrorText("MapLayout: ratio " + std::to_string(ratio) +
                          " must be a positive number; map not made");
        m_Datas.clear();
        return false;
    }
    const float s = 1.0f / ratio;
    if (platform::Grid* g = grid()) g->SetCellSize({s, s, s});

    // Corner first with the far edge kept, then the size, every product rounded down.
    const std::int64_t oldXMax = std::int64_t(region.x) + region.width;
    const std::int64_t oldYMax = std::int64_t(region.y) + region.height;
    const auto scaled = [this](double v) { return static_cast<std::int64_t>(std::floor(double(ratio) * v)); };
    const std::int64_t x = scaled(region.x), y = scaled(region.y);
    // With ratio 2, x 3 and width 10 the far edge is 13; x becomes 6 and the width 2 * (13 - 6) =
    // 14.
    const std::int64_t w = scaled(double(oldXMax - x)), h = scaled(double(oldYMax - y));
    const std::string size = std::to_string(w) + "x" + std::to_string(h);
    if (w <= 0 || h <= 0) {
        Logger::ErrorText("MapLayout: region of " + size + " cells has no cells; map not made");
        m_Datas.clear();
        return false;
    }
    // The limit is 1 << 26 = 67,108,864 cells, so 8192 x 8192 still passes and takes 256 MiB of
    // cell values.
    if (w * h > kMaxCells || x < INT32_MIN || y < INT32_MIN || x + w > INT32_MAX || y + h > INT32_MAX) {
        Logger::ErrorText("MapLayout: region of " + size + " cells (" + std::to_string(w * h) +
                          ") is too large; at most " + std::to_string(kMaxCells) + " cells; map not made");
        m_Datas.clear();
        return false;
    }
    region = platform::RectInt(int(x), int(y), int(w), int(h));
    try {
        m_Datas.assign(static_cast<std::size_t>(w * h), 0u);
    } catch (const std::bad_alloc&) {
        Logger::ErrorText("MapLayout: no memory for a map of " + size + " cells; map not made");
        m_Datas.clear();
        return false;
    }
    return true;
}

platform::Grid* MapLayout::grid() {
    if (!m_Grid) m_Grid = platform::Ref<platform::Grid>(GetComponent<platform::Grid>());
    return m_Grid.Get();
}

Vector3 MapLayout::GetWorldPosition(const Vector3Int& point) {
    platform::Grid* g = grid();
    return g ? g->GetCellCenterWorld(point) : Vector3::zero();
}

Vector3 MapLayout::GetWorldPosition(int x, int y) {
    return GetWorldPosition(Vector3Int(x, y, 0));
}

Vector3Int MapLayout::GetCellPosition(const Vector3& pos) {
    platform::Grid* g = grid();
    return g ? g->WorldToCell(pos) : Vector3Int::zero();
}

Vector3Int MapLayout::GetCellPosition(float x, float y) {
    Vector3Int c = GetCellPosition(Vector3(x, y, 0));
    c.z = 0;
    return c;
}

bool MapLayout::IsValid(int x, int y) const {
    return IndexOf(x, y) >= 0;
}

std::uint32_t MapLayout::GetValue(int x, int y) const {
    const std::int64_t i = IndexOf(x, y);
    return i < 0 ? 0u : m_Datas[static_cast<std::size_t>(i)];
}

bool MapLayout::SetValue(int x, int y, std::uint32_t v) {
    const std::int64_t i = IndexOf(x, y);
    if (i < 0) return false;
    m_Datas[static_cast<std::size_t>(i)] = v;
    return true;
}

// Only the corner must be in the region; cells past the far edge read as 0 and pass, while
// SetBlockValue refuses such a block. As 1 is the sole blocking value, `ignoreSame` changes the
// answer only when it is 1, and then any valid corner passes.
bool MapLayout::Canuse(int x, int y, int w, int h, std::uint32_t ignoreSame) const {
    if (!IsValid(x, y)) return false;
    for (std::int64_t j = y; j < std::int64_t(y) + h; ++j)
        for (std::int64_t i = x; i < std::int64_t(x) + w; ++i) {
            if (i > INT32_MAX || j > INT32_MAX) continue;  // outside every region: reads as free
            const std::uint32_t v = GetValue(int(i), int(j));
            if (ignoreSame != 0 && v == ignoreSame) continue;
            if (v == MAP_FLAG_USED) return false;
        }
    return true;
}

namespace {
struct Block {
    int x, y, w, h;
};
bool ToCells(float ratio, float x, float y, float w, float h, Block& b) {
    // Each number is rounded down by itself: at ratio 2, x 1.3 and w 1.3 give cell 2 and width 2,
    // and w 0.4 gives width 0.
    const double v[4] = {std::floor(double(ratio) * x), std::floor(double(ratio) * y),
                         std::floor(double(ratio) * w), std::floor(double(ratio) * h)};
    // Tested before the casts, since converting a NaN or an out-of-range double to int is
    // undefined.
    for (double d : v)
        if (!std::isfinite(d) || d < INT32_MIN || d > INT32_MAX) return false;
    b = {int(v[0]), int(v[1]), int(v[2]), int(v[3])};
    return true;
}
}  // namespace

// All or nothing: both corners are tested before the first write, which in a rectangular region
// covers the cells between. At ratio 1 with valid x from 0 to 9, a block at 8 of width 2 is
// written and one of width 3 is refused. An empty block at a valid corner succeeds and writes
// nothing.
bool MapLayout::SetBlockValue(float x, float y, float w, float h, std::uint32_t v) {
    Block b{};
    if (!ToCells(ratio, x, y, w, h, b) || b.w < 0 || b.h < 0 || !IsValid(b.x, b.y)) return false;
    if (b.w == 0 || b.h == 0) return true;
    if (!IsValid(b.x + b.w - 1, b.y + b.h - 1)) return false;
    for (int j = b.y; j < b.y + b.h; ++j)
        for (int i = b.x; i < b.x + b.w; ++i) SetValue(i, j, v);
    return true;
}

// Same bounds as SetBlockValue. `matchValue` 0 clears the whole block; another value clears just
// the cells that hold it.
bool MapLayout::CleanBlockValue(float x, float y, float w, float h, std::uint32_t matchValue) {
    Block b{};
    if (!ToCells(ratio, x, y, w, h, b) || b.w < 0 || b.h < 0 || !IsValid(b.x, b.y)) return false;
    if (b.w == 0 || b.h == 0) return true;
    if (!IsValid(b.x + b.w - 1, b.y + b.h - 1)) return false;
    for (int j = b.y; j < b.y + b.h; ++j)
        for (int i = b.x; i < b.x + b.w; ++i)
            if (matchValue == 0 || GetValue(i, j) == matchValue) SetValue(i, j, 0);
    return true;
}

// Clears whatever is above 1, so values that scripts stored go along with the path and find marks;
// free and blocked cells stay.
void MapLayout::CleanAllDebug() {
    for (std::uint32_t& v : m_Datas)
        if (v > MAP_FLAG_USED) v = 0;
}

std::unique_ptr<MapLayout::Scratch> MapLayout::NewScratch() const {
    // Sized by the cells that exist: none for a refused map, or before start.
    const bool made =
        region.width > 0 && region.height > 0 &&
        m_Datas.size() == static_cast<std::size_t>(region.width) * static_cast<std::size_t>(region.height);
    return made ? std::make_unique<Scratch>(region.x, region.y, region.width, region.height)
                : std::make_unique<Scratch>(0, 0, 0, 0);
}

std::unique_ptr<MapLayout::Scratch> MapLayout::TakeScratch() {
    if (m_Spare && m_Spare->Fits(region)) return std::move(m_Spare);
    return NewScratch();
}

void MapLayout::ReturnScratch(std::unique_ptr<Scratch> s) {
    // Nodes return to the shared pool before the tables are kept, so an idle layout holds none. A
    // scratch that does not fit is freed.
    s->End();
    if (s->Fits(region)) m_Spare = std::move(s);
}

std::vector<Vector3Int> MapLayout::FindPathing(const Vector3Int& start, const Vector3Int& end) {
    // Also needed for what follows: Create must not run twice for one cell.
    if (start == end) return {};
    std::unique_ptr<Scratch> s = TakeScratch();
    s->Begin();
    MapAstarNode* startNode = s->Create(start);
    MapAstarNode* endNode = s->Create(end);
    s->open.Push(startNode);

    // Each step costs 10, while CalculateHCost also counts diagonals: 3 across and 4 down is 14 *
    // 3 + 10 = 52 against a real cost of at least 70. An estimate that never exceeds the cost
    // keeps the path shortest, though more cells may be opened.
    static constexpr int kOffsets[4][2] = {{-1, 0}, {0, -1}, {0, 1}, {1, 0}};
    int expanded = 0;
    bool overflow = false;
    while (s->open.Count() > 0 && !overflow) {
        MapAstarNode* current = s->open.Pop();
        s->Close(current->point);
        ++expanded;
        // Tested on leaving the open set, not on discovery: until then a cheaper way may still
        // lower the end's G.
        if (current->point == end) break;
        for (const auto& o : kOffsets) {
            const Vector3Int np(current->point.x + o[0], current->point.y + o[1], 0);
            // Canuse(x, y, 1, 1, 0) on one index: inside the region and not MAP_FLAG_USED.
            const std::int64_t i = IndexOf(np.x, np.y);
            // The map's index also serves the scratch tables, as both use the same region. The
            // start is not tested, so a search may leave a blocked cell, but a blocked end is not
            // reached.
            if (i < 0 || m_Datas[static_cast<std::size_t>(i)] == MAP_FLAG_USED) continue;
            if (static_cast<std::size_t>(i) >= s->closedStamp.size()) continue;  // before start: no scratch
            if (s->closedStamp[static_cast<std::size_t>(i)] == s->stamp) continue;
            if (!s->Relax(current, s->LookupOrCreateAt(i, np), 10, end)) {
                overflow = true;
                break;
            }
        }
    }
    // Also set when the open set overflowed. A call with start == end returns earlier and keeps
    // the old count.
    m_LastExpanded = expanded;
    std::vector<Vector3Int> path;
    if (overflow)
        LogOverflow(start, end, s->open.maxSlots());
    else
        path = BuildPath(startNode, endNode);
    // The path holds copies of the points. `startNode` and `endNode` must not be used after this,
    // since the pool may hand them to another search.
    ReturnScratch(std::move(s));
    return path;
}

namespace {

// The frame owns the scratch, so nodes stay valid across waits; the layout is held by Ref and
// tested again after each wait. Marks stay on the map afterwards until something such as
// CleanAllDebug removes them.
platform::Routine RunFindPathingAsync(platform::Ref<MapLayout> self, std::unique_ptr<MapLayout::Scratch> s,
                                      Vector3Int start, Vector3Int end,
                                      LuaDelegatePathFindingComplete complete) {
    static constexpr const char* kPrefix = "MapLayout.FindPathingAsync callback: ";
    if (start == end) {
        complete.Call(kPrefix, false, std::vector<Vector3Int>{});
        co_return;
    }
    s->Begin();
    MapAstarNode* startNode = s->Create(start);
    // Overwrites even a blocking 1, so here a blocked end can be entered, unlike in FindPathing.
    // Outside the region SetValue writes nothing.
    self->SetValue(start.x, start.y, MapLayout::MAP_FLAG_FIND);
    MapAstarNode* endNode = s->Create(end);
    self->SetValue(end.x, end.y, MapLayout::MAP_FLAG_FIND);
    s->open.Push(startNode);

    int expanded = 0;
    bool overflow = false;
    while (s->open.Count() > 0 && !overflow) {
        MapAstarNode* current = s->open.Pop();
        s->Close(current->point);
        ++expanded;
        if (current->point == end) break;
        // dx and dy both 0 give the current cell, which is closed by now and so skipped. A
        // diagonal needs only its own cell free; the two cells beside it are not tested.
        for (int dx = -1; dx <= 1 && !overflow; ++dx)
            for (int dy = -1; dy <= 1; ++dy) {
                const Vector3Int np(current->point.x + dx, current->point.y + dy, 0);
                // Fetched anew for each neighbour, as a raw pointer must not be kept across the
                // co_await.
                MapLayout* layout = self.Get();
                if (!layout) co_return;  // the scratch hands its nodes back as the frame goes
                if (!layout->Canuse(np.x, np.y, 1, 1, 0) || s->Closed(np)) continue;
                // The end already has a node, so reaching it costs no frame.
                MapAstarNode* node = s->Lookup(np);
                if (!node) {
                    node = s->Create(np);
                    layout->SetValue(np.x, np.y, MapLayout::MAP_FLAG_FIND);
                    co_await platform::WaitForEndOfFrame{};
                    if (!self) co_return;
                }
                // 14 is about 10 times the square root of 2. CalculateHCost uses the same two
                // weights, so on open ground it gives the exact remaining cost.
                if (!s->Relax(current, node, dx != 0 && dy != 0 ? 14 : 10, end)) {
                    overflow = true;
                    break;
                }
            }
    }
    std::vector<Vector3Int> path;
    if (overflow)
        LogOverflow(start, end, s->open.maxSlots());
    else
        path = BuildPath(startNode, endNode);
    // Nodes go back before the callback, which may start another search or run for long.
    s->End();
    (void)expanded;
    // An unreached end still yields start, end, so the flag is true then; it is false when
    // overflow left the path empty.
    complete.Call(kPrefix, path.size() > 1, path);
}

}  // namespace

platform::Routine MapLayout::FindPathingAsync(Vector3Int start, Vector3Int end,
                                              LuaDelegatePathFindingComplete complete) {
    // Its own scratch: the routine may outlive a synchronous search, or this layout.
    return RunFindPathingAsync(platform::Ref<MapLayout>(this), NewScratch(), start, end, std::move(complete));
}

// Pointers to member functions carry no default arguments, so `ignoreSame` and `matchValue` get
// their defaults again here; keep them in step with the class.
GS_REGISTRATION {
    using namespace platform;
    Register<MapLayout>("MapLayout")
        .Base<Behaviour>()
        .Doc("Cells of a map as numbers (1 blocks), block marking, and A* paths between cells.")
        .Enum<MapLayout::FLAG>("FLAG", {{"NONE", 0}, {"VALID", 1}, {"OPEN", 2}, {"LOCK", 4}})
        .Enum<MapLayout::FLAG_MASK>(
            "FLAG_MASK", {{"NONE_MASK", 255}, {"VALID_MASK", 254}, {"OPEN_MASK", 253}, {"LOCK_MASK", 251}})
        .Property("MAP_FLAG_USED", [](const MapLayout&) { return MapLayout::MAP_FLAG_USED; })
        .Property("MAP_FLAG_PATH", [](const MapLayout&) { return MapLayout::MAP_FLAG_PATH; })
        .Property("MAP_FLAG_FIND", [](const MapLayout&) { return MapLayout::MAP_FLAG_FIND; })
        .Field("ratio", &MapLayout::ratio)
        .Serialized()
        .Field("region", &MapLayout::region)
        .Serialized()
        .Property("grid", &MapLayout::grid)
        .Property("width", &MapLayout::width)
        .Property("height", &MapLayout::height)
        .Method("GetWorldPosition", Overload<Vector3(const Vector3Int&)>(&MapLayout::GetWorldPosition),
                {"point"})
        .Method("GetWorldPosition", Overload<Vector3(int, int)>(&MapLayout::GetWorldPosition), {"x", "y"})
        .Method("GetCellPosition", Overload<Vector3Int(const Vector3&)>(&MapLayout::GetCellPosition), {"pos"})
        .Method("GetCellPosition", Overload<Vector3Int(float, float)>(&MapLayout::GetCellPosition),
                {"x", "y"})
        .Method("IsValid", &MapLayout::IsValid, {"x", "y"})
        .Method("GetValue", &MapLayout::GetValue, {"x", "y"})
        .Method("SetValue", &MapLayout::SetValue, {"x", "y", "v"})
        .Method("Canuse", &MapLayout::Canuse, {"x", "y", "w", "h", {"ignoreSame", 0u}})
        .Method("SetBlockValue", &MapLayout::SetBlockValue, {"x", "y", "w", "h", "v"})
        .Method("CleanBlockValue", &MapLayout::CleanBlockValue, {"x", "y", "w", "h", {"matchValue", 0u}})
        .Method("CleanAllDebug", &MapLayout::CleanAllDebug)
        .Method("FindPathing", &MapLayout::FindPathing, {"start", "end"})
        .Method("FindPathingAsync",
                [](MapLayout& m, const Vector3Int& start, const Vector3Int& end,
                   LuaDelegatePathFindingComplete complete) {
                    // Single use: a second start of the same routine is refused.
                    auto routine =
                        std::make_shared<Routine>(m.FindPathingAsync(start, end, std::move(complete)));
                    // Copies of the inner lambda share one routine through the shared_ptr, so once
                    // one has moved it out, the others find it gone.
                    return HostRoutine{
                        [routine]() -> Routine {
                            if (!routine->valid())
                                throw std::logic_error("FindPathingAsync: the routine runs only once");
                            return std::move(*routine);
                        },
                        "MapLayout.FindPathingAsync"};
                },
                {"start", "end", {"complete", Value()}});
}
