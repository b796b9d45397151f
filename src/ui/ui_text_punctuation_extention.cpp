/*
 * Rewrites a string so that punctuation does not open a wrapped line, by laying it out, moving one
 * character down and laying it out again. ProcessText does the work on code points and the other
 * two entry points wrap it. The result fits only the rectangle and font settings the component has
 * at the time of the call, so a resized text needs processing again from the original string.
 */
#include "ui/ui_text_punctuation_extention.h"

#include <vector>

#include "platform/reflect/type_builder.h"
#include "platform/text/text_generator.h"
#include "platform/text/text_layout.h"
#include "platform/ui/text.h"

namespace {

using Codepoints = std::vector<std::uint32_t>;

// The text cut into lines as the component lays it out for its rectangle now.
std::vector<Codepoints> Lines(const Codepoints& text, platform::Text& component) {
    platform::TextGenerator gen;
    gen.Populate(platform::TextGenerator::Encode(text),
                 platform::TextLayout::GetGenerationSettings(component));
    std::vector<Codepoints> lines;
    const auto& info = gen.lines();
    for (std::size_t k = 0; k < info.size(); ++k) {
        // Line starts are used as indices into the code points, and a line runs up to the start of
        // the next one; the last runs to the end of the text.
        const std::size_t from = static_cast<std::size_t>(info[k].startCharIdx);
        const std::size_t to =
            k + 1 < info.size() ? static_cast<std::size_t>(info[k + 1].startCharIdx) : text.size();
        // Start indices that do not fit the text end the cutting here, before they could form an
        // invalid iterator range.
        if (from > text.size() || to < from) break;
        lines.emplace_back(text.begin() + from, text.begin() + std::min(to, text.size()));
    }
    return lines;
}

}  // namespace

bool UITextPunctuationExtention::IsPunctuation(std::uint32_t c) {
    switch (c) {
        case 0x2C:
        case 0x2E:
        case 0x3B:
        case 0x21:
        case 0x3F:
        case 0xFF0C:
        case 0x3002:
        case 0xFF01:
        case 0xFF1F:
        case 0x3001:
            return true;
        default:
            return false;
    }
}

std::string UITextPunctuationExtention::ProcessText(const std::string& originalText,
                                                    platform::Text& textComponent) {
    // Decoding first makes a full-width mark a single element, so front, back and insert never
    // split a character.
    Codepoints text = platform::TextGenerator::Decode(originalText);
    std::vector<Codepoints> lines = Lines(text, textComponent);
    // Each change adds a line break, so the scan ends; the bound keeps a pathological layout from looping.
    int guard = static_cast<int>(text.size()) * 2 + 8;
    // The scan begins at the second line because the first has no line before it to borrow from.
    for (std::size_t idx = 1; idx < lines.size() && guard-- > 0; ++idx) {
        Codepoints& line = lines[idx];
        Codepoints& prev = lines[idx - 1];
        if (line.empty() || !IsPunctuation(line.front()) || prev.empty()) continue;
        const std::uint32_t c = prev.back();
        // The lines "abcd" and ",ef" become "abc\n" and "d,ef". The text grows by one element, as
        // the break takes the place of the moved character.
        prev.back() = '\n';
        line.insert(line.begin(), c);
        // The lines are joined again because the moved character can change the wrapping of
        // everything after it.
        text.clear();
        for (const auto& l : lines) text.insert(text.end(), l.begin(), l.end());
        // This replaces the vector that line and prev refer into, so neither may be used after it.
        lines = Lines(text, textComponent);
    }
    return platform::TextGenerator::Encode(text);
}

void UITextPunctuationExtention::SetPunctuationText(platform::Text& targetText,
                                                    const std::string& originalText) {
    // The layout is measured on the target before its text is replaced; only its settings matter,
    // not the string it holds.
    targetText.SetText(ProcessText(originalText, targetText));
}

std::string UITextPunctuationExtention::GetPunctuationText(platform::Text& targetText,
                                                           const std::string& originalText) {
    return ProcessText(originalText, targetText);
}

GS_REGISTRATION {
    using namespace platform;
    Register<UITextPunctuationExtention>("UITextPunctuationExtention")
        .Static()
        .Doc("Keeps punctuation marks from starting a line of a text.")
        .StaticMethod("ProcessText",
                      [](const std::string& s, Text* t) {
                          // A null component leaves nothing to measure against, so the string
                          // comes back unchanged.
                          return t ? UITextPunctuationExtention::ProcessText(s, *t) : s;
                      },
                      {"originalText", "textComponent"})
        .StaticMethod("SetPunctuationText",
                      [](Text* t, const std::string& s) {
                          if (t) UITextPunctuationExtention::SetPunctuationText(*t, s);
                      },
                      {"targetText", "originalText"})
        .StaticMethod("GetPunctuationText",
                      [](Text* t, const std::string& s) {
                          return t ? UITextPunctuationExtention::GetPunctuationText(*t, s) : s;
                      },
                      {"targetText", "originalText"});
}
