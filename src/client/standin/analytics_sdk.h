#pragma once
// Stand-in for the analytics SDK (an outside service) until the SDK back-ends land: the start call the update
// scene makes, recorded so it can be checked. Delete this header and its .cpp when the real one arrives.
#include <string>

class AnalyticsSDK {
public:
    static void Start(const std::string& appKey, const std::string& channelId);

    // What it was asked (tests).
    static inline std::string startedAppKey;
    static inline std::string startedChannel;
    static inline int startCount = 0;
};
