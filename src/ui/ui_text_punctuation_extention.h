#pragma once
// Keeps the ten punctuation marks that may not start a line from starting one: the character before such a
// mark moves down with it and an explicit line break takes its place (repeated until no line starts so).
#include <cstdint>
#include <string>

namespace platform {
class Text;
}

class UITextPunctuationExtention {
public:
    // , . ; ! ? and the full-width ， 。 ！ ？ 、
    static bool IsPunctuation(std::uint32_t codepoint);
    static std::string ProcessText(const std::string& originalText, platform::Text& textComponent);
    static void SetPunctuationText(platform::Text& targetText, const std::string& originalText);
    static std::string GetPunctuationText(platform::Text& targetText, const std::string& originalText);
};
