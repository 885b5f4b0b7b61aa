// The one key script for answering a field on the in-memory platform: Ctrl+X empties the field, then
// the text; a text that fills the field ends the input by itself, a shorter one ends with Enter.
#pragma once
#include <cstddef>
#include <string>
#include <vector>

#include "platform/fake/fake_platform.h"

namespace support {

inline void AnswerField(std::vector<fake::Step>& steps, const std::string& text, std::size_t width) {
    steps.push_back(fake::Key(24));
    for (char c : text) steps.push_back(fake::Key(static_cast<uint8_t>(c)));
    if (text.size() < width) steps.push_back(fake::Enter);
}

inline std::vector<fake::Step> AnswerField(const std::string& text, std::size_t width) {
    std::vector<fake::Step> steps;
    AnswerField(steps, text, width);
    return steps;
}

}  // namespace support
