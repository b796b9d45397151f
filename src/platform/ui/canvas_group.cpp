/*
 * Answers what the canvas groups on an object and its ancestors add up to for alpha,
 * interactability and raycast blocking. The three static queries share one upward walk and differ
 * in the visitor they pass: alpha multiplies along the whole walk, while the two flags end it at
 * the first false. Nothing is cached, so a query reads the hierarchy as it stands.
 */
#include "platform/ui/canvas_group.h"

#include <algorithm>

#include "platform/core/transform.h"
#include "platform/reflect/type_builder.h"

namespace platform {
namespace {

// Visits the enabled groups from `at` upwards until one ignores its parents; visit returns false to stop.
template <class Visit>
void WalkGroups(const Transform& at, Visit&& visit) {
    for (const Transform* t = &at; t; t = t->parent()) {
        bool stop = false;
        for (CanvasGroup* g : t->GetComponents<CanvasGroup>()) {
            if (!g->enabled()) continue;
            if (!visit(*g)) return;
            // Acted on only after the inner loop, so other enabled groups on the same object still
            // count. A disabled group is skipped above and cannot cut off the parents.
            stop = stop || g->ignoreParentGroups();
        }
        if (stop) return;
    }
}

}  // namespace

CanvasGroup& CanvasGroup::operator=(const CanvasGroup& o) {
    Behaviour::operator=(o);
    m_Alpha = o.m_Alpha;
    m_Interactable = o.m_Interactable;
    m_BlocksRaycasts = o.m_BlocksRaycasts;
    m_IgnoreParentGroups = o.m_IgnoreParentGroups;
    return *this;
}

void CanvasGroup::SetAlpha(float alpha) {
    m_Alpha = std::clamp(alpha, 0.0f, 1.0f);
}

float CanvasGroup::GroupAlpha(const Transform& at) {
    float alpha = 1.0f;
    WalkGroups(at, [&](const CanvasGroup& g) {
        // 0.5 on the object and 0.5 on its parent give 0.25; with no enabled group the result
        // stays 1.
        alpha *= g.alpha();
        return true;
    });
    return alpha;
}

bool CanvasGroup::GroupInteractable(const Transform& at) {
    bool result = true;
    WalkGroups(at, [&](const CanvasGroup& g) {
        // After one false no later group can change the answer, so returning it ends the walk.
        result = g.interactable();
        return result;
    });
    return result;
}

bool CanvasGroup::GroupBlocksRaycasts(const Transform& at) {
    bool result = true;
    WalkGroups(at, [&](const CanvasGroup& g) {
        result = g.blocksRaycasts();
        return result;
    });
    return result;
}

void RegisterCanvasGroupTypes() {
    Register<CanvasGroup>("CanvasGroup")
        .Base<Behaviour>()
        .Doc("Alpha, interactability and raycast blocking for a whole UI subtree.")
        .Property("alpha", &CanvasGroup::alpha, &CanvasGroup::SetAlpha)
        .Serialized()
        .Property("interactable", &CanvasGroup::interactable, &CanvasGroup::SetInteractable)
        .Serialized()
        .Property("blocksRaycasts", &CanvasGroup::blocksRaycasts, &CanvasGroup::SetBlocksRaycasts)
        .Serialized()
        .Property("ignoreParentGroups", &CanvasGroup::ignoreParentGroups, &CanvasGroup::SetIgnoreParentGroups)
        .Serialized();
}

}  // namespace platform
