// Device scenario files are written by people: reading one never crashes, and every refusal is a
// DeviceScenarioError that names the file and the key.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "platform/sdk/device_scenario.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    try {
        const platform::DeviceScenario s = platform::DeviceScenario::Parse(text, "fuzz.json");
        if (s.initAnswers.empty()) std::abort();  // the reader refuses an empty answer list
    } catch (const platform::DeviceScenarioError& e) {
        if (std::string(e.what()).find("fuzz.json") == std::string::npos) std::abort();
    }
    return 0;
}
