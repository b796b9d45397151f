#pragma once
// The analytics SDK: events with properties, queued on disk in the persistent data folder and sent in
// batches over HTTP to the collector of the settings.
//
// Settings: sdk.analytics.url (collector; none: events stay queued), sdk.analytics.batch (events per
// request, 20), sdk.analytics.max_events (queue bound, 1000: the oldest are dropped, with a count logged),
// sdk.analytics.flush_seconds (2).
//
// Each event is one file written to a temporary name and renamed, so a kill at any moment leaves either the
// whole event or none; a batch is removed from disk only after the collector accepted it. Every event
// carries an id unique to the installation, so a batch sent again after a kill between the collector's
// answer and the removal is recognised by the collector and recorded once. Main thread only.
#include <cstddef>
#include <filesystem>
#include <string>

#include <nlohmann/json_fwd.hpp>

namespace platform {

class Analytics {
public:
    // Opens the queue of the current settings and starts sending; a second Start only records the key.
    static void Start(const std::string& appKey, const std::string& channelId);
    static bool started();
    static void Track(const std::string& eventName, const nlohmann::json& properties);
    static void PageBegin(const std::string& pageName);
    static void PageEnd(const std::string& pageName);
    // Sends one batch now when none is in flight (otherwise the frame loop does, every flush interval).
    static void Flush();
    static std::size_t queuedCount();
    static bool sending();
    static std::filesystem::path QueueDir(const std::filesystem::path& persistentDataDir);
    // Stops sending and forgets the queue (the files stay).
    static void Reset();
};

}  // namespace platform
