/*
 * Records the latest start arguments and counts calls; no service is contacted.
 */
#include "client/standin/analytics_sdk.h"

void AnalyticsSDK::Start(const std::string& appKey, const std::string& channelId) {
    startedAppKey = appKey;
    startedChannel = channelId;
    ++startCount;
}
