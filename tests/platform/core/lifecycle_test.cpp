// The order of lifecycle callbacks, scenario by scenario.
#include <gtest/gtest.h>

#include <functional>

#include "probe.h"
#include "platform/core/log.h"
#include "platform/core/scene_manager.h"
#include "platform/core/scene_object.h"

using namespace platform;
using namespace coretest;

namespace {

// Puts the test's own steps into the same trace as the callbacks, so that a list shows which call
// set off which callback. The dashes keep them apart from probe lines.
void Mark(const char* m) {
    Trace().push_back(std::string("--") + m);
}

// One scenario: act drives a fresh world, and the trace it leaves must equal expected from first
// line to last, so an extra callback fails as surely as a missing one.
struct Case {
    const char* name;
    std::function<void(World&)> act;
    std::vector<std::string> expected;
};

const Case kCases[] = {
    {"add to active object",
     [](World& w) {
         // Awake and OnEnable run inside the call that adds the probe; Start waits for the next
         // frame and comes before its first FixedUpdate. The second frame shows that Start is not
         // repeated.
         AddProbe(SceneObject::CreateObject("o"), "A");
         Mark("frame");
         w.Step();
         Mark("frame");
         w.Step();
     },
     {"A.Awake", "A.OnEnable", "--frame", "A.Start", "A.FixedUpdate", "A.Update", "A.LateUpdate", "--frame",
      "A.FixedUpdate", "A.Update", "A.LateUpdate"}},

    {"add to inactive object, then activate",
     [](World& w) {
         SceneObject* o = SceneObject::CreateObject("o");
         // Switched off before the probe is added, so Awake is put off as well, and the frame that
         // follows traces nothing.
         o->SetActive(false);
         AddProbe(o, "A");
         Mark("frame");
         w.Step();
         Mark("activate");
         o->SetActive(true);
         Mark("frame");
         w.Step();
     },
     {"--frame", "--activate", "A.Awake", "A.OnEnable", "--frame", "A.Start", "A.FixedUpdate", "A.Update",
      "A.LateUpdate"}},

    {"hierarchy activates parent before child, each Awake then OnEnable",
     [](World&) {
         SceneObject* p = SceneObject::CreateObject("p");
         p->SetActive(false);
         SceneObject* c = SceneObject::CreateObject("c", &p->transform());
         AddProbe(p, "P", false);
         AddProbe(p, "Q", false);
         AddProbe(c, "C", false);
         SceneObject* off = SceneObject::CreateObject("off", &p->transform());
         // X's object is off in its own right, so activating the parent does not wake it.
         off->SetActive(false);
         AddProbe(off, "X", false);
         Mark("activate");
         // One call wakes the tree: both components of the parent in the order they were added,
         // then the child. Each gets its OnEnable before the next one's Awake.
         p->SetActive(true);
     },
     {"--activate", "P.Awake", "P.OnEnable", "Q.Awake", "Q.OnEnable", "C.Awake", "C.OnEnable"}},

    {"deactivate and reactivate: no second Awake or Start",
     [](World& w) {
         SceneObject* p = SceneObject::CreateObject("p");
         SceneObject* c = SceneObject::CreateObject("c", &p->transform());
         AddProbe(p, "P", false);
         AddProbe(c, "C");
         w.Step();
         Mark("deactivate");
         // Switching off the parent also disables the child's probe, parent first. Coming back
         // brings OnEnable again, but neither Awake nor Start.
         p->SetActive(false);
         Mark("frame");
         w.Step();
         Mark("activate");
         p->SetActive(true);
         Mark("frame");
         w.Step();
     },
     {"P.Awake",     "P.OnEnable",    "C.Awake",       "C.OnEnable",   "P.Start",
      "C.Start",     "C.FixedUpdate", "C.Update",      "C.LateUpdate", "--deactivate",
      "P.OnDisable", "C.OnDisable",   "--frame",       "--activate",   "P.OnEnable",
      "C.OnEnable",  "--frame",       "C.FixedUpdate", "C.Update",     "C.LateUpdate"}},

    {"disabled before its first frame: Awake runs, Start waits for enable",
     [](World& w) {
         Probe* a = AddProbe(SceneObject::CreateObject("o"), "A");
         // The probe was already awake and enabled when added, so this calls OnDisable at once.
         // Start has not run yet and is held back until the first frame after it is enabled again.
         a->SetEnabled(false);
         Mark("frame");
         w.Step();
         Mark("enable");
         a->SetEnabled(true);
         Mark("frame");
         w.Step();
     },
     {"A.Awake", "A.OnEnable", "A.OnDisable", "--frame", "--enable", "A.OnEnable", "--frame", "A.Start",
      "A.FixedUpdate", "A.Update", "A.LateUpdate"}},

    {"disabled on an inactive object: activation wakes it without enabling",
     [](World& w) {
         SceneObject* o = SceneObject::CreateObject("o");
         o->SetActive(false);
         // Disabled while still asleep: no OnDisable, as there was no OnEnable. Activation then
         // calls Awake alone, and the first step adds nothing.
         AddProbe(o, "A", false)->SetEnabled(false);
         o->SetActive(true);
         w.Step();
         Mark("enable");
         o->GetComponent<Probe>()->SetEnabled(true);
         w.Step();
     },
     {"A.Awake", "--enable", "A.OnEnable", "A.Start"}},

    {"deferred destroy: still updated this frame, gone at its end",
     [](World& w) {
         SceneObject* o = SceneObject::CreateObject("o");
         AddProbe(o, "A");
         AddProbe(SceneObject::CreateObject("c", &o->transform()), "C", false);
         w.Step();
         Mark("destroy");
         // Just marks the object. It goes through the whole next frame, and at the end all
         // OnDisable calls, parent and child, come before the first OnDestroy.
         Object::Destroy(o);
         Mark("frame");
         w.Step();
         Mark("frame");
         w.Step();
     },
     {"A.Awake", "A.OnEnable", "C.Awake", "C.OnEnable", "A.Start", "C.Start", "A.FixedUpdate", "A.Update",
      "A.LateUpdate", "--destroy", "--frame", "A.FixedUpdate", "A.Update", "A.LateUpdate", "A.OnDisable",
      "C.OnDisable", "A.OnDestroy", "C.OnDestroy", "--frame"}},

    {"immediate destroy",
     [](World& w) {
         SceneObject* o = SceneObject::CreateObject("o");
         AddProbe(o, "A");
         Mark("destroy");
         // Both callbacks run before this call returns. Since no frame came between, the probe
         // never gets Start.
         Object::DestroyImmediate(o);
         Mark("frame");
         w.Step();
     },
     {"A.Awake", "A.OnEnable", "--destroy", "A.OnDisable", "A.OnDestroy", "--frame"}},

    {"destroying a never-activated object calls nothing",
     [](World&) {
         SceneObject* o = SceneObject::CreateObject("o");
         // With no Awake there is nothing to undo, so not even OnDestroy is called.
         o->SetActive(false);
         AddProbe(o, "A");
         Object::DestroyImmediate(o);
     },
     {}},

    {"destroying a component keeps its object",
     [](World& w) {
         SceneObject* o = SceneObject::CreateObject("o");
         Probe* a = AddProbe(o, "A", false);
         AddProbe(o, "B", false);
         // Also deferred: A still gets its Start in the next frame and leaves at the end of it,
         // while B and the object stay.
         Object::Destroy(a);
         Mark("frame");
         w.Step();
     },
     {"A.Awake", "A.OnEnable", "B.Awake", "B.OnEnable", "--frame", "A.Start", "B.Start", "A.OnDisable",
      "A.OnDestroy"}},

    {"scene load: old scene torn down before the new one wakes; survivors untouched",
     [](World& w) {
         // A source adds its objects to the scene being built and returns true when it has
         // succeeded. Probes made here stay asleep until the build is done and the old scene is
         // gone.
         SceneManager::RegisterSceneSource("One", [](Scene&) {
             AddProbe(SceneObject::CreateObject("s1"), "S1", false);
             return true;
         });
         SceneManager::RegisterSceneSource("Two", [](Scene&) {
             AddProbe(SceneObject::CreateObject("s2"), "S2", false);
             Mark("built");
             return true;
         });
         SceneObject* keep = SceneObject::CreateObject("keep");
         AddProbe(keep, "K", false);
         // Keeps K through both loads: its lines show no OnDisable, and its Start comes once.
         Object::DontDestroyOnLoad(keep);
         SceneManager::LoadScene("One");
         w.Step();
         Mark("load");
         // Acts at once, not in the next frame: the new scene is built while the old one is still
         // there, then S1 is torn down, then S2 wakes. Just S2.Start is left for the step.
         SceneManager::LoadScene("Two");
         Mark("frame");
         w.Step();
     },
     {"K.Awake", "K.OnEnable", "S1.Awake", "S1.OnEnable", "K.Start", "S1.Start", "--load", "--built",
      "S1.OnDisable", "S1.OnDestroy", "S2.Awake", "S2.OnEnable", "--frame", "S2.Start"}},

    {"quit: OnApplicationQuit to everyone, then teardown",
     [](World& w) {
         AddProbe(SceneObject::CreateObject("a"), "A", false);
         SceneObject* b = SceneObject::CreateObject("b");
         AddProbe(b, "B", false);
         // B is disabled here, before the frame. At quit it therefore gets neither
         // OnApplicationQuit nor a second OnDisable, but still OnDestroy, because it had been
         // awake.
         b->SetActive(false);
         w.Step();
         w.Quit();
         Mark("after");
         // Shows that a step after quitting calls nothing more.
         w.Step();
     },
     {"A.Awake", "A.OnEnable", "B.Awake", "B.OnEnable", "B.OnDisable", "A.Start", "A.OnApplicationQuit",
      "A.OnDisable", "A.OnDestroy", "B.OnDestroy", "--after"}},
};

TEST(Lifecycle, CallbackOrderPerScenario) {
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        // A new world for each scenario, so objects and scenes from one can't leak callbacks into
        // the next.
        VirtualWorld vw;
        c.act(vw.world);
        EXPECT_EQ(Trace(), c.expected);
    }
}

// Components added by a callback during activation wake in the same pass; one destroyed by an earlier
// sibling's Awake never wakes.
class Spawner : public Behaviour {
public:
    void Awake() override {
        Trace().push_back("Spawner.Awake");
        // Late joins an object that is just being activated, and has to wake in that same pass.
        AddProbe(&sceneObject(), "Late", false);
        // GetComponent finds the victim although Late is there too, because the victim was added
        // earlier. The label is checked so that no other probe is destroyed by mistake.
        if (Probe* victim = GetComponent<Probe>(); victim && victim->label == "Victim")
            DestroyImmediate(victim);
    }
};

TEST(Lifecycle, ChangesMadeDuringActivation) {
    VirtualWorld vw;
    SceneObject* o = SceneObject::CreateObject("o");
    o->SetActive(false);
    // Added before the victim, so that its Awake runs while the victim is still asleep.
    o->AddComponent<Spawner>();
    AddProbe(o, "Victim", false);
    o->SetActive(true);
    EXPECT_EQ(Trace(), (std::vector<std::string>{"Spawner.Awake", "Late.Awake", "Late.OnEnable"}));
    // Late is the one left.
    EXPECT_EQ(o->GetComponents<Probe>().size(), 1u);
}

class SelfDestroyer : public Behaviour {
public:
    int updates = 0;
    // Destroys the object this method is running on, so the destroy comes last and no member is
    // used after it.
    void Update() override {
        ++updates;
        DestroyImmediate(&sceneObject());
    }
};

TEST(Lifecycle, DestroyImmediateOfSelfDuringUpdateIsSafe) {
    VirtualWorld vw;
    SceneObject* a = SceneObject::CreateObject("a");
    // Turns false once the component is destroyed, where a raw pointer would dangle.
    Ref<SelfDestroyer> ra(a->AddComponent<SelfDestroyer>());
    AddProbe(SceneObject::CreateObject("b"), "B", false);
    vw.world.Step();
    EXPECT_FALSE(ra);
    // A second frame shows that the loop goes on without the destroyed behaviour.
    vw.world.Step();
    EXPECT_EQ(Trace(), (std::vector<std::string>{"B.Awake", "B.OnEnable", "B.Start"}));
}

class Thrower : public Behaviour {
public:
    void Update() override { throw std::runtime_error("boom"); }
};

TEST(Lifecycle, ExceptionInUpdateIsLoggedAndTheFrameGoesOn) {
    VirtualWorld vw;
    std::vector<std::string> logged;
    auto hook = Log::AddHook([&](std::string_view m, std::string_view, LogType t) {
        if (t == LogType::Exception) logged.emplace_back(m);
    });
    // Created ahead of P, so the exception comes before P's Update, which must still run in that
    // frame.
    SceneObject::CreateObject("t")->AddComponent<Thrower>();
    AddProbe(SceneObject::CreateObject("p"), "P");
    // Drops P's Awake and OnEnable, so that the trace holds the one frame alone.
    Trace().clear();
    vw.world.Step();
    // The hook writes to a local list, so it is removed before that list goes out of scope.
    Log::RemoveHook(hook);
    EXPECT_EQ(logged, std::vector<std::string>{"boom"});
    EXPECT_EQ(Trace(), (std::vector<std::string>{"P.Start", "P.FixedUpdate", "P.Update", "P.LateUpdate"}));
}

TEST(Lifecycle, FocusReachesBehavioursOnActiveObjectsOnly) {
    VirtualWorld vw;
    // A is disabled but its object is active, and it still gets the message. B is the other way
    // round, enabled on an inactive object, and gets nothing: the object's state decides.
    AddProbe(SceneObject::CreateObject("a"), "A", false)->SetEnabled(false);
    SceneObject* b = SceneObject::CreateObject("b");
    AddProbe(b, "B", false);
    b->SetActive(false);
    Trace().clear();
    vw.world.SendApplicationFocus(false);
    EXPECT_EQ(Trace(), std::vector<std::string>{"A.Focus(false)"});
}

TEST(Lifecycle, ReparentingUnderAnInactiveParentDisables) {
    VirtualWorld vw;
    SceneObject* off = SceneObject::CreateObject("off");
    off->SetActive(false);
    SceneObject* o = SceneObject::CreateObject("o");
    AddProbe(o, "A", false);
    Trace().clear();
    // Moving under an inactive parent acts like switching the object off, and moving back to the
    // root like switching it on. Awake is not repeated.
    o->transform().SetParent(&off->transform());
    o->transform().SetParent(nullptr);
    EXPECT_EQ(Trace(), (std::vector<std::string>{"A.OnDisable", "A.OnEnable"}));
}

}  // namespace

namespace {

class Toucher : public Behaviour {
public:
    void FixedUpdate() override { Trace().push_back("FixedUpdate"); }
    void OnTriggerEnter2D(const ColliderInfo& other) override {
        Trace().push_back("TriggerEnter2D " + other.sceneObject->name());
    }
    // Traces how many contact points came along, so the test can see that the event's data arrives
    // with it.
    void OnCollisionExit(const Collision& c) override {
        Trace().push_back("CollisionExit " + std::to_string(c.contacts.size()));
    }
};

TEST(Lifecycle, InjectedContactsArriveAfterTheFixedStep) {
    VirtualWorld vw;
    SceneObject* a = SceneObject::CreateObject("a");
    a->AddComponent<Toucher>();
    SceneObject* other = SceneObject::CreateObject("other");
    SceneObject* off = SceneObject::CreateObject("off");
    off->AddComponent<Toucher>();
    off->SetActive(false);

    // Marked as a 2D trigger with the phase left at its default, which arrives as an enter event.
    ContactEvent trigger;
    trigger.target = a;
    trigger.is2D = true;
    trigger.isTrigger = true;
    trigger.other.sceneObject = other;
    vw.world.QueueContact(trigger);
    // The 2D and trigger marks are left unset, so this one arrives as a plain collision exit. Its
    // two empty contacts are there to be counted.
    ContactEvent exit;
    exit.target = a;
    exit.phase = ContactPhase::Exit;
    exit.collision.contacts.resize(2);
    vw.world.QueueContact(exit);
    // Differs from the first event in its target alone, so a second TriggerEnter2D line could come
    // only from the inactive object.
    ContactEvent lost = trigger;
    lost.target = off;  // inactive: dropped
    vw.world.QueueContact(lost);
    // The queued events wait for the step and come after its FixedUpdate, in the order they were
    // queued. The second step shows that each is delivered once.
    vw.world.Step();
    vw.world.Step();
    EXPECT_EQ(Trace(), (std::vector<std::string>{"FixedUpdate", "TriggerEnter2D other", "CollisionExit 2",
                                                 "FixedUpdate"}));
}

}  // namespace
