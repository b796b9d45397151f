/*
 * Simulates the permission dialogs of a device from a configured table of answers. A request is
 * recorded, then a routine on the current world waits and reports each permission through the
 * matching callback. The table, the delay, the held set and the request log share one process-wide
 * state, which Configure() and Reset() replace.
 */
#include "platform/device/permissions.h"

#include <memory>
#include <set>

#include "platform/core/routine.h"
#include "platform/core/world.h"

namespace platform {

namespace {

struct State {
    std::map<std::string, PermissionAnswer> answers;
    double delay = 0.0;
    std::set<std::string> held;
    std::vector<std::vector<std::string>> requests;
};

State& S() {
    static State state;
    return state;
}

// Parameters are taken by value because the coroutine outlives the caller's arguments while it is
// suspended.
Routine Answer(std::vector<std::string> permissions, PermissionCallbacks callbacks, double delay) {
    if (delay > 0.0)
        co_await WaitForSecondsRealtime{static_cast<float>(delay)};
    else
        co_await NextFrame{};
    for (const std::string& p : permissions) {
        // Looked up after the wait, so a Configure() made meanwhile changes the answers of a
        // pending request, though not its delay.
        auto it = S().answers.find(p);
        const PermissionAnswer answer = it == S().answers.end() ? PermissionAnswer::Granted : it->second;
        switch (answer) {
            case PermissionAnswer::Granted:
                // Recorded before the callback, so a callback that checks the permission already
                // finds it held.
                S().held.insert(p);
                if (callbacks.granted) callbacks.granted(p);
                break;
            case PermissionAnswer::Denied:
                if (callbacks.denied) callbacks.denied(p);
                break;
            case PermissionAnswer::DeniedAndDontAskAgain:
                if (callbacks.deniedAndDontAskAgain) callbacks.deniedAndDontAskAgain(p);
                break;
        }
    }
}

}  // namespace

bool Permissions::HasUserAuthorizedPermission(const std::string& permission) {
    return S().held.count(permission) > 0;
}

void Permissions::RequestUserPermissions(const std::vector<std::string>& permissions,
                                         PermissionCallbacks callbacks) {
    // The request is logged even without a world, but then no routine starts and no callback
    // comes.
    S().requests.push_back(permissions);
    if (World* world = World::CurrentOrNull())
        world->StartRoutine(Answer(permissions, std::move(callbacks), S().delay));
}

void Permissions::Configure(std::map<std::string, PermissionAnswer> answers, double delaySeconds,
                            std::vector<std::string> heldAtStart) {
    State& s = S();
    s.answers = std::move(answers);
    s.delay = delaySeconds;
    s.held = std::set<std::string>(heldAtStart.begin(), heldAtStart.end());
    s.requests.clear();
}

void Permissions::Reset() {
    S() = State{};
}

// The reference points into the shared state, so later requests, Configure() and Reset() change
// what it shows.
const std::vector<std::vector<std::string>>& Permissions::Requests() {
    return S().requests;
}

}  // namespace platform
