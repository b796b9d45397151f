#pragma once
// What a layout group should make of one child: minimum, preferred and flexible sizes (-1: not given), or
// nothing at all (ignoreLayout).
#include "platform/core/behaviour.h"

namespace platform {

class RectTransform;

class LayoutElement : public Behaviour {
public:
    LayoutElement& operator=(const LayoutElement& o);

    bool ignoreLayout() const { return m_Ignore; }
    void SetIgnoreLayout(bool v);
    float minWidth() const { return m_MinWidth; }
    void SetMinWidth(float v);
    float minHeight() const { return m_MinHeight; }
    void SetMinHeight(float v);
    float preferredWidth() const { return m_PreferredWidth; }
    void SetPreferredWidth(float v);
    float preferredHeight() const { return m_PreferredHeight; }
    void SetPreferredHeight(float v);
    float flexibleWidth() const { return m_FlexibleWidth; }
    void SetFlexibleWidth(float v);
    float flexibleHeight() const { return m_FlexibleHeight; }
    void SetFlexibleHeight(float v);

    void OnEnable() override;
    void OnDisable() override;

private:
    void Changed();
    bool m_Ignore = false;
    float m_MinWidth = -1, m_MinHeight = -1, m_PreferredWidth = -1, m_PreferredHeight = -1;
    float m_FlexibleWidth = -1, m_FlexibleHeight = -1;
};

}  // namespace platform
