#pragma once
// A world with one skeleton for the animation-control tests, typed callables over lambdas, and the
// engine log's warnings.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "anim/anim_module.h"
#include "platform/core/scene_object.h"
#include "platform/core/world.h"
#include "platform/reflect/convert.h"
#include "platform/skeleton/skeleton_fixture.h"
#include "platform/skeleton/skeleton_json.h"
#include "support/log_capture.h"

namespace anim_test {

template <class D, class F>
D Callback(F f) {
    using Sig = typename D::DelegateSignature;
    return D(platform::detail::CallableFromFunction(std::function<Sig>(std::move(f))));
}

inline std::shared_ptr<const platform::SkeletonData> Data() {
    auto data = platform::SkeletonJson::Parse(skeleton_test::BaseDocument().dump(), "test.skel.json",
                                              &skeleton_test::Regions());
    EXPECT_TRUE(data) << data.message();
    return data ? *data : nullptr;
}

class AnimWorld : public ::testing::Test {
protected:
    bool registered = (RegisterAnimModule(), true);
    platform::World world;
    testsupport::LogCapture log;
    void SetUp() override { world.SetClock(platform::ClockMode::Virtual); }
    // Frames of 1/60 s until `seconds` of game time passed.
    void Run(float seconds) { world.RunFrames(static_cast<int>(seconds * 60.0f + 0.5f)); }
    std::vector<std::string> Warnings() const { return log.Of(platform::LogType::Warning); }
};

}  // namespace anim_test
