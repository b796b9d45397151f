#pragma once
// Condition tasks over one shared boolean of the tree.
#include "platform/behaviortree/task.h"

class SimpleBoolComparison : public platform::bt::Conditional {
public:
    SimpleBoolComparison() { AddVariable(simpleBool); }
    platform::bt::SharedBool simpleBool;
    // Success when simpleBool is true, else Failure.
    platform::bt::TaskStatus OnUpdate() override;
};

class SimpleBoolComparisonInverter : public platform::bt::Conditional {
public:
    SimpleBoolComparisonInverter() { AddVariable(simpleBool); }
    platform::bt::SharedBool simpleBool;
    // Failure when simpleBool is true, else Success.
    platform::bt::TaskStatus OnUpdate() override;
};
