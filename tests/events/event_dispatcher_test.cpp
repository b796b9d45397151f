/*
 * Runs scripted scenarios against the event dispatcher and compares what listeners and the log
 * recorded with exact expectations. Small builder functions turn each scenario into a list of
 * steps, and one loop plays the steps against a dispatcher and two listeners labelled A and B.
 * Listeners append to a shared trace, which is cleared before each scenario and also receives a
 * marker before each frame, so one list shows both the order of calls and the frame they fell in.
 * Two further tests check that EventManager keeps separate listeners and that the types can be
 * found by name in the type registry.
 */
#include <gtest/gtest.h>

#include <map>
#include <optional>

#include "events_test_support.h"

namespace {

using eventstest::Listener;
using eventstest::Trace;
using platform::LogType;
using platform::Value;
using platform::ValueList;

enum class Op { Add, Remove, RemoveAll, Broadcast, Fast, Frame, Destroy, Cleanup, Count };

// One action of a scenario; which fields matter depends on op. The builders below fill it by
// position, so reordering the fields would silently or visibly break them.
struct Step {
    Op op;
    std::string who;  // listener label
    std::string event;
    std::string method;            // Add/Remove: method name
    ValueList args{};              // Broadcast/Fast
    // Add and Remove steps must set this, because the runner dereferences it without checking.
    std::optional<bool> result{};  // Add/Remove: expected return value
    int count = 0;                 // Count: expected listeners of the event
};

Step Add(std::string who, std::string event, std::string method, std::optional<bool> result = true) {
    return {Op::Add, std::move(who), std::move(event), std::move(method), {}, result};
}
Step Remove(std::string who, std::string event, std::string method, bool result) {
    return {Op::Remove, std::move(who), std::move(event), std::move(method), {}, result};
}
Step RemoveAll(std::string who) {
    return {Op::RemoveAll, std::move(who), "", ""};
}
// Only queues: the listeners run in a later Frame step, whereas Fast calls them before the step
// returns.
Step Broadcast(std::string event, ValueList args) {
    return {Op::Broadcast, "", std::move(event), "", std::move(args)};
}
Step Fast(std::string event, ValueList args) {
    return {Op::Fast, "", std::move(event), "", std::move(args)};
}
Step Frame() {
    return {Op::Frame, "", "", ""};
}
Step Destroy(std::string who) {
    return {Op::Destroy, std::move(who), "", ""};
}
Step Cleanup() {
    return {Op::Cleanup, "", "", ""};
}
// The nullopt only fills the result position so that n lands in count.
Step Count(std::string event, int n) {
    return {Op::Count, "", std::move(event), "", {}, std::nullopt, n};
}

// Fields left out of a case are empty and still checked: a case with no warnings or errors listed
// fails if one is logged.
struct Case {
    const char* name;
    std::vector<Step> steps;
    std::vector<std::string> trace{};     // "frame" marks the start of each frame
    std::vector<std::string> warnings{};  // exact
    std::vector<std::string> errors{};    // prefixes
};

// Must stay above kCases: both are initialised at run time in order of definition, and the table
// copies this value.
const Value X("x");

// Trace entries are the listener's label, a colon and what it received. In the case with two
// broadcasts, "1" is raised while only A is registered and "2" while A and B are. A is then
// removed before the frame, yet the trace is A:1, A:2, B:2, so the recipients are fixed when the
// event is raised. Destruction differs: a target destroyed before its turn is skipped even though
// the event was already queued.
const Case kCases[] = {
    {"re-registering a pair moves it to the end of the list",
     {Add("A", "e", "OnText"), Add("B", "e", "OnText"), Add("A", "e", "OnText"), Count("e", 2),
      Broadcast("e", {X}), Frame()},
     {"frame", "B:x", "A:x"}},
    {"a queued broadcast is delivered by the next frame update",
     {Add("A", "e", "OnText"), Broadcast("e", {X}), Frame(), Frame()},
     {"frame", "A:x", "frame"}},
    {"two broadcasts of a frame arrive in call order, each to the listeners of its own time",
     {Add("A", "e", "OnText"), Broadcast("e", {Value("1")}), Add("B", "e", "OnText"),
      Broadcast("e", {Value("2")}), Remove("A", "e", "OnText", true), Frame()},
     {"frame", "A:1", "A:2", "B:2"}},
    {"an event raised inside a listener arrives one frame later",
     {Add("A", "e", "Raise"), Add("B", "inner", "OnText"), Broadcast("e", {X}), Frame(), Frame()},
     {"frame", "A:raise x", "frame", "B:x"}},
    {"a throwing listener is logged, the others still run and it stays registered",
     {Add("A", "e", "Fail"), Add("B", "e", "OnText"), Broadcast("e", {X}), Frame(), Count("e", 2),
      Broadcast("e", {Value("y")}), Frame()},
     {"frame", "A:fail x", "B:x", "frame", "A:fail y", "B:y"},
     {},
     {"EventSystem::Process event=Fail \nlistener broke.",
      "EventSystem::Process event=Fail \nlistener broke."}},
    {"removing a pair that is not there returns false",
     {Remove("A", "never", "OnText", false), Add("A", "e", "OnText"), Remove("B", "e", "OnText", false),
      Remove("A", "e", "OnPair", false), Remove("A", "e", "OnText", true), Remove("A", "e", "OnText", false)},
     {}},
    {"after every listener is removed a broadcast warns of nothing and delivers nothing",
     {Add("A", "e", "OnText"), Remove("A", "e", "OnText", true), Count("e", 0), Broadcast("e", {X}),
      Fast("e", {X}), Frame()},
     {"frame"}},
    {"an event that never had a listener warns on both broadcasts",
     {Broadcast("nope", {X}), Fast("nope", {X}), Frame()},
     {"frame"},
     {"EventSystem::Broadcast event(nope) not found!", "EventSystem::Broadcast event(nope) not found!"}},
    {"a method name that does not resolve is refused and creates no list",
     {Add("A", "e", "Missing", false), Broadcast("e", {X})},
     {},
     {"EventSystem::Broadcast event(e) not found!"},
     {"EventSystem::AddListener: A (EventsTestListener) not found method[Missing]"}},
    {"RemoveListener(obj) removes the target from every event",
     {Add("A", "e", "OnText"), Add("A", "f", "OnText"), Add("B", "e", "OnText"), RemoveAll("A"),
      Count("f", 0), Broadcast("e", {X}), Frame()},
     {"frame", "B:x"}},
    {"a target destroyed by an earlier listener of the same delivery is skipped, then purged",
     {Add("A", "e", "Kill"), Add("B", "e", "OnText"), Broadcast("e", {Value("B")}), Frame(), Count("e", 1)},
     {"frame", "A:kill B"}},
    {"a destroyed target is skipped at delivery and purged",
     {Add("A", "e", "OnText"), Add("B", "e", "OnText"), Broadcast("e", {X}), Destroy("A"), Frame(),
      Count("e", 1)},
     {"frame", "B:x"}},
    {"an immediate broadcast calls at once and its listener may register and broadcast again",
     {Add("A", "e", "Reenter"), Fast("e", {X}), Count("late", 1)},
     {"A:reenter x", "A:x+"}},
    {"arguments are spread over the parameters; a wrong count is that listener's failure",
     {Add("A", "e", "OnPair"), Add("B", "e", "OnText"), Broadcast("e", {Value(7), X}), Frame(),
      Broadcast("e", {X}), Frame()},
     {"frame", "A:7x", "frame", "B:x"},
     {},
     {"EventSystem::Process event=OnText \n", "EventSystem::Process event=OnPair \n"}},
    {"Cleanup forgets the listeners and the queue",
     {Add("A", "e", "OnText"), Broadcast("e", {X}), Cleanup(), Frame(), Broadcast("e", {X})},
     {"frame"},
     {"EventSystem::Broadcast event(e) not found!"}},
};

TEST(EventDispatcherTest, Cases) {
    eventstest::RegisterListener();
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        // The world lives for one iteration, so each case starts with its own world and its own A
        // and B.
        platform::World world;
        world.SetClock(platform::ClockMode::Virtual);
        Trace().clear();
        eventstest::LogCapture log;
        EventDispatcher* dispatcher = EventDispatcher::CreateInstance();
        // Steps may name only A or B. Looking up another label with operator[] would insert a null
        // pointer, which the step would then use.
        std::map<std::string, Listener*> who{{"A", eventstest::MakeListener("A")},
                                             {"B", eventstest::MakeListener("B")}};
        for (std::size_t i = 0; i < c.steps.size(); ++i) {
            const Step& s = c.steps[i];
            SCOPED_TRACE("step " + std::to_string(i));
            switch (s.op) {
                case Op::Add:
                    // Adding a pair that is already present also returns true; the re-registering
                    // case relies on this and then expects a count of 2, not 3.
                    EXPECT_EQ(dispatcher->AddListener(s.event, who[s.who], s.method), *s.result);
                    break;
                case Op::Remove:
                    EXPECT_EQ(dispatcher->RemoveListener(s.event, who[s.who], s.method), *s.result);
                    break;
                case Op::RemoveAll:
                    EXPECT_TRUE(dispatcher->RemoveListener(who[s.who]));
                    break;
                case Op::Broadcast:
                    dispatcher->Broadcast(s.event, s.args);
                    break;
                case Op::Fast:
                    dispatcher->BroadcastFast(s.event, s.args);
                    break;
                case Op::Frame:
                    // The marker goes in before the step, so deliveries of that frame follow it.
                    // Entries ahead of the first marker come from immediate broadcasts, as in the
                    // Reenter case.
                    Trace().push_back("frame");
                    world.Step();
                    break;
                case Op::Destroy:
                    // Destroys the whole scene object, not just the listener component. The map
                    // keeps its old pointer, so a later step of the same case must not name this
                    // label.
                    platform::Object::DestroyImmediate(&who[s.who]->sceneObject());
                    break;
                case Op::Cleanup:
                    dispatcher->Cleanup();
                    break;
                case Op::Count:
                    EXPECT_EQ(dispatcher->core().ListenerCount(s.event), s.count);
                    break;
            }
        }
        EXPECT_EQ(Trace(), c.trace);
        EXPECT_EQ(log.Of(LogType::Warning), c.warnings);
        const auto errors = log.Of(LogType::Error);
        // Stops here on a mismatch, because the loop below indexes c.errors by the position in
        // errors.
        ASSERT_EQ(errors.size(), c.errors.size());
        // With a start position of 0, rfind can match only at index 0, so this is a prefix test.
        // The rest of a message, such as the text after "event=OnText \n", is left unchecked.
        for (std::size_t i = 0; i < errors.size(); ++i)
            EXPECT_EQ(errors[i].rfind(c.errors[i], 0), 0u) << errors[i];
    }
}

// Same design, own table and own log prefix.
TEST(EventDispatcherTest, EventManagerHasItsOwnTableAndPrefix) {
    eventstest::RegisterListener();
    platform::World world;
    world.SetClock(platform::ClockMode::Virtual);
    Trace().clear();
    eventstest::LogCapture log;
    Listener* a = eventstest::MakeListener("A");
    ASSERT_TRUE(EventDispatcher::instance()->AddListener("e", a, "OnText"));
    // The listener for "e" was added to the dispatcher only, so the expected warning proves that
    // the manager does not look in the dispatcher's table.
    EventManager::instance()->Broadcast("e", {X});
    EXPECT_FALSE(EventManager::instance()->AddListener("e", a, "Nope"));
    EXPECT_EQ(log.Of(LogType::Warning),
              std::vector<std::string>{"EventManager::Broadcast event(e) not found!"});
    EXPECT_EQ(
        log.Of(LogType::Error),
        std::vector<std::string>{"EventManager::AddListener: A (EventsTestListener) not found method[Nope]"});
    // The same listener now hears "e" from both, through OnPair here and OnText there, so the
    // trace shows which one delivered.
    ASSERT_TRUE(EventManager::instance()->AddListener("e", a, "OnPair"));
    EventManager::instance()->Broadcast("e", {Value(1), Value("m")});
    // Raised after the manager's event yet expected first in the trace, so the order between the
    // two does not follow the order of the calls.
    EventDispatcher::instance()->Broadcast("e", {Value("d")});
    world.Step();
    EXPECT_EQ(Trace(), (std::vector<std::string>{"A:d", "A:1m"}))
        << "both deliver in the frame, each to its own listeners (the dispatcher was created first)";
}

// The dispatcher's registration is what scripts and scene files see.
TEST(EventDispatcherTest, RegisteredForScripts) {
    // Nothing is registered in this test, so the lookups succeed only if the types are already in
    // the registry.
    const auto* type = platform::TypeRegistry::Instance().Find("EventDispatcher");
    ASSERT_NE(type, nullptr);
    // The two overloads are the one taking event, target and method, and the one taking only a
    // target; the cases above use both.
    EXPECT_EQ(type->FindMethods("RemoveListener").size(), 2u);
    EXPECT_NE(type->FindProperty("instance"), nullptr);
    EXPECT_NE(platform::TypeRegistry::Instance().Find("EventManager"), nullptr);
    const auto* names = platform::TypeRegistry::Instance().Find("EventNameDefine");
    ASSERT_NE(names, nullptr);
    // The property's value is expected to equal its own name, so a script reading it gets the
    // string to use as the event name.
    EXPECT_EQ(names->FindProperty("SET_JoystickValue")->Get().AsString(), "SET_JoystickValue");
}

}  // namespace
