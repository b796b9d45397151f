#pragma once
// The interpolation between one key of a timeline and the next: linear, stepped (hold the key's value until
// the next key) or a cubic Bezier through (0,0), (cx1,cy1), (cx2,cy2), (1,1) in key-relative time and value.
namespace platform {

struct Curve {
    enum class Type { Linear, Stepped, Bezier };
    Type type = Type::Linear;
    float cx1 = 0.0f, cy1 = 0.0f, cx2 = 1.0f, cy2 = 1.0f;

    // The value fraction 0..1 (Bezier may overshoot) at the time fraction t in 0..1.
    float Evaluate(float t) const {
        if (type == Type::Linear) return t <= 0.0f ? 0.0f : (t >= 1.0f ? 1.0f : t);
        return EvaluateCurved(t);
    }

private:
    float EvaluateCurved(float t) const;
};

}  // namespace platform
