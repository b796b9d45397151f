#pragma once
// A service the scripts can reach for the application's and the current content's version; the start-up
// update flow keeps its own state, so CheckVersion has nothing to do.
#include "content/mrv_version.h"
#include "shell/singleton.h"

class VersionSystem : public Singleton<VersionSystem> {
public:
    MRVVersion AppVersion;
    MRVVersion CurrentVersion;

    void CheckVersion() {}
};
