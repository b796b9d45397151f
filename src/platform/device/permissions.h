#pragma once
// Android runtime permissions as the host answers them: a check per permission and one request for several
// permissions whose answers arrive one per permission, between frames on the main thread.
//
// Headless, the answers come from the device scenario (platform/sdk): each permission granted, denied, or
// denied for good, after a delay. A permission the scenario does not name is granted. Main thread only.
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace platform {

enum class PermissionAnswer { Granted, Denied, DeniedAndDontAskAgain };

struct PermissionCallbacks {
    std::function<void(const std::string&)> granted;
    std::function<void(const std::string&)> denied;
    std::function<void(const std::string&)> deniedAndDontAskAgain;
};

class Permissions {
public:
    static bool HasUserAuthorizedPermission(const std::string& permission);
    // One request; every permission gets exactly one callback, in the order given, `delaySeconds` of
    // unscaled time after the request (at least the next frame).
    static void RequestUserPermissions(const std::vector<std::string>& permissions,
                                       PermissionCallbacks callbacks);

    // How the simulated device answers. Granting records the permission as held.
    static void Configure(std::map<std::string, PermissionAnswer> answers, double delaySeconds,
                          std::vector<std::string> heldAtStart);
    static void Reset();
    // Requests made so far, each the list it asked for (tests and diagnostics).
    static const std::vector<std::vector<std::string>>& Requests();
};

}  // namespace platform
