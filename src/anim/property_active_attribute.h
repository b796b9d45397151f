#pragma once
// Scene-authoring decoration: show the decorated field only when another field compares as asked with a
// value. No run-time behaviour; the comparison values are fixed because authored data stores them.
#include <string>

struct PropertyActiveAttribute {
    enum class CompareType { Equal = 0, NonEqual = 1, Less = 2, LessEqual = 3, More = 4, MoreEqual = 5 };
    std::string field;
    CompareType compareType = CompareType::Equal;
    double compareValue = 0.0;
};
