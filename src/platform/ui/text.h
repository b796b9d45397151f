/*
 * Holds a string together with its font, size, style, alignment and overflow settings. The setters
 * only store their value, with negative sizes raised to zero, and notify nobody, so code that uses
 * the settings has to read them again through the getters to see a change.
 */
#pragma once
// A UI text element: the string and how it is set.
#include <cstdint>
#include <string>

#include "platform/core/ref.h"
#include "platform/ui/graphic.h"

namespace platform {

// Values are fixed: scenes and scripts pass them as numbers.
enum class TextAnchor : std::int32_t {
    // Numbered row by row: the row times three plus the column, so MiddleRight is 1 * 3 + 2 = 5.
    UpperLeft = 0,
    UpperCenter = 1,
    UpperRight = 2,
    MiddleLeft = 3,
    MiddleCenter = 4,
    MiddleRight = 5,
    LowerLeft = 6,
    LowerCenter = 7,
    LowerRight = 8,
};
// Bold and Italic occupy separate bits, so BoldAndItalic is 1 | 2 = 3.
enum class FontStyle : std::int32_t { Normal = 0, Bold = 1, Italic = 2, BoldAndItalic = 3 };
enum class HorizontalWrapMode : std::int32_t { Wrap = 0, Overflow = 1 };
// Zero is the confining mode in both overflow enums, and Text starts with it in each direction.
enum class VerticalWrapMode : std::int32_t { Truncate = 0, Overflow = 1 };

class Text : public Graphic {
public:
    Text() = default;
    Text& operator=(const Text& o);

    const std::string& text() const { return m_Text; }
    // Taken by value and moved, so a caller passing a temporary hands over its buffer without a
    // copy.
    void SetText(std::string text) { m_Text = std::move(text); }
    int fontSize() const { return m_FontSize; }
    // A size of -3 is stored as 0; zero itself is accepted.
    void SetFontSize(int size) { m_FontSize = size < 0 ? 0 : size; }
    FontStyle fontStyle() const { return m_FontStyle; }
    void SetFontStyle(FontStyle style) { m_FontStyle = style; }
    TextAnchor alignment() const { return m_Alignment; }
    void SetAlignment(TextAnchor anchor) { m_Alignment = anchor; }
    float lineSpacing() const { return m_LineSpacing; }
    void SetLineSpacing(float spacing) { m_LineSpacing = spacing; }
    bool supportRichText() const { return m_SupportRichText; }
    void SetSupportRichText(bool value) { m_SupportRichText = value; }
    HorizontalWrapMode horizontalOverflow() const { return m_HorizontalOverflow; }
    void SetHorizontalOverflow(HorizontalWrapMode mode) { m_HorizontalOverflow = mode; }
    VerticalWrapMode verticalOverflow() const { return m_VerticalOverflow; }
    void SetVerticalOverflow(VerticalWrapMode mode) { m_VerticalOverflow = mode; }
    bool resizeTextForBestFit() const { return m_BestFit; }
    void SetResizeTextForBestFit(bool value) { m_BestFit = value; }
    int resizeTextMinSize() const { return m_BestFitMin; }
    // The minimum and maximum are limited separately and never compared, so they can be set in
    // either order.
    void SetResizeTextMinSize(int size) { m_BestFitMin = size < 0 ? 0 : size; }
    int resizeTextMaxSize() const { return m_BestFitMax; }
    void SetResizeTextMaxSize(int size) { m_BestFitMax = size < 0 ? 0 : size; }
    // The font (a Font of the text module); null uses the built-in font.
    Object* font() const { return m_Font.Get(); }
    // Held as a plain Object, so this header needs no font type, and the kind of object is not
    // checked here.
    void SetFont(Object* font) { m_Font = Ref<Object>(font); }

private:
    std::string m_Text;
    int m_FontSize = 14;
    FontStyle m_FontStyle = FontStyle::Normal;
    TextAnchor m_Alignment = TextAnchor::UpperLeft;
    float m_LineSpacing = 1.0f;
    bool m_SupportRichText = true;
    HorizontalWrapMode m_HorizontalOverflow = HorizontalWrapMode::Wrap;
    VerticalWrapMode m_VerticalOverflow = VerticalWrapMode::Truncate;
    bool m_BestFit = false;
    int m_BestFitMin = 10;
    int m_BestFitMax = 40;
    Ref<Object> m_Font;
};

}  // namespace platform
