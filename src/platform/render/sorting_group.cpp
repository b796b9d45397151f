/*
 * Keeps the list of enabled groups, each at most once, in the order they were enabled.
 */
#include "platform/render/sorting_group.h"

#include <algorithm>

namespace platform {
namespace {
std::vector<SortingGroup*>& Enabled() {
    static std::vector<SortingGroup*> groups;
    return groups;
}
}  // namespace

SortingGroup::~SortingGroup() {
    // The list holds plain pointers, so a dying group must leave it; removing one already gone
    // does nothing.
    OnDisable();
}

const std::vector<SortingGroup*>& SortingGroup::all() {
    return Enabled();
}

void SortingGroup::OnEnable() {
    auto& e = Enabled();
    if (std::find(e.begin(), e.end(), this) == e.end()) e.push_back(this);
}

void SortingGroup::OnDisable() {
    auto& e = Enabled();
    e.erase(std::remove(e.begin(), e.end(), this), e.end());
}

}  // namespace platform
