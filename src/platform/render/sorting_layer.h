#pragma once
// Named sorting layers of the project, drawn in list order ("Default" is always there). Renderers keep the
// layer's id; its value (position in the list) decides the order.
#include <string>
#include <vector>

namespace platform {

class SortingLayer {
public:
    // Replaces the list; "Default" is inserted first when missing. Ids are the positions (stable for the run
    // once set).
    static void SetLayers(const std::vector<std::string>& names);
    static const std::vector<std::string>& layers();
    static int NameToID(const std::string& name);  // 0 ("Default") for an unknown name
    static std::string IDToName(int id);           // "" for an unknown id
    static int GetLayerValueFromID(int id);        // 0 for an unknown id
};

}  // namespace platform
