#include "platform/anim/animator_controller.h"

#include <cmath>
#include <nlohmann/json.hpp>

#include "platform/reflect/type_builder.h"

namespace platform {

std::int32_t AnimatorController::StringToHash(std::string_view name) {
    std::uint32_t h = 2166136261u;
    for (unsigned char c : name) {
        h ^= c;
        h *= 16777619u;
    }
    return static_cast<std::int32_t>(h);
}

int AnimatorController::FindState(std::string_view name) const {
    for (std::size_t i = 0; i < states.size(); ++i)
        if (states[i].name == name) return static_cast<int>(i);
    return -1;
}

int AnimatorController::FindStateByHash(std::int32_t hash) const {
    for (std::size_t i = 0; i < states.size(); ++i)
        if (states[i].hash == hash) return static_cast<int>(i);
    return -1;
}

int AnimatorController::FindParameter(std::string_view name) const {
    for (std::size_t i = 0; i < parameters.size(); ++i)
        if (parameters[i].name == name) return static_cast<int>(i);
    return -1;
}

std::unique_ptr<AnimatorController> AnimatorController::Parse(std::string_view text, std::string name,
                                                              std::string* error) {
    using Json = nlohmann::json;
    auto fail = [&](const std::string& what) {
        if (error) *error = "animator controller " + name + ": " + what;
        return nullptr;
    };
    Json root = Json::parse(text.begin(), text.end(), nullptr, false);
    if (root.is_discarded() || !root.is_object()) return fail("not a JSON object");
    auto c = std::make_unique<AnimatorController>();
    c->SetName(name);
    auto number = [](const Json& o, const char* key, float def, float& out) {
        auto it = o.find(key);
        if (it == o.end()) return out = def, true;
        if (!it->is_number() || !std::isfinite(it->get<double>())) return false;
        out = it->get<float>();
        return true;
    };
    for (const Json& p : root.value("parameters", Json::array())) {
        Parameter par;
        if (!p.is_object() || !p.contains("name") || !p["name"].is_string())
            return fail("a parameter has no name");
        par.name = p["name"];
        std::string type = p.value("type", "float");
        if (type == "float")
            par.type = ParameterType::Float;
        else if (type == "int")
            par.type = ParameterType::Int;
        else if (type == "bool")
            par.type = ParameterType::Bool;
        else if (type == "trigger")
            par.type = ParameterType::Trigger;
        else
            return fail("parameter \"" + par.name + "\": unknown type \"" + type + "\"");
        if (!number(p, "default", 0, par.defaultFloat))
            return fail("parameter \"" + par.name + "\": bad default");
        par.defaultInt = static_cast<int>(par.defaultFloat);
        par.defaultBool = par.defaultFloat != 0.0f;
        if (p.contains("default") && p["default"].is_boolean()) par.defaultBool = p["default"].get<bool>();
        c->parameters.push_back(std::move(par));
    }
    for (const Json& s : root.value("states", Json::array())) {
        State st;
        if (!s.is_object() || !s.contains("name") || !s["name"].is_string())
            return fail("a state has no name");
        st.name = s["name"];
        st.hash = StringToHash(st.name);
        if (c->FindState(st.name) >= 0) return fail("state \"" + st.name + "\" is defined twice");
        if (!number(s, "length", 1, st.length) || st.length <= 0 || !number(s, "speed", 1, st.speed))
            return fail("state \"" + st.name + "\": length must be a positive number, speed a number");
        st.loop = s.value("loop", true);
        for (const Json& e : s.value("events", Json::array())) {
            ClipEvent ev;
            if (!number(e, "time", 0, ev.time)) return fail("state \"" + st.name + "\": bad event time");
            ev.function = e.value("function", "");
            ev.stringParameter = e.value("string", "");
            st.events.push_back(std::move(ev));
        }
        c->states.push_back(std::move(st));
    }
    if (c->states.empty()) return fail("no states");
    std::string def = root.value("defaultState", c->states[0].name);
    c->defaultState = c->FindState(def);
    if (c->defaultState < 0) return fail("default state \"" + def + "\" is not a state");
    for (const Json& t : root.value("transitions", Json::array())) {
        Transition tr;
        std::string from = t.value("from", "*"), to = t.value("to", "");
        tr.from = from == "*" ? -1 : c->FindState(from);
        tr.to = c->FindState(to);
        if ((from != "*" && tr.from < 0) || tr.to < 0)
            return fail("transition \"" + from + "\" -> \"" + to + "\" names a missing state");
        tr.hasExitTime = t.value("hasExitTime", false);
        if (!number(t, "exitTime", 1, tr.exitTime))
            return fail("transition to \"" + to + "\": bad exit time");
        for (const Json& k : t.value("conditions", Json::array())) {
            Condition cond;
            std::string param = k.value("parameter", "");
            cond.parameter = c->FindParameter(param);
            if (cond.parameter < 0)
                return fail("transition to \"" + to + "\": unknown parameter \"" + param + "\"");
            std::string mode = k.value("mode", "if");
            static const std::pair<const char*, Mode> kModes[] = {
                {"if", Mode::If},     {"ifNot", Mode::IfNot},   {"greater", Mode::Greater},
                {"less", Mode::Less}, {"equals", Mode::Equals}, {"notEqual", Mode::NotEqual}};
            bool known = false;
            for (const auto& [n, m] : kModes)
                if (mode == n) cond.mode = m, known = true;
            if (!known) return fail("transition to \"" + to + "\": unknown mode \"" + mode + "\"");
            if (!number(k, "threshold", 0, cond.threshold))
                return fail("transition to \"" + to + "\": bad threshold");
            tr.conditions.push_back(cond);
        }
        c->transitions.push_back(std::move(tr));
    }
    return c;
}

void RegisterAnimatorControllerTypes() {
    Register<AnimatorController>("AnimatorController")
        .Base<Object>()
        .Doc("An animation state machine: parameters, states and transitions.")
        .StaticMethod("StringToHash", &AnimatorController::StringToHash, {"name"});
}

}  // namespace platform
