#pragma once
// Fans its children out symmetrically around the upward direction, the first one on the left.
#include "platform/core/behaviour.h"

class UISectorLayout : public platform::Behaviour {
public:
    float ParentRadius = 100.0f;
    float MaxRadius = 180.0f;  // degrees: the widest fan
    float PerRadius = 50.0f;   // degrees between neighbours

    UISectorLayout& operator=(const UISectorLayout& o);

    void RefreshLayout();
    void RefreshLayout(int activeCount, bool childRotate = false, int notRotateIdx = 0);
    // The spacing and the first child's angle (degrees) for n children.
    static void Angles(int n, float perRadius, float maxRadius, float* spacing, float* first);
};
