/*
 * Checks Value by itself, without the type registry: how it holds objects and containers, how it
 * converts to and from C++ types, and how a Delegate treats the Value its callable returns.
 * Conversions that would lose meaning are expected to throw ReflectError, while a missing result
 * or an empty delegate gives the default of the return type.
 */
#include <gtest/gtest.h>

#include "platform/core/scene_object.h"
#include "platform/core/world.h"
#include "platform/reflect/convert.h"
#include "platform/reflect/delegate.h"
#include "platform/reflect/value.h"

using namespace platform;

// A Value does not keep its object alive: after destruction it reads as null instead of leaving a
// dangling pointer.
TEST(Value, ObjectReferencesAreWeak) {
    World world;
    SceneObject* go = SceneObject::CreateObject("a");
    Value v(go);
    EXPECT_EQ(v.AsObject(), go);
    EXPECT_EQ(FromValue<SceneObject*>(v), go);
    Object::DestroyImmediate(go);
    EXPECT_EQ(v.AsObject(), nullptr);
    EXPECT_EQ(FromValue<SceneObject*>(v), nullptr);
}

TEST(Value, ListsAndMapsCopyOnWrite) {
    Value a(ValueList{1, 2});
    Value b = a;
    // Asking for the mutable list is the moment b parts from a, so a keeps two elements.
    b.MutableList().push_back(3);
    EXPECT_EQ(a.AsList().size(), 2u);
    EXPECT_EQ(b.AsList().size(), 3u);
    Value m(ValueMap{{"k", Value("v")}});
    EXPECT_EQ(m.Find("k")->AsString(), "v");
    EXPECT_EQ(m.Find("x"), nullptr);
    EXPECT_EQ(Value(ValueList{1, 2}), Value(ValueList{1, 2}));
    // Equality looks at the kind too, so an int and a float of the same size differ.
    EXPECT_NE(Value(1), Value(1.0));
}

TEST(Value, ConversionsRoundTrip) {
    std::map<std::string, std::vector<int>> m{{"a", {1, 2}}};
    EXPECT_EQ(FromValue<decltype(m)>(ToValue(m)), m);
    std::optional<int> none;
    EXPECT_TRUE(ToValue(none).IsNil());
    EXPECT_EQ(FromValue<std::optional<int>>(Value()), std::nullopt);
    EXPECT_EQ(FromValue<std::optional<int>>(Value(4)), 4);
    EXPECT_EQ(FromValue<float>(Value(3)), 3.0f);
    // Works because 3.0 is whole.
    EXPECT_EQ(FromValue<int>(Value(3.0)), 3);
    EXPECT_EQ(FromValue<Vector2>(Value(Vector3(1, 2, 3))), Vector2(1, 2));
    Color32 c(1, 2, 3, 4);
    EXPECT_EQ(FromValue<Color32>(ToValue(c)), c);
    EXPECT_THROW(FromValue<Color>(ToValue(c)), ReflectError);
    std::function<int(int)> twice = [](int x) { return x * 2; };
    Value f = ToValue(twice);
    EXPECT_EQ(FromValue<std::function<int(int)>>(f)(21), 42);
}

TEST(Value, DelegateResults) {
    int calls = 0;
    Callable nothing = Callable::FromFunction([&](std::span<const Value>) {
        ++calls;
        return Value();
    });
    EXPECT_FALSE(Delegate<bool()>(nothing)()) << "a function returning nothing reads as false";
    Callable text = Callable::FromFunction([](std::span<const Value>) { return Value("x"); });
    Delegate<bool()> wrong(text);
    EXPECT_THROW(wrong(), ReflectError) << "a wrong result type is an error";
    EXPECT_EQ(Delegate<int(int)>()(5), 0) << "an empty delegate is not called";
    // Only the first delegate uses the counting callable, and it ran once.
    EXPECT_EQ(calls, 1);
}
