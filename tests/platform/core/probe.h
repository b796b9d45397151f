#pragma once
// A behaviour that writes every callback it receives into one shared trace, for order tests.
#include <string>
#include <vector>

#include "platform/core/behaviour.h"
#include "platform/core/world.h"

namespace coretest {

inline std::vector<std::string>& Trace() {
    static std::vector<std::string> trace;
    return trace;
}

// The label and tick flag the next Probe takes (Awake runs inside AddComponent, before a caller could set
// them).
struct ProbeDefaults {
    std::string label = "?";
    bool ticks = true;
};
inline ProbeDefaults& NextProbe() {
    static ProbeDefaults d;
    return d;
}

class Probe : public platform::Behaviour {
public:
    std::string label = NextProbe().label;
    bool ticks = NextProbe().ticks;  // record FixedUpdate / Update / LateUpdate too

    void Awake() override { Log("Awake"); }
    void OnEnable() override { Log("OnEnable"); }
    void Start() override { Log("Start"); }
    void FixedUpdate() override {
        if (ticks) Log("FixedUpdate");
    }
    void Update() override {
        if (ticks) Log("Update");
    }
    void LateUpdate() override {
        if (ticks) Log("LateUpdate");
    }
    void OnDisable() override { Log("OnDisable"); }
    void OnDestroy() override { Log("OnDestroy"); }
    void OnApplicationQuit() override { Log("OnApplicationQuit"); }
    void OnApplicationFocus(bool focus) override { Log(focus ? "Focus(true)" : "Focus(false)"); }

    void Log(const char* what) const { Trace().push_back(label + "." + what); }
};

// A world on the virtual clock whose frames are exactly one fixed step long.
struct VirtualWorld {
    platform::World world;
    explicit VirtualWorld(double step = 0.02) {
        world.SetClock(platform::ClockMode::Virtual);
        world.SetVirtualStep(step);
        Trace().clear();
    }
    ~VirtualWorld() { Trace().clear(); }
};

inline Probe* AddProbe(platform::SceneObject* o, const std::string& label, bool ticks = true) {
    NextProbe() = {label, ticks};
    return o->AddComponent<Probe>();
}

}  // namespace coretest
