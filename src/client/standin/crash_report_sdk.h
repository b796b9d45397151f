#pragma once
// Stand-in for the crash-report SDK (an outside service) until the SDK back-ends land: the calls the update
// scene makes, recorded so they can be checked. Delete this header and its .cpp when the real one arrives.
#include <string>

class CrashReportSDK {
public:
    static void Init(const std::string& appId);
    static void EnableExceptionHandler();

    // What it was asked (tests).
    static inline std::string initializedAppId;
    static inline int initCount = 0;
    static inline bool exceptionHandlerEnabled = false;
};
