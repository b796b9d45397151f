#pragma once
// An animation state machine as an asset: parameters, states (each a clip of a length, looping or not,
// with events at times) and transitions on triggers, booleans, floats, integers and exit time. The file
// format (`*.controller.json`) is described in docs/animator-controller-format.md.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/object.h"
#include "platform/core/status.h"

namespace platform {

class AnimatorController : public Object {
public:
    enum class ParameterType { Float, Int, Bool, Trigger };
    struct Parameter {
        std::string name;
        ParameterType type = ParameterType::Float;
        float defaultFloat = 0.0f;
        int defaultInt = 0;
        bool defaultBool = false;
    };
    struct ClipEvent {
        float time = 0.0f;  // seconds into the clip
        std::string function;
        std::string stringParameter;
    };
    struct State {
        std::string name;
        std::int32_t hash = 0;
        float length = 1.0f;
        bool loop = true;
        float speed = 1.0f;
        std::vector<ClipEvent> events;
    };
    enum class Mode { If, IfNot, Greater, Less, Equals, NotEqual };
    struct Condition {
        int parameter = 0;
        Mode mode = Mode::If;
        float threshold = 0.0f;
    };
    struct Transition {
        int from = -1;  // -1: any state
        int to = 0;
        bool hasExitTime = false;
        float exitTime = 1.0f;  // normalised
        std::vector<Condition> conditions;
    };

    // Validates the document; errors read "<file>: <item>: <problem>".
    static Result<std::unique_ptr<AnimatorController>> Parse(std::string_view json, std::string name,
                                                             const std::string& file);
    // The state machine's name hash (FNV-1a over the UTF-8 bytes, as a signed 32-bit value).
    static std::int32_t StringToHash(std::string_view name);

    std::vector<Parameter> parameters;
    std::vector<State> states;
    std::vector<Transition> transitions;
    int defaultState = 0;

    int FindState(std::string_view name) const;
    int FindStateByHash(std::int32_t hash) const;
    int FindParameter(std::string_view name) const;
};

}  // namespace platform
