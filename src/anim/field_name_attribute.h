#pragma once
// Scene-authoring decoration: the label a field shows in the editor. No run-time behaviour.
#include <string>

struct FieldNameAttribute {
    std::string Name;
};
