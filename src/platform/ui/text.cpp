/*
 * Copies text elements and describes them to the type registry. The enum tables repeat the numeric
 * values declared in the header, and each property is bound to a getter and a setter, so a value
 * written through a registered setter meets the same limits as one set from C++.
 */
#include "platform/ui/text.h"
#include "platform/reflect/type_builder.h"

namespace platform {

// Takes the string and the settings as stored, without going through the setters, since the
// source's sizes were already limited when they were set. A field added to the class must be added
// here as well, or the target of an assignment keeps its old value for it.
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
    m_BestFitMin = o.m_BestFitMin;
    m_BestFitMax = o.m_BestFitMax;
    m_Font = o.m_Font;
    return *this;
}

// The numbers here must stay in step with the enums in the header; LowerRight, for example, is 8
// in both. The font property, unlike the others of Text, is not marked as serialized.
GS_REGISTRATION {
    RegisterEnum<TextAnchor>("TextAnchor", {{"UpperLeft", 0},
                                            {"UpperCenter", 1},
                                            {"UpperRight", 2},
                                            {"MiddleLeft", 3},
                                            {"MiddleCenter", 4},
                                            {"MiddleRight", 5},
                                            {"LowerLeft", 6},
                                            {"LowerCenter", 7},
                                            {"LowerRight", 8}});
    RegisterEnum<FontStyle>("FontStyle", {{"Normal", 0}, {"Bold", 1}, {"Italic", 2}, {"BoldAndItalic", 3}});
    RegisterEnum<HorizontalWrapMode>("HorizontalWrapMode", {{"Wrap", 0}, {"Overflow", 1}});
    RegisterEnum<VerticalWrapMode>("VerticalWrapMode", {{"Truncate", 0}, {"Overflow", 1}});
    Register<Text>("Text")
        .Base<Graphic>()
        .Doc("A UI text element.")
        .Property("resizeTextMinSize", &Text::resizeTextMinSize, &Text::SetResizeTextMinSize)
        .Serialized()
        .Property("resizeTextMaxSize", &Text::resizeTextMaxSize, &Text::SetResizeTextMaxSize)
        .Serialized()
        .Property("font", &Text::font, &Text::SetFont)
        .Property("text", &Text::text, &Text::SetText)
        .Serialized()
        .Property("fontSize", &Text::fontSize, &Text::SetFontSize)
        .Serialized()
        .Property("fontStyle", &Text::fontStyle, &Text::SetFontStyle)
        .Serialized()
        .Property("alignment", &Text::alignment, &Text::SetAlignment)
        .Serialized()
        .Property("lineSpacing", &Text::lineSpacing, &Text::SetLineSpacing)
        .Serialized()
        .Property("supportRichText", &Text::supportRichText, &Text::SetSupportRichText)
        .Serialized()
        .Property("horizontalOverflow", &Text::horizontalOverflow, &Text::SetHorizontalOverflow)
        .Serialized()
        .Property("verticalOverflow", &Text::verticalOverflow, &Text::SetVerticalOverflow)
        .Serialized()
        .Property("resizeTextForBestFit", &Text::resizeTextForBestFit, &Text::SetResizeTextForBestFit)
        .Serialized();
}

}  // namespace platform
