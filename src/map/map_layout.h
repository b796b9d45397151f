#pragma once
// The walkable area of a map as one uint per cell, with block marking and A* path finding over it.
//
// Cells hold 0 (free), MAP_FLAG_USED (1, the only blocking value), MAP_FLAG_PATH / MAP_FLAG_FIND (display
// marks) or anything scripts store. Valid cells are xMin <= x < xMax and yMin <= y < yMax of the region
// (in cells once started); the cell (x, y) is stored at (y - yMin) * width + (x - xMin).
#include <cstdint>
#include <memory>
#include <vector>

#include "lua/lua_delegates.h"
#include "map/dary_heap.h"
#include "map/map_astar_node.h"
#include "platform/core/behaviour.h"
#include "platform/core/ref.h"
#include "platform/core/routine.h"
#include "platform/math/rect_int.h"
#include "platform/math/vector3.h"
#include "platform/math/vector3_int.h"

namespace platform {
class Grid;
}

class MapLayout : public platform::Behaviour {
public:
    enum class FLAG : std::uint8_t { NONE = 0, VALID = 1, OPEN = 2, LOCK = 4 };
    enum class FLAG_MASK : std::uint8_t {
        NONE_MASK = 255,
        VALID_MASK = 254,
        OPEN_MASK = 253,
        LOCK_MASK = 251
    };

    static constexpr std::uint32_t MAP_FLAG_USED = 1;
    static constexpr std::uint32_t MAP_FLAG_PATH = 2;
    static constexpr std::uint32_t MAP_FLAG_FIND = 3;
    // Largest map allocated (cells); bigger regions are refused at start with an error.
    static constexpr std::int64_t kMaxCells = std::int64_t(1) << 26;

    MapLayout();
    ~MapLayout() override;
    MapLayout& operator=(const MapLayout& o);

    float ratio = 1.0f;
    platform::RectInt region;

    void Start() override;
    // Start's work, for hosts that drive the layout without the frame loop; runs once.
    bool Setup();

    platform::Grid* grid();
    int width() const { return region.width; }
    int height() const { return region.height; }

    platform::Vector3 GetWorldPosition(const platform::Vector3Int& point);
    platform::Vector3 GetWorldPosition(int x, int y);
    platform::Vector3Int GetCellPosition(const platform::Vector3& pos);
    platform::Vector3Int GetCellPosition(float x, float y);

    bool IsValid(int x, int y) const;
    std::uint32_t GetValue(int x, int y) const;
    bool SetValue(int x, int y, std::uint32_t v);
    bool Canuse(int x, int y, int w, int h, std::uint32_t ignoreSame = 0) const;
    bool SetBlockValue(float x, float y, float w, float h, std::uint32_t v);
    bool CleanBlockValue(float x, float y, float w, float h, std::uint32_t matchValue = 0);
    void CleanAllDebug();

    // start, ..., end (4-connected); empty when start == end or when the open set would outgrow its
    // 16-bit slots (logged); start, end when end is not reached.
    std::vector<platform::Vector3Int> FindPathing(const platform::Vector3Int& start,
                                                  const platform::Vector3Int& end);
    // A routine: run it with a routine runner. 8-connected, one newly discovered cell per frame, each marked
    // MAP_FLAG_FIND; `complete` gets (cells > 1, cells).
    platform::Routine FindPathingAsync(platform::Vector3Int start, platform::Vector3Int end,
                                       LuaDelegatePathFindingComplete complete = {});

    static int CalculateHCost(const platform::Vector3Int& a, const platform::Vector3Int& b) {
        const int dx = a.x > b.x ? a.x - b.x : b.x - a.x, dy = a.y > b.y ? a.y - b.y : b.y - a.y;
        const int lo = dx < dy ? dx : dy, hi = dx < dy ? dy : dx;
        return 14 * lo + 10 * (hi - lo);
    }

    const std::vector<std::uint32_t>& datas() const { return m_Datas; }
    // Cells taken off the open set by the last finished search (each reachable cell at most once).
    int lastSearchExpanded() const { return m_LastExpanded; }

    // Search scratch: a dense cell -> node table and a closed mark per cell, stamped by search so that
    // nothing is cleared between searches, and the open set. Cells outside the region (only start and end
    // can be) live in `outside`. Nodes go back to the pool when the search ends or the scratch dies.
    struct Scratch;

private:
    // Inline: the search's inner loop calls it for every neighbour.
    std::int64_t IndexOf(int x, int y) const {
        if (x < region.x || y < region.y || std::int64_t(x) - region.x >= region.width ||
            std::int64_t(y) - region.y >= region.height)
            return -1;
        const std::int64_t i = (std::int64_t(y) - region.y) * region.width + (std::int64_t(x) - region.x);
        return i < static_cast<std::int64_t>(m_Datas.size()) ? i : -1;
    }
    std::unique_ptr<Scratch> NewScratch() const;
    std::unique_ptr<Scratch> TakeScratch();
    void ReturnScratch(std::unique_ptr<Scratch> s);

    platform::Ref<platform::Grid> m_Grid;
    std::vector<std::uint32_t> m_Datas;
    bool m_SetUp = false;
    int m_LastExpanded = 0;
    std::unique_ptr<Scratch> m_Spare;
};
