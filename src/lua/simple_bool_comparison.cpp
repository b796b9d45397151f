/*
 * Two leaf conditions that map one shared boolean to a task status, the second with the outcomes
 * swapped, and their registration for reflection.
 */
#include "lua/simple_bool_comparison.h"

#include "platform/reflect/type_builder.h"

platform::bt::TaskStatus SimpleBoolComparison::OnUpdate() {
    // Value() is read on each call, so a change to the shared variable counts from the next
    // OnUpdate.
    return simpleBool.Value() ? platform::bt::TaskStatus::Success : platform::bt::TaskStatus::Failure;
}

platform::bt::TaskStatus SimpleBoolComparisonInverter::OnUpdate() {
    return simpleBool.Value() ? platform::bt::TaskStatus::Failure : platform::bt::TaskStatus::Success;
}

void RegisterSimpleBoolComparisonTypes() {
    using namespace platform;
    // The getter returns the plain bool behind the shared variable; no setter is registered.
    Register<SimpleBoolComparison>("SimpleBoolComparison")
        .Doc("Behaviour-tree condition: Success when the shared boolean simpleBool is true.")
        .Property("simpleBool", [](const SimpleBoolComparison& t) { return t.simpleBool.Value(); });
    Register<SimpleBoolComparisonInverter>("SimpleBoolComparisonInverter")
        .Doc("Behaviour-tree condition: Failure when the shared boolean simpleBool is true.")
        .Property("simpleBool", [](const SimpleBoolComparisonInverter& t) { return t.simpleBool.Value(); });
}
