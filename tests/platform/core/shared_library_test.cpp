// Libraries opened at run time and the once-per-process load of their function tables.
#include "platform/core/shared_library.h"

#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <string>
#include <thread>
#include <vector>

#include "platform/core/lazy_load.h"

namespace {

using platform::LazyLoad;
using platform::Result;
using platform::SharedLibrary;
using platform::Status;

// In every glibc system, so the test needs nothing installed.
constexpr const char* kMath = "libm.so.6";

// Resolve fills a typed function pointer by symbol name. The cosine of 0 is 1, so the call shows
// that the pointer reaches a working function.
TEST(SharedLibraryTest, ResolvesTypedFunctionsAndOutlivesAMove) {
    Result<SharedLibrary> opened = SharedLibrary::Open(kMath);
    ASSERT_TRUE(opened) << opened.message();
    double (*cosine)(double) = nullptr;
    ASSERT_TRUE(opened->Resolve(cosine, "cos"));
    EXPECT_DOUBLE_EQ(cosine(0.0), 1.0);

    // The source is still a valid object after the move, but a closed one: it can be asked for its
    // state, while lookups now go through moved.
    SharedLibrary moved = std::move(*opened);
    EXPECT_FALSE(opened->isOpen());
    EXPECT_TRUE(moved.isOpen());
    EXPECT_EQ(moved.name(), kMath);
    EXPECT_TRUE(moved.Symbol("sin"));
    EXPECT_FALSE(opened->Symbol("sin")) << "the moved-from library holds nothing";
}

TEST(SharedLibraryTest, FailuresNameTheLibraryAndSayWhy) {
    struct Case {
        const char* name;
        std::string library;
        const char* symbol;  // null: the open itself fails
        std::string prefix;
        const char* why;
    } cases[] = {
        {"missing library", "libgs-missing.so.1", nullptr,
         "libgs-missing.so.1: ", "cannot open shared object file"},
        {"not a library", "/etc/passwd", nullptr, "/etc/passwd: ", "invalid ELF header"},
        {"no name", "", nullptr, "(no library named): ", "nothing to load"},
        {"missing symbol", kMath, "gs_no_such_function", std::string(kMath) + ": ", "undefined symbol"},
    };
    for (const Case& c : cases) {
        Status failed;
        if (!c.symbol) {
            failed = SharedLibrary::Open(c.library).status();
        } else {
            Result<SharedLibrary> opened = SharedLibrary::Open(c.library);
            ASSERT_TRUE(opened) << c.name;
            void (*function)() = nullptr;
            // A failed Resolve leaves the null pointer null, so a caller that tests the pointer
            // sees the failure as well.
            failed = opened->Resolve(function, c.symbol);
            EXPECT_EQ(function, nullptr) << c.name;
        }
        EXPECT_FALSE(failed) << c.name;
        // rfind with position 0 matches at the very start or not at all, so this asks whether the
        // message begins with the prefix.
        EXPECT_EQ(failed.message().rfind(c.prefix, 0), 0u) << c.name << ": " << failed.message();
        EXPECT_NE(failed.message().find(c.why), std::string::npos) << c.name << ": " << failed.message();
    }
}

TEST(LazyLoadTest, StartedEarlyItLoadsOnceOnItsWorkerForEveryCaller) {
    // The gate keeps the load unfinished until set_value, so the second Start and the Ready check
    // meet a load that is still pending. Without it a quick load could make Ready true too soon.
    std::promise<void> gate;
    std::shared_future<void> open = gate.get_future().share();
    std::atomic<int> loads{0};
    std::thread::id loader;
    LazyLoad<int> load([&]() -> Result<int> {
        ++loads;
        loader = std::this_thread::get_id();
        open.wait();
        return 42;
    });
    load.Start();
    load.Start();
    EXPECT_FALSE(load.Ready());
    std::vector<std::future<const int*>> callers;
    // Returning the address instead of the number shows that the callers share one stored result;
    // eight separate copies of 42 would compare equal too.
    for (int i = 0; i < 8; ++i)
        callers.push_back(std::async(std::launch::async, [&] { return &*load.Get(); }));
    gate.set_value();
    const int* first = callers[0].get();
    for (std::size_t i = 1; i < callers.size(); ++i) EXPECT_EQ(callers[i].get(), first);
    EXPECT_EQ(*first, 42);
    EXPECT_TRUE(load.Ready());
    EXPECT_EQ(loads, 1);
    EXPECT_NE(loader, std::this_thread::get_id());
}

TEST(LazyLoadTest, NotStartedItLoadsOnTheFirstCallersThreadAndKeepsAnError) {
    int loads = 0;
    std::thread::id loader;
    // Without Start, Get runs this function in the calling thread, so a plain counter is enough
    // here.
    LazyLoad<int> load([&]() -> Result<int> {
        ++loads;
        loader = std::this_thread::get_id();
        return Status::Error("libx.so: missing");
    });
    EXPECT_EQ(load.Get().message(), "libx.so: missing");
    EXPECT_EQ(loader, std::this_thread::get_id());
    // Starting after the load has ended must not repeat it: the stored error answers again and
    // loads stays at 1.
    load.Start();
    EXPECT_EQ(load.Get().message(), "libx.so: missing");
    EXPECT_EQ(loads, 1);
}

}  // namespace
