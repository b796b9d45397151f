#pragma once
// Script-facing test classes, registered in probe.cpp: members of every shape the binding has to carry.
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/core/behaviour.h"
#include "platform/lua/lua_function.h"
#include "platform/math/vector3.h"

namespace luatest {

// The engine's script face and these probes; runs once, before the first lookup.
void RegisterProbeTypes();

struct ProbeFloat : platform::LuaFunction<void(float)> {
    using LuaFunction::LuaFunction;
};
struct ProbeStringInt : platform::LuaFunction<int(std::string)> {
    using LuaFunction::LuaFunction;
};

enum class ProbeLevel { Low = 1, High = 10 };

class LuaProbe : public platform::Behaviour {
public:
    enum class Mode { Off = 0, Slow = 1, Fast = 5 };

    float value = 0.0f;
    int count = 0;
    std::string label;
    Mode mode = Mode::Off;
    platform::Vector3 offset;
    ProbeFloat onValue;

    void Add(float x) { value += x; }
    int Sum(int a, int b) const { return a + b; }
    std::string Join(const std::string& a, const std::string& b) const { return a + "+" + b; }
    float Scale(float x, float factor) const { return x * factor; }
    float Pick(bool first, float a, double b) const { return first ? a : static_cast<float>(b); }
    bool Positive(float x) const { return x > 0; }
    int Truncate(double x) const { return static_cast<int>(x); }
    int Range() const { return 0; }
    int Range(int a) const { return a; }
    int Range(int a, int b) const { return b - a; }
    std::string Kind(int) const { return "int"; }
    std::string Kind(float) const { return "float"; }
    std::string Kind(const std::string&) const { return "string"; }
    std::string Kind(const platform::Vector3&) const { return "Vector3"; }
    int SumList(const std::vector<int>& xs) const;
    std::vector<int> Doubled(const std::vector<int>& xs) const;
    int CountKeys(const std::map<std::string, int>& m) const { return static_cast<int>(m.size()); }
    std::map<std::string, float> Weights() const { return {{"a", 0.5f}, {"b", 2.0f}}; }
    void Fail(const std::string& why) const;
    // Throws when asked to: an exception out of a method that takes only numbers and bools.
    void FailIf(bool fail, float code) const;
    // Calls back with value + x; returns how many times it called.
    int Emit(const ProbeFloat& callback, float x);
    int EmitStored(float x);
    int Ask(const ProbeStringInt& f, const std::string& s) const { return f(s); }
    void MinMax(int a, int b, int& lo, int& hi) const {
        lo = a < b ? a : b;
        hi = a < b ? b : a;
    }
    platform::Vector3 Offset(const platform::Vector3& by) const { return offset + by; }
    LuaProbe* Self() { return this; }
    Mode CurrentMode() const { return mode; }
    bool IsMode(Mode m) const { return mode == m; }

    static int s_Calls;
    static LuaProbe* s_Instance;
    static LuaProbe* instance() { return s_Instance; }
    static int Twice(int x) { return 2 * x; }
};

// A second registered type, to check derived-class dispatch and wrong-type self.
class LuaProbeChild : public LuaProbe {
public:
    std::string Who() const { return "child"; }
};

}  // namespace luatest
