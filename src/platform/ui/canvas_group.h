#pragma once
// Alpha, interactability and raycast blocking for a whole UI subtree.
//
// Groups combine down the hierarchy: alpha multiplies, interactable and blocksRaycasts must hold for every
// enabled group up to (and including) the first one that ignores its parents' groups.
#include "platform/core/behaviour.h"

namespace platform {

class CanvasGroup : public Behaviour {
public:
    CanvasGroup() = default;
    CanvasGroup& operator=(const CanvasGroup& o);

    float alpha() const { return m_Alpha; }
    void SetAlpha(float alpha);  // clamped to 0..1
    bool interactable() const { return m_Interactable; }
    void SetInteractable(bool value) { m_Interactable = value; }
    bool blocksRaycasts() const { return m_BlocksRaycasts; }
    void SetBlocksRaycasts(bool value) { m_BlocksRaycasts = value; }
    bool ignoreParentGroups() const { return m_IgnoreParentGroups; }
    void SetIgnoreParentGroups(bool value) { m_IgnoreParentGroups = value; }

    // What the groups at and above a transform make of it.
    static float GroupAlpha(const Transform& at);
    static bool GroupInteractable(const Transform& at);
    static bool GroupBlocksRaycasts(const Transform& at);

private:
    float m_Alpha = 1.0f;
    bool m_Interactable = true;
    bool m_BlocksRaycasts = true;
    bool m_IgnoreParentGroups = false;
};

}  // namespace platform
