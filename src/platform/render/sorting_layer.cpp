/*
 * Holds the one list of layer names, where a layer's index serves as both its id and its place in
 * the drawing order.
 */
#include "platform/render/sorting_layer.h"

#include <algorithm>

#include "platform/reflect/type_builder.h"

namespace platform {
namespace {
std::vector<std::string>& Layers() {
    static std::vector<std::string> layers{"Default"};
    return layers;
}
}  // namespace

void SortingLayer::SetLayers(const std::vector<std::string>& names) {
    auto& l = Layers();
    l = names;
    // Inserting shifts the ids: {"Back", "UI"} becomes {"Default", "Back", "UI"}, so "Back" gets
    // 1. A "Default" already listed keeps its place.
    if (std::find(l.begin(), l.end(), "Default") == l.end()) l.insert(l.begin(), "Default");
}

const std::vector<std::string>& SortingLayer::layers() {
    return Layers();
}

int SortingLayer::NameToID(const std::string& name) {
    const auto& l = Layers();
    auto it = std::find(l.begin(), l.end(), name);
    // SetLayers keeps "Default" in the list, so this second search succeeds and the index is
    // valid.
    if (it == l.end()) it = std::find(l.begin(), l.end(), "Default");
    return static_cast<int>(it - l.begin());
}

std::string SortingLayer::IDToName(int id) {
    const auto& l = Layers();
    return id >= 0 && id < static_cast<int>(l.size()) ? l[id] : std::string();
}

int SortingLayer::GetLayerValueFromID(int id) {
    // An id outside the list sorts with the first layer.
    return id >= 0 && id < static_cast<int>(Layers().size()) ? id : 0;
}

void RegisterSortingLayerTypes() {
    Register<SortingLayer>("SortingLayer")
        .Doc("Named sorting layers, drawn in list order.")
        .StaticMethod("NameToID", &SortingLayer::NameToID, {"name"})
        .StaticMethod("IDToName", &SortingLayer::IDToName, {"id"})
        .StaticMethod("GetLayerValueFromID", &SortingLayer::GetLayerValueFromID, {"id"});
}

}  // namespace platform
