/*
 * Places the children on an arc of ParentRadius, turning each one to its own angle. Both
 * RefreshLayout forms end in one loop, which takes spacing and start angle from Angles and steps
 * down from left to right. Nothing here runs by itself: after a change to the fields or the
 * children, RefreshLayout has to be called again.
 */
#include "ui/ui_sector_layout.h"

#include <cmath>

#include "platform/core/transform.h"
#include "platform/reflect/type_builder.h"

UISectorLayout& UISectorLayout::operator=(const UISectorLayout& o) {
    Behaviour::operator=(o);
    ParentRadius = o.ParentRadius;
    MaxRadius = o.MaxRadius;
    PerRadius = o.PerRadius;
    return *this;
}

// The spacing shrinks only when the fan would exceed maxRadius. Five children at 50 need 200
// degrees, so with a limit of 180 they get 45 and start at 90. Four need 150, keep 50 and start at
// 75, giving 75, 25, -25, -75.
void UISectorLayout::Angles(int n, float perRadius, float maxRadius, float* spacing, float* first) {
    *spacing = perRadius;
    if (n > 1 && perRadius * (n - 1) > maxRadius) *spacing = maxRadius / (n - 1);
    *first = n % 2 == 1 ? *spacing * ((n - 1) / 2) : *spacing * (n / 2 - 0.5f);
}

void UISectorLayout::RefreshLayout() {
    RefreshLayout(transform().childCount(), true, 0);
}

void UISectorLayout::RefreshLayout(int activeCount, bool childRotate, int notRotateIdx) {
    using namespace platform;
    // Capping at the child count keeps GetChild in range; children past n are left untouched.
    const int n = std::min(activeCount, transform().childCount());
    if (n <= 0) return;
    float spacing = 0, a = 0;
    Angles(n, PerRadius, MaxRadius, &spacing, &a);
    for (int i = 0; i < n; ++i) {
        Transform* child = transform().GetChild(i);
        const float theta = a - spacing * i;
        const float rad = theta * 3.14159265358979f / 180.0f;
        child->SetRotation(Quaternion::identity());
        child->Rotate({0, 0, theta});
        // Positive angles lie to the left, hence the minus: 90 degrees gives x = -ParentRadius, y
        // = 0. The absolute value keeps children beyond 90 degrees in the upper half.
        child->SetLocalPosition({-std::sin(rad) * ParentRadius, std::fabs(std::cos(rad)) * ParentRadius, 0});
        if (!childRotate && notRotateIdx >= 0 && notRotateIdx < child->childCount())
            child->GetChild(notRotateIdx)->SetRotation(Quaternion::identity());
    }
}

GS_REGISTRATION {
    using namespace platform;
    Register<UISectorLayout>("UISectorLayout")
        .Base<Behaviour>()
        .Doc("Fans its children out around the upward direction.")
        .Field("ParentRadius", &UISectorLayout::ParentRadius)
        .Serialized()
        .Field("MaxRadius", &UISectorLayout::MaxRadius)
        .Serialized()
        .Field("PerRadius", &UISectorLayout::PerRadius)
        .Serialized()
        .Method("RefreshLayout", Overload<void()>(&UISectorLayout::RefreshLayout))
        .Method("RefreshLayout", Overload<void(int, bool, int)>(&UISectorLayout::RefreshLayout),
                {"_activeCount", {"childRotate", false}, {"_notRotateIdx", 0}});
}
