#pragma once
// Sorts a whole object with its children as one group: the renderers below take the group's sorting layer
// and order for sorting against the rest of the scene.
#include "platform/core/behaviour.h"

namespace platform {

class SortingGroup : public Behaviour {
public:
    SortingGroup() = default;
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

private:
    int m_SortingLayerID = 0;
    int m_SortingOrder = 0;
};

}  // namespace platform
