#pragma once
// How the simulated SDKs answer: after a delay of unscaled time (virtual under the virtual clock), between
// frames on the main thread, as the real SDKs deliver their callbacks on the main thread.
#include <functional>

namespace platform {

class SdkCallbacks {
public:
    // Runs `callback` in the pumps phase of the first frame at least `seconds` after now (0: the next
    // frame). Without a world nothing runs.
    static void After(double seconds, std::function<void()> callback);
};

}  // namespace platform
