/*
 * Collects quads and meshes into shared vertex and index arrays, with one item per run of indices
 * that shares state and sort keys. Sorting moves the items and leaves the indices alone;
 * BuildBatches then copies the indices into item order if the items have left append order. The
 * order of calls is therefore append, Sort where wanted, BuildBatches, and then reading indices(),
 * which after a reorder returns the array BuildBatches fills.
 */
#include "platform/render/draw_list.h"

#include <algorithm>

namespace platform {

// The vectors keep their capacity for the next fill. The sort unit is switched off, but the viewer
// set by SetViewer stays.
void DrawList::Clear() {
    m_Vertices.clear();
    m_Indices.clear();
    m_Ordered.clear();
    m_Items.clear();
    m_Batches.clear();
    m_Sorted = true;
    m_Reordered = false;
    m_HasUnit = false;
}

void DrawList::Reserve(std::size_t quads) {
    m_Vertices.reserve(quads * 4);
    m_Indices.reserve(quads * 6);
    m_Items.reserve(quads);
}

namespace {
// Of two units equal in layer and order, distance 5 draws before distance 3. The group number
// precedes the items' own keys, so two groups with equal keys never interleave.
bool Before(const DrawItem& a, const DrawItem& b) {
    if (a.unit.sortingLayer != b.unit.sortingLayer) return a.unit.sortingLayer < b.unit.sortingLayer;
    if (a.unit.sortingOrder != b.unit.sortingOrder) return a.unit.sortingOrder < b.unit.sortingOrder;
    if (a.unit.distance != b.unit.distance) return a.unit.distance > b.unit.distance;
    if (a.unit.group != b.unit.group) return a.unit.group < b.unit.group;
    if (a.sortingLayer != b.sortingLayer) return a.sortingLayer < b.sortingLayer;
    if (a.sortingOrder != b.sortingOrder) return a.sortingOrder < b.sortingOrder;
    return a.distance > b.distance;
}
}  // namespace

void DrawList::AddQuad(const Vertex* v, const DrawState& state, int sortingLayer, int sortingOrder,
                       float distance) {
    const auto base = static_cast<std::uint32_t>(m_Vertices.size());
    const auto first = static_cast<std::uint32_t>(m_Indices.size());
    // One element at a time: the in-capacity path of push_back is inlined, range inserts are calls.
    for (int k = 0; k < 4; ++k) m_Vertices.push_back(v[k]);
    // With 8 vertices already stored, the quad's indices are 8, 9, 10 and 10, 11, 8.
    for (std::uint32_t k : {0u, 1u, 2u, 2u, 3u, 0u}) m_Indices.push_back(base + k);
    const SortUnit unit = m_HasUnit ? m_Unit : SortUnit{sortingLayer, sortingOrder, distance, 0};
    if (!m_Items.empty()) {
        DrawItem& last = m_Items.back();
        // A quad of the same sort keys and state right after the last item extends it: no sort can put
        // anything between them.
        if (last.sortingLayer == sortingLayer && last.sortingOrder == sortingOrder &&
            last.distance == distance && last.unit == unit && last.firstIndex + last.indexCount == first &&
            last.state.SameBatch(state)) {
            last.indexCount += 6;
            return;
        }
    }
    m_Items.push_back({state, unit, sortingLayer, sortingOrder, distance,
                       static_cast<std::uint32_t>(m_Items.size()), first, 6});
    // Comparing neighbours is enough: while each new item does not sort before its predecessor,
    // the whole list is in order and Sort can return early.
    if (m_Items.size() > 1 && Before(m_Items.back(), m_Items[m_Items.size() - 2])) m_Sorted = false;
}

void DrawList::AddMesh(const Vertex* v, std::size_t vertexCount, const std::uint32_t* indices,
                       std::size_t indexCount, const DrawState& state, int sortingLayer, int sortingOrder,
                       float distance) {
    const auto base = static_cast<std::uint32_t>(m_Vertices.size());
    m_Vertices.insert(m_Vertices.end(), v, v + vertexCount);
    const auto first = static_cast<std::uint32_t>(m_Indices.size());
    for (std::size_t i = 0; i < indexCount; ++i) m_Indices.push_back(base + indices[i]);
    const SortUnit unit = m_HasUnit ? m_Unit : SortUnit{sortingLayer, sortingOrder, distance, 0};
    m_Items.push_back({state, unit, sortingLayer, sortingOrder, distance,
                       static_cast<std::uint32_t>(m_Items.size()), first,
                       static_cast<std::uint32_t>(indexCount)});
    // Set without comparing keys, so the next Sort always runs after a mesh.
    m_Sorted = false;
}

void DrawList::Repeat(std::size_t first, std::size_t end, const DrawState& state) {
    // The end is fixed before the loop, so the copies appended here are not themselves repeated.
    end = std::min(end, m_Items.size());
    for (std::size_t i = first; i < end; ++i) {
        DrawItem copy = m_Items[i];
        copy.state = state;
        copy.sequence = static_cast<std::uint32_t>(m_Items.size());
        m_Items.push_back(copy);
        // The copy points at the original's indices, so item order no longer matches index order
        // and BuildBatches must write those indices out again.
        m_Reordered = true;
    }
}

void DrawList::Sort() {
    if (m_Sorted) return;
    // Before ignores the sequence number; the stable sort is what keeps equal items in append
    // order.
    std::stable_sort(m_Items.begin(), m_Items.end(), Before);
    m_Sorted = true;
    m_Reordered = true;
}

const std::vector<DrawBatch>& DrawList::BuildBatches() {
    m_Batches.clear();
    m_Ordered.clear();
    if (m_Reordered) m_Ordered.reserve(m_Indices.size());
    std::uint32_t next = 0;
    for (const DrawItem& item : m_Items) {
        // In append order the indices already lie in item order and need no copy.
        const std::uint32_t first = m_Reordered ? static_cast<std::uint32_t>(m_Ordered.size()) : next;
        if (m_Reordered)
            m_Ordered.insert(m_Ordered.end(), m_Indices.begin() + item.firstIndex,
                             m_Indices.begin() + item.firstIndex + item.indexCount);
        // Running start of the next item in append order: items of 6 and 12 indices start at 0 and
        // 6, and merge into one batch of 18 if their states match.
        next += item.indexCount;
        if (!m_Batches.empty() && m_Batches.back().state.SameBatch(item.state))
            m_Batches.back().indexCount += item.indexCount;
        else
            m_Batches.push_back({item.state, first, item.indexCount});
    }
    return m_Batches;
}

}  // namespace platform
