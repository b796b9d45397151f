/*
 * Turns raw settings into an HttpSettings, checking each value before converting it to the unit
 * the struct holds. The first value out of range throws a SettingsError naming its key, so a
 * caller gets a complete struct or none. userAgent is not read here and keeps its default.
 */
#include "platform/http/http_settings.h"

#include <cmath>
#include <filesystem>

namespace platform {

namespace {

std::chrono::milliseconds ReadSeconds(const Settings& settings, std::string_view key, double fallback) {
    const double seconds = settings.GetDouble(key, fallback);
    // NaN compares false with every bound, so only the isfinite test stops it.
    if (!std::isfinite(seconds) || seconds <= 0.0 || seconds > 3600.0) {
        throw SettingsError("\"" + std::string(key) + "\": expected seconds above 0 and at most 3600");
    }
    return std::chrono::milliseconds(static_cast<std::int64_t>(std::llround(seconds * 1000.0)));
}

}  // namespace

HttpSettings ReadHttpSettings(const Settings& settings) {
    HttpSettings http;
    http.connectTimeout = ReadSeconds(settings, "http.connect_timeout", 15.0);
    http.stallTimeout = ReadSeconds(settings, "http.stall_timeout", 30.0);
    const std::int64_t downloads = settings.GetInt("http.max_concurrent_downloads", 4);
    // Checked while still 64 bits wide, so the narrowing to int below cannot change the value.
    if (downloads < 1 || downloads > 64) {
        throw SettingsError("\"http.max_concurrent_downloads\": expected a whole number from 1 to 64");
    }
    http.maxConcurrentDownloads = static_cast<int>(downloads);
    const double budget = settings.GetDouble("http.pump_budget", 0.002);
    if (!std::isfinite(budget) || budget <= 0.0 || budget > 1.0) {
        throw SettingsError("\"http.pump_budget\": expected seconds above 0 and at most 1");
    }
    // Seconds to whole microseconds: the default 0.002 gives 2000.
    http.pumpBudget = std::chrono::microseconds(static_cast<std::int64_t>(std::llround(budget * 1e6)));
    http.caFile = settings.GetString("http.ca_file");
    if (!http.caFile.empty() && !std::filesystem::is_regular_file(http.caFile)) {
        throw SettingsError("\"http.ca_file\": " + http.caFile + " is not a file");
    }
    return http;
}

}  // namespace platform
