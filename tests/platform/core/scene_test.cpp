// Scenes, survivors, finding, weak handles, Instantiate and the component factory.
#include <gtest/gtest.h>

#include "probe.h"
#include "platform/core/log.h"
#include "platform/core/rect_transform.h"
#include "platform/core/scene_manager.h"
#include "platform/core/scene_object.h"
#include "platform/core/time.h"

using namespace platform;
using namespace coretest;

namespace {

// Checks how objects live and die across scene loads, deferred destruction and cloning, using
// small components whose fields make the outcome visible. Counter carries data, a reference to
// another object and a count of its Awake calls; Marker carries only an id that searches and
// copies can be told apart by. Both are registered by name during static initialization, which the
// by-name and Instantiate tests rely on. ErrorCount listens to the log for the tests that provoke
// refusals. A test builds its own VirtualWorld first, because the objects and scene sources it
// sets up belong to that world's run.
class Counter : public Behaviour {
public:
    int value = 0;
    std::string text;
    Ref<SceneObject> target;  // a reference the copier redirects
    int awakes = 0;
    void Awake() override { ++awakes; }
};

class Marker : public Component {
public:
    int id = 0;
};

// The registration is a side effect of the initializer, so it happens during static initialization
// rather than in each test. Counter gets its own copier because its reference needs redirecting;
// Marker passes none and gets the default one.
const bool kRegistered = [] {
    // The casts are unchecked and rely on both arguments being Counters. The awakes field is left
    // out on purpose of the count: a copy then reports its own Awake calls, not those of its
    // source.
    ComponentFactory::Register<Counter>("Counter", [](const Component& s, Component& t, const CloneMap& map) {
        auto& src = static_cast<const Counter&>(s);
        auto& dst = static_cast<Counter&>(t);
        dst.value = src.value;
        dst.text = src.text;
        // A target inside the copied tree becomes its counterpart in the copy, while one outside
        // it is kept. In the deep copy test "Gun" turns into the new Gun and "Outside" stays the
        // same object.
        dst.target = map.Remap(src.target);
    });
    ComponentFactory::Register<Marker>("Marker");
    return true;
}();

std::vector<std::string> Names(const std::vector<SceneObject*>& objs) {
    std::vector<std::string> out;
    for (auto* o : objs) out.push_back(o->name());
    return out;
}

// Counts errors logged during its own lifetime, so it is created right before the calls under
// test. The hook holds this object's address, so the object must stay where it was constructed;
// the destructor removes the hook before the counter goes away. Lines of LogType::Exception are
// not counted.
struct ErrorCount {
    int errors = 0;
    std::uint64_t hook = Log::AddHook([this](std::string_view, std::string_view, LogType t) {
        if (t == LogType::Error) ++errors;
    });
    ~ErrorCount() { Log::RemoveHook(hook); }
};

// Objects made inside a source belong to the scene being built, which is not yet marked as loaded.
// Called outside a frame, LoadScene has finished the swap by the time it returns, so the checks
// need no Step.
TEST(Scene, SingleLoadKeepsSurvivorsAndSwapsTheRest) {
    VirtualWorld vw;
    SceneManager::RegisterSceneSource("Menu", [](Scene& s) {
        EXPECT_FALSE(s.isLoaded());
        SceneObject* root = SceneObject::CreateObject("MenuRoot");
        SceneObject::CreateObject("Button", &root->transform());
        return true;
    });
    SceneManager::RegisterSceneSource("Game", [](Scene&) {
        SceneObject::CreateObject("GameRoot");
        return true;
    });
    SceneObject* boot = SceneObject::CreateObject("__Boot__");
    // Without this the first load would destroy the object, as it does "stray", and the boot
    // pointer would dangle.
    Object::DontDestroyOnLoad(boot);
    SceneObject* stray = SceneObject::CreateObject("stray");
    // The load destroys the object, so only a weak handle can be asked about it afterwards.
    Ref<SceneObject> strayRef(stray);

    std::vector<std::string> loaded, unloaded;
    SceneManager::AddSceneLoaded([&](Scene& s, LoadSceneMode) { loaded.push_back(s.name()); });
    SceneManager::AddSceneUnloaded([&](Scene& s) { unloaded.push_back(s.name()); });

    ASSERT_TRUE(SceneManager::LoadScene("Menu"));
    EXPECT_EQ(SceneManager::GetActiveScene().name(), "Menu");
    EXPECT_FALSE(strayRef);
    EXPECT_EQ(Names(SceneManager::GetActiveScene().GetRootObjects()), std::vector<std::string>{"MenuRoot"});
    EXPECT_NE(SceneObject::Find("Button"), nullptr);
    EXPECT_NE(SceneObject::Find("MenuRoot/Button"), nullptr);
    EXPECT_EQ(SceneObject::Find("__Boot__"), boot);
    EXPECT_TRUE(boot->isDontDestroyOnLoad());

    ASSERT_TRUE(SceneManager::LoadScene("Game"));
    EXPECT_EQ(SceneObject::Find("Button"), nullptr);
    EXPECT_NE(SceneObject::Find("GameRoot"), nullptr);
    EXPECT_EQ(SceneObject::Find("__Boot__"), boot);
    EXPECT_EQ(loaded, (std::vector<std::string>{"Menu", "Game"}));
    // The first entry is the unnamed scene the world starts with; "Game" is missing because it is
    // still loaded.
    EXPECT_EQ(unloaded, (std::vector<std::string>{"", "Menu"}));
    EXPECT_EQ(SceneManager::sceneCount(), 1);
}

// A source can fail by returning false, by throwing or by not being registered. Each must make
// LoadScene return false and log one error, and the current scene may only be given up once the
// new one has been built.
TEST(Scene, AFailingSourceLeavesTheLoadedSceneAlone) {
    VirtualWorld vw;
    SceneManager::RegisterSceneSource("Good", [](Scene&) {
        SceneObject::CreateObject("good");
        return true;
    });
    SceneManager::RegisterSceneSource("Bad", [](Scene&) {
        // The probe would write to the trace on Awake as well as on OnDestroy, so an empty trace
        // shows that discarding the object ran neither.
        AddProbe(SceneObject::CreateObject("half-built"), "H");
        return false;
    });
    SceneManager::RegisterSceneSource("Throws",
                                      [](Scene&) -> bool { throw std::runtime_error("corrupt file"); });
    ASSERT_TRUE(SceneManager::LoadScene("Good"));
    // Created after the good load, so the three failures are all it can count. The throwing source
    // must be logged as Error to be included.
    ErrorCount ec;
    EXPECT_FALSE(SceneManager::LoadScene("Bad"));
    EXPECT_FALSE(SceneManager::LoadScene("Throws"));
    EXPECT_FALSE(SceneManager::LoadScene("Missing"));
    EXPECT_EQ(ec.errors, 3);
    EXPECT_EQ(SceneManager::GetActiveScene().name(), "Good");
    EXPECT_NE(SceneObject::Find("good"), nullptr);
    EXPECT_TRUE(Trace().empty());  // the half-built object never woke
}

// A load requested from Update must not destroy the object whose Update is running. The old scene
// stays active for the rest of that frame; at its end the old objects are destroyed before the new
// ones wake.
TEST(Scene, LoadDuringAFrameHappensAtItsEnd) {
    VirtualWorld vw;
    SceneManager::RegisterSceneSource("Next", [](Scene&) {
        // Ticks are off to keep the trace to lifecycle entries. N.Start is not expected, because
        // the object wakes at the end of the only frame that is run.
        AddProbe(SceneObject::CreateObject("n"), "N", false);
        return true;
    });
    class Loader : public Behaviour {
    public:
        void Update() override {
            SceneManager::LoadScene("Next");
            Trace().push_back("still here in " + SceneManager::GetActiveScene().name());
        }
        void OnDestroy() override { Trace().push_back("Loader.OnDestroy"); }
    };
    SceneObject::CreateObject("l")->AddComponent<Loader>();
    vw.world.Step();
    EXPECT_EQ(Trace(),
              (std::vector<std::string>{"still here in ", "Loader.OnDestroy", "N.Awake", "N.OnEnable"}));
    EXPECT_EQ(SceneManager::GetActiveScene().name(), "Next");
}

TEST(Scene, AsyncLoadWaitsForActivationAndHonoursPriority) {
    VirtualWorld vw;
    for (const char* name : {"A", "B", "C"})
        SceneManager::RegisterSceneSource(name, [](Scene&) { return true; });
    auto a = SceneManager::LoadSceneAsync("A");
    a.SetAllowSceneActivation(false);
    // Several frames pass to show that the load is held, not merely slow: it stays at 0.9 and the
    // active scene does not change.
    vw.world.RunFrames(3);
    EXPECT_FALSE(a.isDone());
    EXPECT_FLOAT_EQ(a.progress(), 0.9f);
    EXPECT_EQ(SceneManager::GetActiveScene().name(), "");

    auto b = SceneManager::LoadSceneAsync("B");
    auto c = SceneManager::LoadSceneAsync("C");
    // The higher priority lets C go ahead of A although it was requested last. B has no such
    // priority and stays queued behind A.
    c.SetPriority(5);
    std::vector<std::string> order;
    for (auto* op : {&a, &b, &c})
        op->Completed([&](const AsyncOperationBase& o) { order.push_back(o.debugName()); });
    vw.world.Step();  // C outranks A, which still waits for permission and holds back B
    EXPECT_EQ(order, std::vector<std::string>{"LoadSceneAsync C"});
    a.SetAllowSceneActivation(true);
    // Once A is allowed, A and B complete in request order, and B ends up active because the later
    // single load replaces the earlier one.
    vw.world.RunFrames(2);
    EXPECT_EQ(order, (std::vector<std::string>{"LoadSceneAsync C", "LoadSceneAsync A", "LoadSceneAsync B"}));
    EXPECT_EQ(SceneManager::GetActiveScene().name(), "B");

    // An unknown name yields a handle that has already failed, so callers can treat it like any
    // other operation and no frame is needed.
    auto missing = SceneManager::LoadSceneAsync("Nope");
    EXPECT_TRUE(missing.isDone());
    EXPECT_EQ(missing.Status(), AsyncOperationStatus::Failed);
}

TEST(Scene, RoutineAwaitsAnAsyncLoad) {
    VirtualWorld vw;
    SceneManager::RegisterSceneSource("Login", [](Scene&) {
        SceneObject::CreateObject("login");
        return true;
    });
    class Driver : public Behaviour {};
    SceneObject* keep = SceneObject::CreateObject("driver");
    // The routine lives on this object; a single load would otherwise destroy it and the routine
    // would never see the load finish.
    Object::DontDestroyOnLoad(keep);
    int frameLoaded = 0;
    keep->AddComponent<Driver>()->StartRoutine([](int& out) -> Routine {
        co_await SceneManager::LoadSceneAsync("Login");
        out = Time::frameCount();
    }(frameLoaded));
    vw.world.RunFrames(3);
    EXPECT_EQ(frameLoaded, 2);  // activated at the end of frame 1, seen after Update of frame 2
    EXPECT_NE(SceneObject::Find("login"), nullptr);
}

// A child is refused, whether passed directly or through one of its components, and the refusal
// does not mark its root instead. A component on the root stands for the root object.
TEST(Scene, DontDestroyOnLoadNeedsARoot) {
    VirtualWorld vw;
    SceneObject* root = SceneObject::CreateObject("root");
    SceneObject* child = SceneObject::CreateObject("child", &root->transform());
    Object::DontDestroyOnLoad(child);
    EXPECT_FALSE(child->isDontDestroyOnLoad());
    Object::DontDestroyOnLoad(child->AddComponent<Marker>());
    EXPECT_FALSE(root->isDontDestroyOnLoad());
    Object::DontDestroyOnLoad(root->AddComponent<Marker>());
    EXPECT_TRUE(root->isDontDestroyOnLoad());
    EXPECT_TRUE(child->isDontDestroyOnLoad());  // children travel with their root
}

TEST(Objects, WeakHandlesAndTheObjectTable) {
    VirtualWorld vw;
    SceneObject* o = SceneObject::CreateObject("o");
    Counter* c = o->AddComponent<Counter>();
    Ref<SceneObject> ro(o);
    Ref<Behaviour> rc(c);  // converted from Ref<Counter>
    // Saved as a plain number because c may not be dereferenced once its object has been
    // destroyed.
    const int id = c->GetInstanceID();
    EXPECT_EQ(vw.world.FindObjectFromInstanceID(id), c);
    Object::Destroy(o);
    EXPECT_TRUE(ro);  // deferred: alive until the end of the frame
    vw.world.Step();
    EXPECT_FALSE(ro);
    EXPECT_FALSE(rc);
    EXPECT_EQ(ro.Get(), nullptr);
    EXPECT_EQ(vw.world.FindObjectFromInstanceID(id), nullptr);
    // A new object in the same slot does not revive the old handle.
    SceneObject* n = SceneObject::CreateObject("n");
    EXPECT_FALSE(ro);
    EXPECT_NE(n->GetInstanceID(), id);
}

// With 0.1 s frames the delay of 0.35 s has not passed after three frames (0.3 s) and has after
// the fourth (0.4 s).
TEST(Objects, DelayedDestroyUsesScaledTime) {
    VirtualWorld vw(0.1);
    Ref<SceneObject> o(SceneObject::CreateObject("o"));
    Object::Destroy(o.Get(), 0.35f);
    vw.world.RunFrames(3);
    EXPECT_TRUE(o);
    vw.world.Step();
    EXPECT_FALSE(o);
}

// An object cannot exist without its transform, so both the immediate and the deferred form must
// refuse, logging one error each.
TEST(Objects, TransformCannotBeDestroyed) {
    VirtualWorld vw;
    SceneObject* o = SceneObject::CreateObject("o");
    ErrorCount ec;
    Object::DestroyImmediate(&o->transform());
    Object::Destroy(&o->transform());
    EXPECT_EQ(ec.errors, 2);
    EXPECT_FALSE(o->transform().IsDestroyed());
}

// The tree is root (id 0), then the inactive "off", then "deep" (id 1), with a separate template
// holding id 9. "deep" is active itself but hidden by its parent, so default searches skip it, and
// passing true includes it.
TEST(Objects, FindingComponentsActiveOrNot) {
    VirtualWorld vw;
    SceneObject* root = SceneObject::CreateObject("root");
    SceneObject* off = SceneObject::CreateObject("off", &root->transform());
    SceneObject* deep = SceneObject::CreateObject("deep", &off->transform());
    off->SetActive(false);
    deep->AddComponent<Marker>()->id = 1;
    root->AddComponent<Marker>()->id = 0;
    SceneObject* tmpl = SceneObject::CreateTemplate("template");
    tmpl->AddComponent<Marker>()->id = 9;

    EXPECT_EQ(root->GetComponentInChildren<Marker>()->id, 0);
    EXPECT_EQ(off->GetComponentInChildren<Marker>(), nullptr);
    EXPECT_EQ(off->GetComponentInChildren<Marker>(true)->id, 1);
    EXPECT_EQ(root->GetComponentsInChildren<Marker>().size(), 1u);
    EXPECT_EQ(root->GetComponentsInChildren<Marker>(true).size(), 2u);
    // The upward search begins at the object itself: it returns deep's own marker, not the one on
    // root.
    EXPECT_EQ(deep->GetComponentInParent<Marker>(true)->id, 1);
    EXPECT_EQ(Object::FindObjectsOfType<Marker>().size(), 1u);
    EXPECT_EQ(Object::FindObjectsOfType<Marker>(true).size(), 2u);  // templates are never found
    EXPECT_EQ(Object::FindObjectOfType<Counter>(), nullptr);
    // The lookup by name ignores inactive objects, while the path lookup on a transform in the
    // next line walks through them.
    EXPECT_EQ(SceneObject::Find("deep"), nullptr);
    EXPECT_EQ(root->transform().Find("off/deep"), &deep->transform());
}

// Creation by name must behave like the typed call: the component is awake on return, is found
// again by the same name, and maps back to that name. An unknown name gives null and one error.
TEST(Objects, AddComponentByTypeName) {
    VirtualWorld vw;
    SceneObject* o = SceneObject::CreateObject("o");
    Component* c = o->AddComponent("Counter");
    ASSERT_NE(dynamic_cast<Counter*>(c), nullptr);
    EXPECT_EQ(static_cast<Counter*>(c)->awakes, 1);
    EXPECT_EQ(o->GetComponent("Counter"), c);
    EXPECT_EQ(ComponentFactory::NameOf(*c), "Counter");
    ErrorCount ec;
    EXPECT_EQ(o->AddComponent("NoSuchType"), nullptr);
    EXPECT_EQ(ec.errors, 1);
    RectTransform* rt = static_cast<RectTransform*>(o->AddComponent("RectTransform"));
    EXPECT_EQ(o->rectTransform(), rt);
}

// The template tree has "Gun" as child 0 and "Hidden" as child 1, and the copy must keep that
// order. Its parent stands at x = 10 and the gun's local position is (1, 2, 3), so the copied gun
// is at (11, 2, 3).
TEST(Instantiate, DeepCopyWithReferencesIntoTheCopy) {
    VirtualWorld vw;
    SceneObject* tmpl = SceneObject::CreateTemplate("Enemy");
    SceneObject* gun = SceneObject::CreateObject("Gun", &tmpl->transform());
    SceneObject* hidden = SceneObject::CreateObject("Hidden", &tmpl->transform());
    hidden->SetActive(false);
    hidden->SetLayer(5);
    gun->transform().SetLocalPosition({1, 2, 3});
    SceneObject* outside = SceneObject::CreateObject("Outside");
    Counter* c = tmpl->AddComponent<Counter>();
    c->value = 42;
    c->text = "hp";
    c->target = gun;
    // The copy must come out disabled too, yet its awakes count is still 1: Awake does not depend
    // on the enabled flag.
    c->SetEnabled(false);
    Counter* c2 = gun->AddComponent<Counter>();
    c2->target = outside;
    EXPECT_EQ(c->awakes, 0);  // templates never wake

    SceneObject* parent = SceneObject::CreateObject("Parent");
    parent->transform().SetPosition({10, 0, 0});
    SceneObject* copy = Object::Instantiate(*tmpl, &parent->transform());
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->name(), "Enemy(Clone)");
    EXPECT_EQ(copy->transform().parent(), &parent->transform());
    ASSERT_EQ(copy->transform().childCount(), 2);
    SceneObject* gunCopy = &copy->transform().GetChild(0)->sceneObject();
    EXPECT_EQ(gunCopy->name(), "Gun");
    EXPECT_EQ(gunCopy->transform().localPosition(), Vector3(1, 2, 3));
    EXPECT_EQ(gunCopy->transform().position(), Vector3(11, 2, 3));
    const SceneObject& hiddenCopy = copy->transform().GetChild(1)->sceneObject();
    EXPECT_FALSE(hiddenCopy.activeSelf());
    EXPECT_EQ(hiddenCopy.layer(), 5);

    Counter* cc = copy->GetComponent<Counter>();
    ASSERT_NE(cc, nullptr);
    EXPECT_NE(cc, c);
    EXPECT_EQ(cc->value, 42);
    EXPECT_EQ(cc->text, "hp");
    EXPECT_FALSE(cc->enabled());
    EXPECT_EQ(cc->awakes, 1);  // woke once it was complete
    EXPECT_EQ(cc->target.Get(), gunCopy);
    EXPECT_EQ(gunCopy->GetComponent<Counter>()->target.Get(), outside);
    EXPECT_EQ(tmpl->transform().childCount(), 2);  // the original is untouched
}

TEST(Instantiate, PlacementAndDefaultCopier) {
    VirtualWorld vw;
    SceneObject* orig = SceneObject::CreateObject("Orig");
    orig->transform().SetPosition({1, 0, 0});
    Marker* m = orig->AddComponent<Marker>();
    m->id = 7;  // copied by the default copier (copy assignment)
    class Local : public Behaviour {
    public:
        int n = 3;
    };
    orig->AddComponent<Local>()->n = 11;  // never registered by name: known through AddComponent<T>

    SceneObject* a = Object::Instantiate(*orig, Vector3(5, 6, 7), Quaternion::Euler(0, 90, 0));
    EXPECT_EQ(a->transform().position(), Vector3(5, 6, 7));
    EXPECT_EQ(a->transform().rotation(), Quaternion::Euler(0, 90, 0));
    EXPECT_EQ(a->GetComponent<Marker>()->id, 7);
    EXPECT_EQ(a->GetComponent<Local>()->n, 11);
    EXPECT_EQ(&a->scene(), &SceneManager::GetActiveScene());

    // Instantiating a component copies its whole object and returns the matching component of the
    // copy, which is why mc has a transform with the original's position.
    Marker* mc = Object::Instantiate(*m);
    EXPECT_EQ(mc->id, 7);
    EXPECT_EQ(mc->transform().position(), Vector3(1, 0, 0));

    SceneObject* parent = SceneObject::CreateObject("P");
    parent->transform().SetPosition({0, 10, 0});
    // With true the world position is kept, so the copy stays at (1, 0, 0) under a parent at (0,
    // 10, 0). With false the local position is kept instead, and the parent's offset moves the
    // copy to (1, 10, 0).
    SceneObject* kept = Object::Instantiate(*orig, &parent->transform(), true);
    EXPECT_EQ(kept->transform().position(), Vector3(1, 0, 0));
    SceneObject* local = Object::Instantiate(*orig, &parent->transform(), false);
    EXPECT_EQ(local->transform().position(), Vector3(1, 10, 0));
}

}  // namespace
