#pragma once
// What a version description names, for the scripts; the shell gives it no behaviour.
#include <string>

struct VersionDesc {
    std::string LastestVer;
    std::string catalogURL;
    std::string appURL;
    std::string appStoreURL;
};
