/*
 * Drives the reflection registry the way a script would: C++ types are described to it once, then
 * looked up by name and used through TypeInfo, PropertyInfo and MethodInfo, with arguments and
 * results travelling as Value. Probe covers instance members, Picker covers static overloads, and
 * the Tagged family covers base members reached through a shifted pointer. The fixture registers
 * everything before its first lookup, and each test gets its own World, while the registry and
 * Picker::s_Counter last for the whole process. Failures surface as ReflectError, and the tests
 * compare the message text, so rewording an error or renaming a registered parameter breaks them.
 */
#include <gtest/gtest.h>

#include "platform/core/behaviour.h"
#include "platform/core/component_factory.h"
#include "platform/core/scene_object.h"
#include "platform/core/transform.h"
#include "platform/core/world.h"
#include "platform/math/math_types.h"
#include "platform/reflect/delegate.h"
#include "platform/reflect/reflect_module.h"
#include "platform/reflect/type_builder.h"
#include "platform/reflect/type_registry.h"

using namespace platform;

namespace {

// The gap between 0 and 5 is used by the tests: 5 must map to Angry rather than to an index, and 3
// must have no name.
enum class Mood { Calm = 0, Angry = 5 };
enum class Weather { Sun = 0, Rain = 1 };

// Deriving instead of using an alias gives the signature a C++ type of its own, which is what lets
// it be registered as "ProbeCallback". The inherited constructors let it be built straight from a
// Callable.
struct ProbeCallback : Delegate<int(int, const std::string&)> {
    using Delegate::Delegate;
};

// Has one member for each kind of binding: plain fields, an enum, an object pointer, a list, a
// delegate, a const field, a getter and setter pair, and overloaded methods. The starting values
// matter, since expected results such as 13 and 14 are worked out from hp = 10.
class Probe : public Behaviour {
public:
    int hp = 10;
    float speed = 1.5f;
    Mood mood = Mood::Calm;
    Transform* target = nullptr;
    std::vector<int> numbers;
    ProbeCallback callback;
    // Being const is what makes the registered property read-only; setting it is expected to fail
    // with "Probe.maxHp is read-only".
    const int maxHp = 100;

    // Changes hp as well as returning it, so repeated calls add up: from 10, Add(1, 2) gives 13
    // and a second identical call would give 16.
    int Add(int a, int b) { return hp += a + b; }
    std::string Describe() const { return "probe"; }
    std::string Describe(const std::string& prefix) const { return prefix + "probe"; }
    // Tests the delegate before calling it, so -1 means that nothing callable was there. The
    // object's name goes along as the second argument, which shows that both parameters reach the
    // callee in order.
    int CallBack(int v) { return callback ? callback(v, name()) : -1; }
    float Speed() const { return speed; }
    // Negative speeds become 0, so a write through "clampedSpeed" can be told apart from one that
    // goes straight to the "speed" field.
    void SetSpeed(float s) { speed = s < 0 ? 0 : s; }
    // Taking a reference leaves no way to express null, so the binding has to refuse nil before
    // this body runs.
    std::string Follow(const Transform& t) { return t.name(); }
};

// A base whose Object part is not at its start, and two types derived from it.
struct Padding {
    virtual ~Padding() = default;
    int pad[3] = {1, 2, 3};
};
// With Padding listed first, the Behaviour part usually sits at a nonzero offset, and converting a
// Tagged* to Object* changes the address. Code that merely reinterpreted the pointer would read
// tag from the wrong place.
class Tagged : public Padding, public Behaviour {
public:
    int tag = 0;
};
class TaggedA : public Tagged {};
class TaggedB : public Tagged {
public:
    double more[4] = {};
};

// Each Pick function returns the names of its parameter types, so the returned string tells which
// overload was chosen.
struct Picker {
    static std::string PickInt(int) { return "int"; }
    static std::string PickFloat(float) { return "float"; }
    static std::string PickString(const std::string&) { return "string"; }
    static std::string PickIntInt(int, int) { return "int,int"; }
    static std::string PickIntFloat(int, float) { return "int,float"; }
    static std::string PickV2(Vector2) { return "Vector2"; }
    static std::string PickV3(const Vector3&) { return "Vector3"; }
    static std::string PickMood(Mood) { return "Mood"; }
    static std::string PickProbe(Probe*) { return "Probe"; }
    // Appends sep + a as many times as asked, so the result holds times + 1 copies of a: ("a",
    // "+", 3) gives "a+a+a+a". Zero or a negative count returns a alone.
    static std::string Join(const std::string& a, const std::string& sep, int times) {
        std::string out = a;
        for (int i = 0; i < times; ++i) out += sep + a;
        return out;
    }
    // The 8-bit parameter holds -128 to 127, so an argument of 300 is a whole number that still
    // has to be refused by range.
    static std::int8_t Small(std::int8_t v) { return v; }
    // Shared by the whole process, unlike the objects of a test: the value 7 written by the static
    // field test stays until something else writes it.
    static int s_Counter;
};
int Picker::s_Counter = 3;

// Names, defaults and order given here are visible in the expected messages and signatures. Mood
// is registered inside Probe and so becomes "Probe.Mood", while Weather stands on its own.
void RegisterTestTypes() {
    RegisterEnum<Weather>("Weather", {{"Sun", 0}, {"Rain", 1}});
    // The names are matched to the signature by position: "value" labels the int and "name" the
    // string.
    RegisterDelegate<ProbeCallback>("ProbeCallback", {"value", "name"});
    Register<Probe>("Probe")
        .Base<Behaviour>()
        .Field("hp", &Probe::hp)
        .Field("speed", &Probe::speed)
        .Field("mood", &Probe::mood)
        .Field("target", &Probe::target)
        .Field("numbers", &Probe::numbers)
        .Field("callback", &Probe::callback)
        .Field("maxHp", &Probe::maxHp)
        .Property("clampedSpeed", &Probe::Speed, &Probe::SetSpeed)
        .Method("Add", &Probe::Add, {"a", {"b", 2}})
        .Method("Describe", Overload<std::string() const>(&Probe::Describe))
        .Method("Describe", Overload<std::string(const std::string&) const>(&Probe::Describe), {"prefix"})
        .Method("CallBack", &Probe::CallBack, {"v"})
        .Method("Follow", &Probe::Follow, {"target"})
        .Method("Twice", [](Probe& p, int v) { return v * 2 + p.hp; }, {"v"})
        .Enum<Mood>("Mood", {{"Calm", 0}, {"Angry", 5}});
    Register<Tagged>("Tagged").Base<Behaviour>().Field("tag", &Tagged::tag);
    Register<TaggedA>("TaggedA").Base<Tagged>();
    Register<TaggedB>("TaggedB").Base<Tagged>();
    // The order of the Pick overloads counts. Nil could go to the string or to the Probe pointer,
    // and the tests expect the string one, which is registered earlier; the "no overload" message
    // also starts its list with the int version.
    Register<Picker>("Picker")
        .Static()
        .StaticMethod("Pick", &Picker::PickInt)
        .StaticMethod("Pick", &Picker::PickFloat)
        .StaticMethod("Pick", &Picker::PickString)
        .StaticMethod("Pick", &Picker::PickIntInt)
        .StaticMethod("Pick", &Picker::PickIntFloat)
        .StaticMethod("Pick", &Picker::PickV2)
        .StaticMethod("Pick", &Picker::PickV3)
        .StaticMethod("Pick", &Picker::PickMood)
        .StaticMethod("Pick", &Picker::PickProbe)
        .StaticMethod("Join", &Picker::Join, {"a", {"sep", "-"}, {"times", 1}})
        .StaticMethod("Small", &Picker::Small, {"v"})
        .StaticField("counter", &Picker::s_Counter);
}

// The function-local static runs its initializer on the first call only, so every fixture can call
// this without registering the types twice.
void RegisterOnce() {
    static const bool registered = [] {
        RegisterPlatformReflectModule();
        RunRegistration(&RegisterTestTypes);
        return true;
    }();
    (void)registered;
}

class Registry : public ::testing::Test {
protected:
    // Members are initialized in the order they are declared, so this must stay above picker and
    // probeType. Those dereference the result of Find at once, which needs the types to be
    // registered already.
    bool registered = (RegisterOnce(), true);
    World world;
    const TypeInfo& picker = *TypeRegistry::Instance().Find("Picker");
    const TypeInfo& probeType = *TypeRegistry::Instance().Find("Probe");

    // The span only borrows the initializer list, whose array lives until the end of the calling
    // expression. That is long enough for the call, but the span must not be kept.
    Value Static(const char* name, std::initializer_list<Value> args) {
        return picker.CallStatic(name, std::span<const Value>(args.begin(), args.size()));
    }
    // Turns a ReflectError into its text. Other exceptions pass through and fail the test, and a
    // call that does not throw yields "(no error)", so a missing error shows up as a readable
    // mismatch.
    std::string ErrorOf(const std::function<void()>& fn) {
        try {
            fn();
        } catch (const ReflectError& e) {
            return e.what();
        }
        return "(no error)";
    }
};

}  // namespace

TEST_F(Registry, OverloadChoiceByCountAndTypes) {
    SceneObject* go = SceneObject::CreateObject("p");
    Probe* probe = go->AddComponent<Probe>();
    const EnumInfo* mood = TypeRegistry::Instance().FindEnum("Probe.Mood");
    ASSERT_NE(mood, nullptr);
    struct Case {
        const char* name;
        std::vector<Value> args;
        const char* expected;
    };
    // Some rows could fit several overloads. Value(2.0) converts to int without loss, yet the
    // float overload must win because the kind matches exactly. Value(2.5) as second argument
    // rules out "int,int", and Vector3Int has no overload of its own, so it falls back to Vector3.
    const Case cases[] = {
        {"int", {Value(3)}, "int"},
        {"float", {Value(2.5)}, "float"},
        {"whole float stays float", {Value(2.0)}, "float"},
        {"string", {Value("x")}, "string"},
        {"nil goes to the first overload taking nil", {Value()}, "string"},
        {"two ints", {Value(1), Value(2)}, "int,int"},
        {"int and float", {Value(1), Value(2.5)}, "int,float"},
        {"Vector3 exact", {Value(Vector3(1, 2, 3))}, "Vector3"},
        {"Vector2 exact", {Value(Vector2(1, 2))}, "Vector2"},
        {"Vector3Int loosely to Vector3", {Value(Vector3Int(1, 2, 3))}, "Vector3"},
        {"enum value", {Value::Enum(5, mood)}, "Mood"},
        {"object", {Value(probe)}, "Probe"},
    };
    for (const Case& c : cases) {
        Value r = picker.CallStatic("Pick", c.args);
        EXPECT_EQ(r.AsString(), c.expected) << c.name;
    }
}

TEST_F(Registry, DefaultsFillTrailingParameters) {
    struct Case {
        const char* name;
        std::vector<Value> args;
        const char* expected;
    };
    const Case cases[] = {
        {"all defaults", {Value("a")}, "a-a"},
        {"one default", {Value("a"), Value("+")}, "a+a"},
        {"none", {Value("a"), Value("+"), Value(3)}, "a+a+a+a"},
    };
    for (const Case& c : cases) EXPECT_EQ(picker.CallStatic("Join", c.args).AsString(), c.expected) << c.name;

    SceneObject* go = SceneObject::CreateObject("p");
    Probe* probe = go->AddComponent<Probe>();
    const Value one[] = {Value(1)};
    // One argument is enough because b has a default, and the result also proves that the call
    // reached this very object's hp.
    EXPECT_EQ(probeType.Call(probe, "Add", one).AsInt(), 13);  // 10 + 1 + default 2
    const MethodInfo* join = picker.FindStaticMethods("Join")[0];
    // Join has three parameters and the last two have defaults, which leaves one required.
    EXPECT_EQ(join->minArgs, 1u);
    EXPECT_EQ(join->Signature(), "Join(string a, string sep = \"-\", int times = 1) -> string");
}

TEST_F(Registry, ClearErrors) {
    SceneObject* go = SceneObject::CreateObject("p");
    Probe* probe = go->AddComponent<Probe>();
    // Made while the object is alive and used again after its destruction at the end of the test,
    // when the raw probe pointer may no longer be used.
    Value self(probe);
    const PropertyInfo* maxHp = probeType.FindProperty("maxHp");
    struct Case {
        const char* name;
        std::function<void()> call;
        const char* expected;
    };
    // Each expected text is only the start of the message, so a row may stop early, as the "no
    // overload" row does after the first listed signature.
    const Case cases[] = {
        {"too many",
         [&] {
             Static("Join", {"a", "b", 1, 2});
         },
         "Picker.Join: expects 1 to 3 arguments, got 4"},
        {"too few", [&] { Static("Join", {}); }, "Picker.Join: expects 1 to 3 arguments, got 0"},
        {"wrong type",
         [&] {
             Static("Join", {"a", "b", "c"});
         },
         "Picker.Join: argument 3 (times): expected int, got string"},
        {"not a whole number",
         [&] {
             Static("Join", {"a", "b", 1.5});
         },
         "Picker.Join: argument 3 (times): expected int, got float 1.5 (not a whole number)"},
        {"out of range", [&] { Static("Small", {300}); },
         "Picker.Small: argument 1 (v): expected int, got int 300 (out of range)"},
        {"no overload", [&] { Static("Pick", {true}); },
         "Picker.Pick: no overload takes (bool); overloads: Pick(int arg1) -> string;"},
        {"unknown method", [&] { Static("Nope", {}); }, "Picker has no static method 'Nope'"},
        {"read-only", [&] { maxHp->Set(probe, Value(1)); }, "Probe.maxHp is read-only"},
        {"field type", [&] { probeType.FindProperty("hp")->Set(probe, Value("x")); },
         "Probe.hp: expected int, got string"},
        {"object reference must not be nil",
         [&] {
             const Value nil[] = {Value()};
             probeType.Call(probe, "Follow", nil);
         },
         "Probe.Follow: argument 1 (target): must not be nil"},
        {"wrong object type",
         [&] {
             // A Probe is a valid live object but not a Transform, so this reaches the type check
             // rather than the nil check.
             const Value arg[] = {Value(probe)};
             probeType.Call(probe, "Follow", arg);
         },
         "Probe.Follow: argument 1 (target): expected Transform, got Probe"},
        {"enum of another type",
         [&] {
             // A plain number is accepted for an enum property, but an enum value carries its own
             // type, and that must match even when the number would fit.
             probeType.FindProperty("mood")->Set(
                 probe, Value::Enum(1, TypeRegistry::Instance().FindEnum("Weather")));
         },
         "Probe.mood: expected Probe.Mood, got Weather"},
    };
    for (const Case& c : cases) {
        std::string error = ErrorOf(c.call);
        // Cuts the error to the length of the expected text. A shorter error is left whole by
        // substr and so still fails the comparison.
        EXPECT_EQ(error.substr(0, std::string(c.expected).size()), c.expected) << c.name << ": " << error;
    }
    // A destroyed object is reported, never touched.
    Object::DestroyImmediate(go);
    // Holds one valid argument for Add, despite its name, so the destroyed object is the only
    // thing left to complain about.
    const Value none[] = {Value(1)};
    EXPECT_EQ(ErrorOf([&] { probeType.Call(self, "Add", none); }),
              "Probe.Add: the object has been destroyed");
}

TEST_F(Registry, EnumsAreNumbers) {
    SceneObject* go = SceneObject::CreateObject("p");
    Probe* probe = go->AddComponent<Probe>();
    const PropertyInfo* mood = probeType.FindProperty("mood");
    mood->Set(probe, Value(5));  // scripts pass plain numbers
    EXPECT_EQ(probe->mood, Mood::Angry);
    // The property was set from a plain int, but reading it gives an Enum value that knows its
    // type, which is how ToString can print the member name.
    Value v = mood->Get(probe);
    EXPECT_EQ(v.kind(), ValueKind::Enum);
    EXPECT_EQ(v.AsInt(), 5);
    EXPECT_EQ(v.ToString(), "Probe.Mood.Angry");
    const EnumInfo* e = probeType.FindEnum("Mood");
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->fullName, "Probe.Mood");
    EXPECT_EQ(e->ValueOf("Angry"), 5);
    EXPECT_EQ(*e->NameOf(0), "Calm");
    // 3 lies between the two members but is not one of them, so the lookup returns null; callers
    // must check before dereferencing.
    EXPECT_EQ(e->NameOf(3), nullptr);
    EXPECT_EQ(TypeRegistry::Instance().FindEnum("Mood"), e);  // unique plain name
    EXPECT_EQ(TypeRegistry::Instance().FindEnum("Weather")->members.size(), 2u);
}

TEST_F(Registry, FieldsPropertiesAndInheritance) {
    SceneObject* go = SceneObject::CreateObject("p");
    Probe* probe = go->AddComponent<Probe>();
    // The int -3 is converted to float for the setter, which then clamps it to 0.
    probeType.FindProperty("clampedSpeed")->Set(probe, Value(-3));
    EXPECT_EQ(probe->speed, 0.0f);
    probeType.FindProperty("target")->Set(probe, Value(&go->transform()));
    EXPECT_EQ(probe->target, &go->transform());
    probeType.FindProperty("numbers")->Set(probe, Value(ValueList{1, 2, 3}));
    EXPECT_EQ(probe->numbers, (std::vector<int>{1, 2, 3}));
    EXPECT_EQ(probeType.FindProperty("numbers")->type->Name(), "List<int>");
    // Overloads by count on an instance, lambdas taking the instance, members of the base type.
    EXPECT_EQ(probeType.Call(probe, "Describe", {}).AsString(), "probe");
    const Value prefix[] = {Value("a ")};
    EXPECT_EQ(probeType.Call(probe, "Describe", prefix).AsString(), "a probe");
    const Value two[] = {Value(2)};
    // The lambda gets the instance as its first parameter and the script argument after it: 2 * 2
    // + 10 = 14.
    EXPECT_EQ(probeType.Call(probe, "Twice", two).AsInt(), 14);
    ASSERT_NE(probeType.FindProperty("enabled"), nullptr) << "inherited from Behaviour";
    EXPECT_TRUE(probeType.IsA(*TypeRegistry::Instance().Find("Component")));
    EXPECT_EQ(TypeRegistry::Instance().TypeOf(probe), &probeType);
    // Static fields.
    const PropertyInfo* counter = picker.FindProperty("counter");
    // A static field takes no instance, neither for Set nor for Get.
    counter->Set(Value(7));
    EXPECT_EQ(Picker::s_Counter, 7);
    EXPECT_EQ(counter->Get().AsInt(), 7);
}

// Reads one PropertyInfo of Tagged through Object pointers of two derived types. The types
// alternate, so a pointer adjustment or type check remembered from one object must not be wrongly
// applied to the next.
TEST_F(Registry, BaseMembersOnDerivedTypesInTurn) {
    SceneObject* go = SceneObject::CreateObject("t");
    auto* a = go->AddComponent<TaggedA>();
    auto* b = go->AddComponent<TaggedB>();
    Probe* probe = go->AddComponent<Probe>();
    a->tag = 1;
    b->tag = 2;
    const PropertyInfo& tag = *TypeRegistry::Instance().Find("Tagged")->FindProperty("tag");
    // Covers repeats of the same type (a, a and b, b) as well as switches in both directions.
    Object* const order[] = {a, a, b, b, a, b, a};
    for (Object* o : order)
        EXPECT_EQ(tag.GetRaw(o).AsInt(), o == a ? 1 : 2) << TypeRegistry::Instance().TypeOf(o)->name;
    EXPECT_EQ(ErrorOf([&] { tag.GetRaw(probe); }), "Tagged.tag: called on an object of another type");
    // The cast moves the pointer to the Object part of b, and SetRaw has to find its way back to
    // the Tagged part before writing. The check on a shows that only b changed.
    tag.SetRaw(static_cast<Object*>(b), Value(5));
    EXPECT_EQ(b->tag, 5);
    EXPECT_EQ(a->tag, 1);
    EXPECT_EQ(ErrorOf([&] { tag.GetRaw(probe); }), "Tagged.tag: called on an object of another type")
        << "a type seen last is no pass for another";
}

TEST_F(Registry, ValueTypesChangeInPlaceAndReturnRefs) {
    const TypeInfo& v3 = *TypeRegistry::Instance().Find("Vector3");
    // The 3, 0, 4 triple gives a magnitude of exactly 5, from the square root of 9 + 16.
    Value v = v3.Construct(std::vector<Value>{Value(3), Value(0), Value(4)});
    EXPECT_EQ(*v.Get<Vector3>(), Vector3(3, 0, 4));
    EXPECT_NEAR(v3.FindProperty("magnitude")->Get(v).AsFloat(), 5.0, 1e-6);
    // Set writes into the vector held by v itself. The Normalize call below relies on the same
    // behaviour, since its effect is read back from v.
    v3.FindProperty("y")->Set(v, Value(1.5));
    EXPECT_EQ(v.Get<Vector3>()->y, 1.5f);
    v3.Call(v, "Normalize", {});
    EXPECT_NEAR(v.Get<Vector3>()->magnitude(), 1.0f, 1e-5f);

    // By-reference parameters come back after the result.
    const TypeInfo& plane = *TypeRegistry::Instance().Find("Plane");
    Value ground = plane.Construct(std::vector<Value>{Value(Vector3::up()), Value(Vector3::zero())});
    const TypeInfo& ray = *TypeRegistry::Instance().Find("Ray");
    Value down = ray.Construct(std::vector<Value>{Value(Vector3(0, 4, 0)), Value(Vector3::down())});
    const Value rayArg[] = {down};
    // Raycast returns a bool and fills in a distance, so the result is a list: the bool first,
    // then the distance. The ray starts at height 4 and points straight down at a plane through
    // the origin, hence 4.
    Value hit = plane.Call(ground, "Raycast", rayArg);
    ASSERT_EQ(hit.kind(), ValueKind::List);
    EXPECT_EQ(hit.AsList()[0], Value(true));
    EXPECT_NEAR(hit.AsList()[1].AsFloat(), 4.0, 1e-5);

    const TypeInfo& q = *TypeRegistry::Instance().Find("Quaternion");
    // A turn of 90 degrees about the y axis takes forward to right, so a wrong axis order or
    // multiplication order would show in the result.
    const Value yaw[] = {Value(0), Value(90), Value(0)};
    Value rot = q.CallStatic("Euler", yaw);
    const Value mulArgs[] = {rot, Value(Vector3::forward())};
    Value turned = q.CallStatic("__mul", mulArgs);
    EXPECT_EQ(*turned.Get<Vector3>(), Vector3::right());
    // A boxed type mutated through a method.
    const TypeInfo& m = *TypeRegistry::Instance().Find("Matrix4x4");
    Value mat = m.FindProperty("identity")->Get();
    // Row 0, column 3 is the x translation, so the changed matrix moves the origin to (5, 0, 0).
    const Value setArgs[] = {Value(0), Value(3), Value(5.0)};
    // Taken before the Set call so that it can show whether changing mat leaks into other values
    // holding the same matrix.
    Value copy = mat;
    m.Call(mat, "Set", setArgs);
    const Value pt[] = {Value(Vector3::zero())};
    EXPECT_EQ(*m.Call(mat, "MultiplyPoint", pt).Get<Vector3>(), Vector3(5, 0, 0));
    EXPECT_EQ(*m.Call(copy, "MultiplyPoint", pt).Get<Vector3>(), Vector3::zero()) << "copies are not shared";
}

TEST_F(Registry, CallablesAndDelegates) {
    SceneObject* go = SceneObject::CreateObject("hero");
    Probe* probe = go->AddComponent<Probe>();
    std::vector<std::string> seen;
    // Arguments arrive in signature order, the int first and the name second. The lambda captures
    // seen by reference, so it must not be invoked after this test ends.
    Callable fn = Callable::FromFunction([&](std::span<const Value> args) {
        seen.push_back(args[1].AsString() + ":" + std::to_string(args[0].AsInt()));
        return Value(args[0].AsInt() * 10);
    });
    probeType.FindProperty("callback")->Set(probe, Value(fn));
    const Value arg[] = {Value(4)};
    EXPECT_EQ(probeType.Call(probe, "CallBack", arg).AsInt(), 40);
    EXPECT_EQ(seen, (std::vector<std::string>{"hero:4"}));
    EXPECT_EQ(probeType.FindProperty("callback")->type->Name(), "ProbeCallback");
    EXPECT_EQ(TypeRegistry::Instance().FindDelegate("ProbeCallback")->Signature(),
              "ProbeCallback(int value, string name) -> int");

    // nil clears it; an empty or closed callable is never invoked.
    probeType.FindProperty("callback")->Set(probe, Value());
    EXPECT_EQ(probe->CallBack(1), -1);
    // A callable that can be shut while a delegate still holds it. The count tells a refused call
    // from one that ran.
    struct Closing : ICallable {
        bool open = true;
        int calls = 0;
        bool IsValid() const override { return open; }
        Value Invoke(std::span<const Value>) override { return ++calls; }
    };
    auto closing = std::make_shared<Closing>();
    probe->callback = ProbeCallback(Callable(closing));
    EXPECT_EQ(probe->CallBack(1), 1);
    closing->open = false;
    // The delegate is still assigned, but IsValid now returns false, so it tests as empty and
    // CallBack takes its -1 branch. The count staying at 1 confirms that Invoke was not reached.
    EXPECT_EQ(probe->CallBack(1), -1);
    EXPECT_EQ(closing->calls, 1);
}

TEST_F(Registry, ComponentFactoryAndCopier) {
    // Nothing here adds Probe to the factory by hand; registering it with the registry is expected
    // to be enough.
    const ComponentFactory::Entry* entry = ComponentFactory::Find("Probe");
    ASSERT_NE(entry, nullptr);
    EXPECT_TRUE(probeType.isComponent);

    SceneObject* original = SceneObject::CreateObject("root");
    SceneObject* child = SceneObject::CreateObject("child", &original->transform());
    SceneObject* outside = SceneObject::CreateObject("outside");
    Probe* p = child->AddComponent<Probe>();
    p->hp = 42;
    p->target = &original->transform();  // inside the copied hierarchy
    Probe* q = original->AddComponent<Probe>();
    q->target = &outside->transform();  // outside it
    SceneObject* clone = Object::Instantiate(*original);
    // Found through the clone's own tree, so this is the copied Probe and not p.
    Probe* cp = clone->transform().Find("child")->sceneObject().GetComponent<Probe>();
    ASSERT_NE(cp, nullptr);
    EXPECT_EQ(cp->hp, 42);
    EXPECT_EQ(cp->target, &clone->transform()) << "reference into the copy is remapped";
    EXPECT_EQ(clone->GetComponent<Probe>()->target, &outside->transform()) << "outside reference kept";
}
