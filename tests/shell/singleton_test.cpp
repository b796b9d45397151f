// The service singleton: adoption, creation on the boot object or on an object of its own, destruction,
// and the log lines that go with them.
#include <gtest/gtest.h>

#include "log_test_support.h"
#include "platform/core/log.h"
#include "platform/core/scene_object.h"
#include "platform/core/world.h"
#include "shell/singleton.h"
#include "support/log_capture.h"

namespace {

// A minimal service that counts its Awake calls, so the tests can tell that the callback ran
// exactly once per instance.
class Service : public Singleton<Service> {
public:
    int awakeCalls = 0;
    void Awake() override { ++awakeCalls; }
};

// Each row names a starting scene, one call, the object that should then hold the service and the
// exact log lines. The loop builds the scene in a world of its own, makes the call under a log
// capture, and then applies the checks common to the rows.
TEST(SingletonTest, Cases) {
    enum class Setup { Nothing, BootObject, ActiveComponent, InactiveComponent };
    enum class Call { Instance, CreateInstance, CreateTwice, DestroySelf };
    struct Case {
        const char* name;
        Setup setup;
        Call call;
        // Not compared in the DestroySelf row, where the instance is gone by the time the common
        // checks run.
        const char* host;  // name of the object the instance lives on
        std::vector<std::string> log;
    };
    const Case cases[] = {
        {"instance adopts an active component and logs nothing",
         Setup::ActiveComponent,
         Call::Instance,
         "placed",
         {}},
        {"an inactive component is not adopted: a new one is created",
         Setup::InactiveComponent,
         Call::Instance,
         "Service",
         {"Singleton Service Create."}},
        {"instance creates on __Boot__ when it exists",
         Setup::BootObject,
         Call::Instance,
         "__Boot__",
         {"Singleton Service Create."}},
        {"without __Boot__ the service gets an object of its own",
         Setup::Nothing,
         Call::CreateInstance,
         "Service",
         {"Singleton Service Create."}},
        {"a second CreateInstance returns the same instance and logs nothing",
         Setup::BootObject,
         Call::CreateTwice,
         "__Boot__",
         {"Singleton Service Create."}},
        {"DestroySelf destroys the component, keeps the object and logs",
         Setup::BootObject,
         Call::DestroySelf,
         "__Boot__",
         {"Singleton Service Create.", "Singleton Service Destroy."}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new world for each case: the previous one takes its service with it, so no instance
        // carries over.
        platform::World world;
        platform::SceneObject* boot = nullptr;
        if (c.setup == Setup::BootObject) boot = platform::SceneObject::CreateObject("__Boot__");
        Service* placed = nullptr;
        if (c.setup == Setup::ActiveComponent || c.setup == Setup::InactiveComponent) {
            auto* o = platform::SceneObject::CreateObject("placed");
            // The component is added directly rather than through the singleton calls, which
            // leaves it for instance to find.
            placed = o->AddComponent<Service>();
            if (c.setup == Setup::InactiveComponent) o->SetActive(false);
        }
        // Capturing starts after the scene is prepared, so only lines caused by the call under
        // test are compared.
        testsupport::LogCapture log;
        Service* s = nullptr;
        switch (c.call) {
            case Call::Instance:
                s = Service::instance();
                // This works in both directions: an active component must be the one returned, and
                // an inactive one must not be. With nothing placed, the pointer is null and the
                // result must differ from it.
                EXPECT_EQ(s == placed, c.setup == Setup::ActiveComponent);
                break;
            case Call::CreateInstance:
                s = Service::CreateInstance();
                break;
            case Call::CreateTwice:
                s = Service::CreateInstance();
                EXPECT_EQ(Service::CreateInstance(), s);
                EXPECT_EQ(Service::instance(), s);
                break;
            case Call::DestroySelf: {
                s = Service::CreateInstance();
                // The host is remembered before the call because the service can no longer be
                // asked for it once destroyed.
                platform::SceneObject* host = &s->sceneObject();
                Service::DestroySelf();
                EXPECT_FALSE(Service::HasInstance());
                EXPECT_EQ(host->GetComponent<Service>(), nullptr);
                EXPECT_FALSE(host->IsDestroyed()) << "the scene object stays";
                Service::DestroySelf();  // nothing left: nothing logged
                break;
            }
        }
        // After DestroySelf this pointer is stale, so it is only compared with null; the checks
        // that follow it are skipped for that case.
        ASSERT_NE(s, nullptr);
        if (c.call != Call::DestroySelf) {
            EXPECT_TRUE(Service::HasInstance());
            EXPECT_EQ(s->sceneObject().name(), c.host);
            EXPECT_EQ(s->awakeCalls, 1) << "its creation callback ran as it was added";
            // Applies only where the service had to create an object of its own, which must
            // survive scene changes. A boot object or a placed one is not checked for this.
            if (!boot && c.setup != Setup::ActiveComponent) {
                EXPECT_TRUE(s->sceneObject().isDontDestroyOnLoad());
            }
        }
        // Only lines of the plain log type are compared, in order and in full, so an extra or
        // missing line fails.
        EXPECT_EQ(log.Of(platform::LogType::Log), c.log);
    }
}

TEST(SingletonTest, ForgottenWhenItsObjectGoesAway) {
    platform::World world;
    Service* s = Service::CreateInstance();
    platform::Object::Destroy(&s->sceneObject());  // at the end of the frame
    // Destroy is deferred, so one frame has to run before the object and its service are really
    // gone.
    world.Step();
    EXPECT_FALSE(Service::HasInstance());
    // The world is still alive here, so asking again creates a replacement after the first service
    // was forgotten.
    EXPECT_NE(Service::instance(), nullptr) << "instance never returns null";
}

TEST(SingletonTest, AWorldEndingTakesItsServices) {
    {
        platform::World first;
        Service::CreateInstance();
        EXPECT_TRUE(Service::HasInstance());
    }
    // Leaving the block destroyed the world, and the static instance must not keep pointing into
    // it.
    EXPECT_FALSE(Service::HasInstance());
    platform::World second;
    // A second world must start without a service until one is asked for.
    EXPECT_FALSE(Service::HasInstance());
}

}  // namespace
