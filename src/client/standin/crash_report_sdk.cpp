/*
 * Keeps the last app id, counts Init calls and flags the handler as enabled.
 */
#include "client/standin/crash_report_sdk.h"

void CrashReportSDK::Init(const std::string& appId) {
    initializedAppId = appId;
    ++initCount;
}

void CrashReportSDK::EnableExceptionHandler() {
    exceptionHandlerEnabled = true;
}
