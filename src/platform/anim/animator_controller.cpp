// The controller reader refuses a document at its first fault with "<file>: <item>: <problem>", so the
// content build and the client report the same line for the same file. Unknown keys are refused too: in a
// hand-written file a misspelt "exitTime" would otherwise pass silently and change the behaviour.
#include "platform/anim/animator_controller.h"

#include <cmath>
#include <initializer_list>
#include <limits>
#include <nlohmann/json.hpp>

#include "platform/reflect/type_builder.h"

namespace platform {

namespace {

using Json = nlohmann::json;

std::string Quote(std::string_view s) {
    return "\"" + std::string(s) + "\"";
}

// Type-checked access to the JSON for Parse. The reading methods return true when the value is
// good, or absent where that is allowed, and otherwise record the message and return false, so
// that Parse can chain them with || and stop at the first failure.
class Reader {
public:
    explicit Reader(const std::string& file) : m_File(file) {}

    // Returns nullptr so that the parsing lambda can return the call itself as its empty result. A
    // second call would overwrite the message, so callers must stop after the first.
    std::nullptr_t Fail(const std::string& item, const std::string& problem) {
        m_Error = m_File + ": " + item + ": " + problem;
        return nullptr;
    }
    bool Failed(const std::string& item, const std::string& problem) {
        Fail(item, problem);
        return false;
    }

    // Goes before the other reads of an item; otherwise a number or a list would be reported as an
    // object lacking its keys.
    bool Object(const Json& v, const std::string& item) {
        return v.is_object() || Failed(item, "is not an object");
    }
    // Names are compared exactly, case included: "exittime" is refused where "exitTime" is
    // allowed.
    bool Keys(const Json& v, const std::string& item, std::initializer_list<const char*> keys) {
        for (const auto& [key, value] : v.items()) {
            bool known = false;
            for (const char* k : keys) known = known || key == k;
            if (!known) return Failed(item, "unknown key " + Quote(key));
        }
        return true;
    }
    // An absent key yields a shared empty array, so the caller's loop simply runs zero times. It
    // is static because `out` points at it after the return; otherwise `out` points into `obj` and
    // is valid as long as that is.
    bool Array(const Json& obj, const char* key, const std::string& item, const Json*& out) {
        static const Json kEmpty = Json::array();
        auto it = obj.find(key);
        out = it == obj.end() ? &kEmpty : &*it;
        return out->is_array() || Failed(item, Quote(key) + " is not an array");
    }
    // An absent optional key leaves `out` alone, so callers put the default there first. An empty
    // string counts as present, even for a required key.
    bool String(const Json& obj, const char* key, const std::string& item, bool required, std::string& out) {
        auto it = obj.find(key);
        if (it == obj.end()) return !required || Failed(item, "has no " + Quote(key));
        if (!it->is_string()) return Failed(item, Quote(key) + " is not a string");
        out = it->get<std::string>();
        return true;
    }
    bool Bool(const Json& obj, const char* key, const std::string& item, bool& out) {
        auto it = obj.find(key);
        if (it == obj.end()) return true;
        if (!it->is_boolean()) return Failed(item, Quote(key) + " is not true or false");
        out = it->get<bool>();
        return true;
    }
    // A number that stays finite as a float; `out` keeps its default when the key is absent.
    bool Number(const Json& obj, const char* key, const std::string& item, float& out) {
        auto it = obj.find(key);
        if (it == obj.end()) return true;
        if (!it->is_number()) return Failed(item, Quote(key) + " is not a number");
        double v = it->get<double>();
        // Tested as a double before narrowing: 1e39 is finite as a double but exceeds the largest
        // float, about 3.4e38, and converting it would be undefined.
        if (!std::isfinite(v) || std::fabs(v) > std::numeric_limits<float>::max())
            return Failed(item, Quote(key) + " is not a finite number");
        out = static_cast<float>(v);
        return true;
    }

    // The first failure, as the parse's result.
    Status Error() const { return Status::Error(m_Error); }

private:
    // Held by reference, so the file name must outlive the reader; in Parse it is the caller's
    // argument.
    const std::string& m_File;
    std::string m_Error;
};

using Type = AnimatorController::ParameterType;
using Mode = AnimatorController::Mode;

// Serves both directions: Parse turns a file's word into the type, and TypeName turns the type
// back into the word for messages.
constexpr std::pair<const char*, Type> kTypes[] = {
    {"float", Type::Float}, {"int", Type::Int}, {"bool", Type::Bool}, {"trigger", Type::Trigger}};
constexpr std::pair<const char*, Mode> kModes[] = {{"if", Mode::If},           {"ifNot", Mode::IfNot},
                                                   {"greater", Mode::Greater}, {"less", Mode::Less},
                                                   {"equals", Mode::Equals},   {"notEqual", Mode::NotEqual}};

// Which comparisons a parameter of each type takes.
bool Compares(Type type, Mode mode) {
    switch (type) {
        case Type::Bool:
        case Type::Trigger:
            return mode == Mode::If || mode == Mode::IfNot;
        case Type::Float:
            return mode == Mode::Greater || mode == Mode::Less;
        case Type::Int:
            return mode == Mode::Greater || mode == Mode::Less || mode == Mode::Equals ||
                   mode == Mode::NotEqual;
    }
    return false;
}

const char* TypeName(Type type) {
    for (const auto& [n, t] : kTypes)
        if (t == type) return n;
    return "?";
}

}  // namespace

// Works on unsigned values, where the multiplication wraps by definition, and on unsigned bytes,
// so that those above 127 are not sign-extended before the xor. The empty name gives the starting
// value, -2128831035 as a signed number.
std::int32_t AnimatorController::StringToHash(std::string_view name) {
    std::uint32_t h = 2166136261u;
    for (unsigned char c : name) {
        h ^= c;
        h *= 16777619u;
    }
    return static_cast<std::int32_t>(h);
}

// The index returned is what transitions and defaultState store, so reordering `states` later
// would break them. -1 means not found.
int AnimatorController::FindState(std::string_view name) const {
    for (std::size_t i = 0; i < states.size(); ++i)
        if (states[i].name == name) return static_cast<int>(i);
    return -1;
}

// Relies on State::hash, which Parse fills in; states built in code must set it themselves. If two
// names share a hash, the first state wins.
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

// Parameters are read first, then states, then transitions, because transitions store indexes into
// the other two lists and must find every name already there. The lambda returns null at the first
// fault, and the reader's message then becomes the error result. `file` serves only the messages,
// while `name` becomes the asset's name.
Result<std::unique_ptr<AnimatorController>> AnimatorController::Parse(std::string_view text, std::string name,
                                                                      const std::string& file) {
    Reader r(file);
    auto parsed = [&]() -> std::unique_ptr<AnimatorController> {
        Json root;
        try {
            root = Json::parse(text.begin(), text.end());
        } catch (const Json::parse_error& e) {
            return r.Fail("controller", std::string("is not JSON: ") + e.what());
        }
        if (!r.Object(root, "controller") ||
            !r.Keys(root, "controller", {"parameters", "defaultState", "states", "transitions"}))
            return nullptr;
        auto c = std::make_unique<AnimatorController>();
        c->SetName(std::move(name));

        const Json* list = nullptr;
        if (!r.Array(root, "parameters", "controller", list)) return nullptr;
        for (std::size_t i = 0; i < list->size(); ++i) {
            const Json& p = (*list)[i];
            std::string item = "parameter " + std::to_string(i);
            Parameter par;
            if (!r.Object(p, item) || !r.String(p, "name", item, true, par.name)) return nullptr;
            // Until the name is read, messages identify the item by position; from here on they
            // use its name. States do the same.
            item = "parameter " + Quote(par.name);
            if (!r.Keys(p, item, {"name", "type", "default"})) return nullptr;
            // The list holds only the parameters before this one, so it is the second of two equal
            // names that gets reported.
            if (c->FindParameter(par.name) >= 0) return r.Fail(item, "is defined twice");
            std::string type = "float";
            if (!r.String(p, "type", item, false, type)) return nullptr;
            bool known = false;
            for (const auto& [n, t] : kTypes)
                if (type == n) par.type = t, known = true;
            if (!known) return r.Fail(item, "unknown type " + Quote(type) + " (float, int, bool or trigger)");
            if (par.type == Type::Bool || par.type == Type::Trigger) {
                if (!r.Bool(p, "default", item, par.defaultBool)) return nullptr;
            } else {
                // An int is read as a float first and then checked for a fraction: 3.0 is accepted
                // as 3, while 2.5 differs from its truncated 2 and is refused.
                if (!r.Number(p, "default", item, par.defaultFloat)) return nullptr;
                if (par.type == Type::Int) {
                    if (par.defaultFloat != std::trunc(par.defaultFloat))
                        return r.Fail(item, "\"default\" is not a whole number");
                    par.defaultInt = static_cast<int>(par.defaultFloat);
                }
            }
            c->parameters.push_back(std::move(par));
        }

        // Array() treats a missing key as an empty list, so absence is tested separately to get
        // its own message.
        if (!root.contains("states")) return r.Fail("controller", "has no \"states\"");
        if (!r.Array(root, "states", "controller", list)) return nullptr;
        if (list->empty()) return r.Fail("controller", "has no states");
        for (std::size_t i = 0; i < list->size(); ++i) {
            const Json& s = (*list)[i];
            std::string item = "state " + std::to_string(i);
            State st;
            if (!r.Object(s, item) || !r.String(s, "name", item, true, st.name)) return nullptr;
            item = "state " + Quote(st.name);
            if (!r.Keys(s, item, {"name", "length", "loop", "speed", "events"})) return nullptr;
            if (c->FindState(st.name) >= 0) return r.Fail(item, "is defined twice");
            st.hash = StringToHash(st.name);
            if (!r.Number(s, "length", item, st.length) || !r.Number(s, "speed", item, st.speed) ||
                !r.Bool(s, "loop", item, st.loop))
                return nullptr;
            // Animator divides by the length, and its event loop for looping clips moves on by
            // whole lengths, so with a length of 0 it would not end.
            if (st.length <= 0) return r.Fail(item, "\"length\" must be more than 0 seconds");
            const Json* events = nullptr;
            if (!r.Array(s, "events", item, events)) return nullptr;
            for (std::size_t k = 0; k < events->size(); ++k) {
                const Json& e = (*events)[k];
                std::string at = item + ", event " + std::to_string(k);
                ClipEvent ev;
                if (!r.Object(e, at) || !r.Keys(e, at, {"time", "function", "string"}) ||
                    !r.Number(e, "time", at, ev.time) || !r.String(e, "function", at, true, ev.function) ||
                    !r.String(e, "string", at, false, ev.stringParameter))
                    return nullptr;
                // String() accepts an empty value for a required key, so this needs its own test.
                if (ev.function.empty()) return r.Fail(at, "\"function\" is empty");
                // Both ends are allowed: in a 2 s state, 0 and 2 pass and 2.1 is refused. The
                // length must therefore be read before the events.
                if (ev.time < 0 || ev.time > st.length)
                    return r.Fail(at, "time " + std::to_string(ev.time) + " lies outside the state's length");
                st.events.push_back(std::move(ev));
            }
            c->states.push_back(std::move(st));
        }

        // The first state is the default unless the file names another. Taking element 0 relies on
        // the empty list having been refused above.
        std::string def = c->states[0].name;
        if (!r.String(root, "defaultState", "controller", false, def)) return nullptr;
        c->defaultState = c->FindState(def);
        if (c->defaultState < 0)
            return r.Fail("controller", "default state " + Quote(def) + " is not a state");

        if (!r.Array(root, "transitions", "controller", list)) return nullptr;
        for (std::size_t i = 0; i < list->size(); ++i) {
            const Json& t = (*list)[i];
            std::string item = "transition " + std::to_string(i);
            // A missing "from" means any state, just like "*". A state that is itself named "*"
            // can therefore not be given as a source.
            std::string from = "*", to;
            if (!r.Object(t, item) ||
                !r.Keys(t, item, {"from", "to", "hasExitTime", "exitTime", "conditions"}) ||
                !r.String(t, "from", item, false, from) || !r.String(t, "to", item, true, to))
                return nullptr;
            item += " (" + Quote(from) + " -> " + Quote(to) + ")";
            Transition tr;
            tr.from = from == "*" ? -1 : c->FindState(from);
            // -1 stands both for any state and for a failed lookup, so the text is compared again
            // to tell them apart.
            if (from != "*" && tr.from < 0) return r.Fail(item, "from a missing state " + Quote(from));
            tr.to = c->FindState(to);
            if (tr.to < 0) return r.Fail(item, "to a missing state " + Quote(to));
            if (!r.Bool(t, "hasExitTime", item, tr.hasExitTime) ||
                !r.Number(t, "exitTime", item, tr.exitTime))
                return nullptr;
            // There is no upper limit, since exit time is measured in clip lengths: 2.5 on a 2 s
            // state means 5 s after entering at 0.
            if (tr.exitTime < 0) return r.Fail(item, "\"exitTime\" is negative");
            const Json* conditions = nullptr;
            if (!r.Array(t, "conditions", item, conditions)) return nullptr;
            // Animator::Step() skips such a transition, so it is refused here where the author of
            // the file can see it.
            if (!tr.hasExitTime && conditions->empty())
                return r.Fail(item, "has neither conditions nor an exit time, so it could never be taken");
            for (std::size_t k = 0; k < conditions->size(); ++k) {
                const Json& j = (*conditions)[k];
                std::string at = item + ", condition " + std::to_string(k);
                // The default "if" applies to bools and triggers only, so a condition on a float
                // or int must name its mode.
                std::string param, mode = "if";
                Condition cond;
                if (!r.Object(j, at) || !r.Keys(j, at, {"parameter", "mode", "threshold"}) ||
                    !r.String(j, "parameter", at, true, param) || !r.String(j, "mode", at, false, mode) ||
                    !r.Number(j, "threshold", at, cond.threshold))
                    return nullptr;
                // Animator looks values up by this index without a range check, so a failed lookup
                // must not get into the list.
                cond.parameter = c->FindParameter(param);
                if (cond.parameter < 0) return r.Fail(at, "unknown parameter " + Quote(param));
                bool known = false;
                for (const auto& [n, m] : kModes)
                    if (mode == n) cond.mode = m, known = true;
                if (!known) return r.Fail(at, "unknown mode " + Quote(mode));
                Type type = c->parameters[cond.parameter].type;
                // For example, "greater" is accepted for an int and refused for a bool, and
                // "equals" is refused for a float.
                if (!Compares(type, cond.mode))
                    return r.Fail(at, "mode " + Quote(mode) + " does not apply to the " + TypeName(type) +
                                          " parameter " + Quote(param));
                tr.conditions.push_back(cond);
            }
            // File order is kept and matters: Step() takes the first transition that holds, so
            // earlier entries have priority.
            c->transitions.push_back(std::move(tr));
        }
        return c;
    }();
    // Each null return above goes through Fail(), so a message is present whenever the result is
    // empty.
    if (!parsed) return r.Error();
    return parsed;
}

void RegisterAnimatorControllerTypes() {
    Register<AnimatorController>("AnimatorController")
        .Base<Object>()
        .Doc("An animation state machine: parameters, states and transitions.")
        .StaticMethod("StringToHash", &AnimatorController::StringToHash, {"name"});
}

}  // namespace platform
