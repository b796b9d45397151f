#pragma once
// The HTTP facility's settings as the settings file and --set give them:
//   http.connect_timeout           seconds (default 15)
//   http.stall_timeout             seconds without a byte before a request fails (default 30)
//   http.max_concurrent_downloads  downloads at once (default 4)
//   http.ca_file                   CA bundle (PEM) to trust instead of the system's (default: none)
#include "platform/http/http_types.h"
#include "platform/settings/settings.h"

namespace platform {

// Throws SettingsError naming the key when a value is out of its range.
HttpSettings ReadHttpSettings(const Settings& settings);

}  // namespace platform
