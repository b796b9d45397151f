/*
 * Gives the probe classes their longer method bodies and describes them to the platform's
 * reflection, which is how Lua scripts come to see them. The methods do tiny sums with predictable
 * answers, throw on request or call back into a script function, so a test can tell a binding
 * error from a logic error. RegisterProbeTypes is the way in: it registers the platform's own
 * types, then the probe classes, once per process. The two statics are shared by every test in the
 * process.
 */
#include "probe.h"

#include <numeric>
#include <stdexcept>

#include "platform/reflect/reflect_module.h"
#include "platform/reflect/type_builder.h"

namespace luatest {

using namespace platform;

int LuaProbe::s_Calls = 0;
LuaProbe* LuaProbe::s_Instance = nullptr;

// An empty list gives 0; {1, 2, 3} gives 6.
int LuaProbe::SumList(const std::vector<int>& xs) const {
    return std::accumulate(xs.begin(), xs.end(), 0);
}

// Builds a new list and leaves the argument alone: {1, 2, 3} gives {2, 4, 6}, and an empty list
// stays empty.
std::vector<int> LuaProbe::Doubled(const std::vector<int>& xs) const {
    std::vector<int> out;
    for (int x : xs) out.push_back(2 * x);
    return out;
}

void LuaProbe::Fail(const std::string& why) const {
    throw std::runtime_error("probe failure: " + why);
}

// The code is cut to a whole number for the message, so 3.7 reads "probe failure: code 3". With
// fail false, nothing happens.
void LuaProbe::FailIf(bool fail, float code) const {
    if (fail) throw std::runtime_error("probe failure: code " + std::to_string(static_cast<int>(code)));
}

int LuaProbe::Emit(const ProbeFloat& callback, float x) {
    // An empty callback is a normal case reported as 0 calls, not an error.
    if (!callback) return 0;
    // The sum is passed on but not stored: with value 1.5 and x 2 the callback gets 3.5, and value
    // stays 1.5.
    callback(value + x);
    return 1;
}

// Same path as Emit, but with the callback held in the onValue field, so it returns 0 while that
// field is empty.
int LuaProbe::EmitStored(float x) {
    return Emit(onValue, x);
}

namespace {

void RegisterProbeClasses() {
    RegisterEnum<ProbeLevel>("ProbeLevel", {{"Low", 1}, {"High", 10}});
    RegisterDelegate<ProbeFloat>("ProbeFloat", {"x"});
    RegisterDelegate<ProbeStringInt>("ProbeStringInt", {"s"});
    // Script names need not match C++ names: "Sum" covers both Sum(int, int) and Join(string,
    // string), so the argument types must decide. Overload<...> picks one C++ signature where the
    // method name alone would be ambiguous, as with Range and Kind. Scale's factor defaults to 2,
    // so Scale(3) gives 6.
    Register<LuaProbe>("LuaProbe")
        .Base<Behaviour>()
        .Doc("Test probe.")
        .Field("value", &LuaProbe::value)
        .Field("count", &LuaProbe::count)
        .Field("label", &LuaProbe::label)
        .Field("mode", &LuaProbe::mode)
        .Field("offset", &LuaProbe::offset)
        .Field("onValue", &LuaProbe::onValue)
        .Property("doubleValue", [](const LuaProbe& p) { return p.value * 2; })
        .Method("Add", &LuaProbe::Add, {"x"})
        .Method("Sum", &LuaProbe::Sum, {"a", "b"})
        .Method("Sum", &LuaProbe::Join, {"a", "b"})
        .Method("Scale", &LuaProbe::Scale, {"x", {"factor", 2.0f}})
        .Method("Pick", &LuaProbe::Pick, {"first", "a", "b"})
        .Method("Positive", &LuaProbe::Positive, {"x"})
        .Method("Truncate", &LuaProbe::Truncate, {"x"})
        .Method("Range", Overload<int() const>(&LuaProbe::Range))
        .Method("Range", Overload<int(int) const>(&LuaProbe::Range), {"a"})
        .Method("Range", Overload<int(int, int) const>(&LuaProbe::Range), {"a", "b"})
        .Method("Kind", Overload<std::string(int) const>(&LuaProbe::Kind), {"x"})
        .Method("Kind", Overload<std::string(float) const>(&LuaProbe::Kind), {"x"})
        .Method("Kind", Overload<std::string(const std::string&) const>(&LuaProbe::Kind), {"x"})
        .Method("Kind", Overload<std::string(const Vector3&) const>(&LuaProbe::Kind), {"x"})
        .Method("SumList", &LuaProbe::SumList, {"xs"})
        .Method("Doubled", &LuaProbe::Doubled, {"xs"})
        .Method("CountKeys", &LuaProbe::CountKeys, {"m"})
        .Method("Weights", &LuaProbe::Weights)
        .Method("Fail", &LuaProbe::Fail, {"why"})
        .Method("FailIf", &LuaProbe::FailIf, {"fail", "code"})
        .Method("Emit", &LuaProbe::Emit, {"callback", "x"})
        .Method("EmitStored", &LuaProbe::EmitStored, {"x"})
        .Method("Ask", &LuaProbe::Ask, {"f", "s"})
        .Method("MinMax", &LuaProbe::MinMax, {"a", "b", "lo", "hi"})
        .Method("Offset", &LuaProbe::Offset, {"by"})
        .Method("Self", &LuaProbe::Self)
        .Method("CurrentMode", &LuaProbe::CurrentMode)
        .Method("IsMode", &LuaProbe::IsMode, {"m"})
        .Method("Secret", [](const LuaProbe&) { return 42; })
        .Hidden()
        .StaticField("calls", &LuaProbe::s_Calls)
        .StaticProperty("instance", &LuaProbe::instance)
        .StaticMethod("Twice", &LuaProbe::Twice, {"x"})
        .Enum<LuaProbe::Mode>("Mode", {{"Off", 0}, {"Slow", 1}, {"Fast", 5}});
    // Only Who is listed here; the rest of the child's members come through its base, LuaProbe.
    Register<LuaProbeChild>("LuaProbeChild").Base<LuaProbe>().Method("Who", &LuaProbeChild::Who);
}

}  // namespace

void RegisterProbeTypes() {
    // A function-local static is initialised once, even with several threads calling, so each test
    // may call this function freely.
    static const bool registered = [] {
        // Goes first because LuaProbe names the platform's Behaviour as its base.
        platform::RegisterPlatformReflectModule();
        platform::RunRegistration(&RegisterProbeClasses);
        return true;
    }();
    (void)registered;
}

}  // namespace luatest
