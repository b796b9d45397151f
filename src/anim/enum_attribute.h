#pragma once
// Scene-authoring decoration: the name an enumeration field shows in the editor. No run-time behaviour.
#include <string>

struct EnumAttribute {
    std::string name;
};
