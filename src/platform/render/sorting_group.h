#pragma once
// Sorts a whole object with its children as one group: the renderers below take the group's sorting layer
// and order (and the group's distance to the camera) for sorting against the rest of the scene, and sort by
// their own keys among themselves. A group inside another group sorts its renderers as the outer group's.
#include <vector>

#include "platform/core/behaviour.h"

namespace platform {

class SortingGroup : public Behaviour {
public:
    SortingGroup() = default;
    ~SortingGroup() override;
    SortingGroup& operator=(const SortingGroup& o) {
        Behaviour::operator=(o);
        m_SortingLayerID = o.m_SortingLayerID;
        m_SortingOrder = o.m_SortingOrder;
        return *this;
    }
    int sortingLayerID() const { return m_SortingLayerID; }
    void SetSortingLayerID(int id) { m_SortingLayerID = id; }
    int sortingOrder() const { return m_SortingOrder; }
    void SetSortingOrder(int order) { m_SortingOrder = order; }

    // Every enabled group, so the renderer's sort skips the lookup when there is none.
    static const std::vector<SortingGroup*>& all();

protected:
    void OnEnable() override;
    void OnDisable() override;

private:
    int m_SortingLayerID = 0;
    int m_SortingOrder = 0;
};

}  // namespace platform
