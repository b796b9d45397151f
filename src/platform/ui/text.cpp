#include "platform/ui/text.h"

namespace platform {

Text& Text::operator=(const Text& o) {
    Graphic::operator=(o);
    m_Text = o.m_Text;
    m_FontSize = o.m_FontSize;
    m_FontStyle = o.m_FontStyle;
    m_Alignment = o.m_Alignment;
    m_LineSpacing = o.m_LineSpacing;
    m_SupportRichText = o.m_SupportRichText;
    m_HorizontalOverflow = o.m_HorizontalOverflow;
    m_VerticalOverflow = o.m_VerticalOverflow;
    m_BestFit = o.m_BestFit;
    return *this;
}

}  // namespace platform
