/*
 * Drives an AnimationState over the fixture skeleton and checks both what it reports and the pose
 * it produces. Each test gets a fresh state whose three callbacks append to one shared log, so
 * comparing that log with a vector checks the order of notifications as well as their presence.
 * Time moves only through Update, with the deltas each test passes in; Apply then writes the
 * result into a Skeleton. Tests that never call Apply look only at track entries, times and
 * callbacks.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "platform/skeleton/animation_state.h"
#include "platform/skeleton/skeleton.h"
#include "platform/skeleton/skeleton_fixture.h"
#include "platform/skeleton/skeleton_json.h"

namespace platform {
namespace {

class AnimationStateTest : public ::testing::Test {
protected:
    void SetUp() override {
        auto parsed = SkeletonJson::Parse(skeleton_test::BaseDocument().dump(), "test.skel.json",
                                          &skeleton_test::Regions());
        // A fatal failure in SetUp makes gtest skip the test body, so the tests can use state
        // without checking it.
        ASSERT_TRUE(parsed) << parsed.message();
        data = *parsed;
        state = std::make_unique<AnimationState>(data);
        state->onEvent = [this](TrackEntry&, const SkeletonEvent& e) {
            // Event lines read "name:string", for example "step:start", while the complete and end
            // lines put the kind first and the animation name after it.
            log.push_back(e.data->name + ":" + e.stringValue);
        };
        state->onComplete = [this](TrackEntry& e) { log.push_back("complete:" + e.animation().name); };
        state->onEnd = [this](TrackEntry& e) { log.push_back("end:" + e.animation().name); };
    }
    // Every delta is its own Update, so a case controls where the frame boundaries fall between
    // keys.
    void Steps(const std::vector<float>& deltas) {
        for (float d : deltas) state->Update(d);
    }
    std::shared_ptr<const SkeletonData> data;
    std::unique_ptr<AnimationState> state;
    std::vector<std::string> log;
};

TEST_F(AnimationStateTest, EventsFireOncePerPassAtTheirTime) {
    using V = std::vector<std::string>;
    struct Case {
        const char* name;
        bool loop, reverse;
        std::vector<float> deltas;
        V want;
    };
    // walk has keys at 0, 0.25, 0.75 and 1. The small steps reach 0.1, 0.2, 0.3, 0.8, 1.1 and 1.6,
    // so the last one must add nothing. The single 2.5 frame ends half way through the third pass,
    // which therefore yields only the keys at 0 and 0.25. In reverse, 0.3 of track time stands at
    // 0.7 and has already passed the keys at 1 and 0.75.
    const Case cases[] = {
        {"small steps, one pass",
         false,
         false,
         {0.1f, 0.1f, 0.1f, 0.5f, 0.3f, 0.5f},
         {"step:start", "step:left", "step:right", "end:bye", "complete:walk"}},
        {"a frame skipping past two events",
         false,
         false,
         {0.1f, 0.8f, 0.2f},
         {"step:start", "step:left", "step:right", "end:bye", "complete:walk"}},
        {"looping: every pass, complete after each",
         true,
         false,
         {0.5f, 0.5f, 0.5f, 0.5f},
         {"step:start", "step:left", "step:right", "end:bye", "complete:walk", "step:start", "step:left",
          "step:right", "end:bye", "complete:walk"}},
        {"looping: one frame over two and a half passes",
         true,
         false,
         {2.5f},
         {"step:start", "step:left", "step:right", "end:bye", "complete:walk", "step:start", "step:left",
          "step:right", "end:bye", "complete:walk", "step:start", "step:left"}},
        {"reverse: from the last key to the first",
         false,
         true,
         {0.3f, 0.3f, 0.6f},
         {"end:bye", "step:right", "step:left", "step:start", "complete:walk"}},
        {"nothing until the time of the key", false, false, {0.0f, 0.2f}, {"step:start"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        log.clear();
        state->ClearTracks();
        // ClearTracks ends the entry left by the previous case and so logs "end:walk"; this second
        // clear keeps that line out of the next comparison.
        log.clear();
        TrackEntry* e = state->SetAnimation(0, "walk", c.loop);
        ASSERT_TRUE(e);
        // Set before the first Update, so that the whole pass runs backwards.
        e->reverse = c.reverse;
        Steps(c.deltas);
        EXPECT_EQ(log, c.want);
    }
}

TEST_F(AnimationStateTest, EventCarriesTheKeysValues) {
    TrackEntry* e = state->SetAnimation(0, "walk", false);
    std::vector<SkeletonEvent> got;
    // The events are copied into got, which lets the checks read them after Update has returned.
    e->OnEvent([&](TrackEntry&, const SkeletonEvent& ev) { got.push_back(ev); });
    // One step of 2 covers the whole one-second pass, so all four keys arrive in a single call.
    state->Update(2);
    ASSERT_EQ(got.size(), 4u);
    EXPECT_EQ(got[1].stringValue, "left");   // the event's default
    EXPECT_EQ(got[2].stringValue, "right");  // the key's own
    // The key at time 1 gives no int of its own; 3 comes from the definition of "end".
    EXPECT_EQ(got[3].intValue, 3);
    EXPECT_FLOAT_EQ(got[2].time, 0.75f);
}

TEST_F(AnimationStateTest, TrackAndStateTimeScalesMultiply) {
    state->timeScale = 0.5f;
    TrackEntry* e = state->SetAnimation(0, "swing", true);
    e->timeScale = 3.0f;
    // 0.1 * 0.5 * 3 = 0.15.
    state->Update(0.1f);
    EXPECT_NEAR(e->trackTime(), 0.15f, 1e-6);
    state->timeScale = 0;
    // With the state's scale at 0 a full second adds nothing, whatever the entry's own scale is.
    state->Update(1);
    EXPECT_NEAR(e->trackTime(), 0.15f, 1e-6);
}

TEST_F(AnimationStateTest, CompleteAndEndNotifications) {
    TrackEntry* e = state->SetAnimation(0, "swing", false);
    int completes = 0, ends = 0;
    e->OnComplete([&](TrackEntry&) { ++completes; });
    e->OnEnd([&](TrackEntry&) { ++ends; });
    state->Update(0.5f);
    EXPECT_FALSE(e->IsComplete());
    // The track time is now 1.1, past swing's one-second length.
    state->Update(0.6f);
    EXPECT_TRUE(e->IsComplete());
    // Running on past the end neither completes the entry again nor ends it: it stays current
    // until the track is cleared.
    state->Update(5);
    EXPECT_EQ(completes, 1);  // once for an entry that does not loop
    EXPECT_EQ(ends, 0);
    state->ClearTracks();
    EXPECT_EQ(ends, 1);
    EXPECT_EQ(state->GetCurrent(0), nullptr);
}

TEST_F(AnimationStateTest, MixingFromOneAnimationToTheNext) {
    // Registered before swing replaces still, since the new entry has its mixDuration as soon as
    // SetAnimation returns.
    state->SetMix("still", "swing", 0.4f);
    Skeleton sk(data);
    state->SetAnimation(0, "still", true);
    state->Update(0.1f);
    TrackEntry* e = state->SetAnimation(0, "swing", false);
    ASSERT_TRUE(e->mixingFrom());
    EXPECT_FLOAT_EQ(e->mixDuration, 0.4f);
    state->Update(0.2f);  // half way through the mix; swing at 0.2 rotates by 18, still holds -90
    state->Apply(sk);
    // The weight is 0.2 / 0.4 = 0.5, so the blend is -90 + 108 * 0.5 = -36, and on the set-up
    // angle of 90 that gives 54.
    EXPECT_NEAR(sk.FindBone("upper")->rotation, 90 + (-90 + (18 - -90) * 0.5f), 1e-3);
    // still is being mixed out but has not ended, so nothing is logged yet.
    EXPECT_EQ(log, std::vector<std::string>{});
    // This brings the mix to its full 0.4, at which point still is let go and its end is reported.
    state->Update(0.2f);
    EXPECT_EQ(e->mixingFrom(), nullptr);
    EXPECT_EQ(log, std::vector<std::string>{"end:still"});
    state->Apply(sk);
    EXPECT_NEAR(sk.FindBone("upper")->rotation, 90 + 36, 1e-3);
}

TEST_F(AnimationStateTest, WithoutMixTheReplacedEntryEndsAtOnce) {
    state->SetAnimation(0, "walk", true);
    state->SetAnimation(0, "swing", true);
    // No Update has run: with no mix set for the pair, the end is reported by the time
    // SetAnimation returns.
    EXPECT_EQ(log, std::vector<std::string>{"end:walk"});
}

TEST_F(AnimationStateTest, QueuedAnimationStartsWhenThePreviousCompletes) {
    state->SetAnimation(0, "swing", false);
    TrackEntry* next = state->AddAnimation(0, "walk", false, 0);
    ASSERT_TRUE(next);
    state->Update(0.9f);
    EXPECT_EQ(state->GetCurrent(0)->animation().name, "swing");
    // The track reaches 1.1 against swing's length of 1. The 0.1 left over is carried into walk,
    // so its key at 0 fires within the same Update, after swing's complete and end.
    state->Update(0.2f);  // 0.1 past swing's end, into walk
    ASSERT_EQ(state->GetCurrent(0), next);
    EXPECT_NEAR(next->trackTime(), 0.1f, 1e-5);
    EXPECT_EQ(log, (std::vector<std::string>{"complete:swing", "end:swing", "step:start"}));
}

TEST_F(AnimationStateTest, ListenersMayChangeTheStateWhileNotified) {
    TrackEntry* e = state->SetAnimation(0, "walk", true);
    int restarts = 0;
    // The callback belongs to the walk entry, so the swings it starts do not count. It runs twice
    // inside the one Update below, for the passes ending at 1 and 2.
    e->OnComplete([&](TrackEntry&) {
        ++restarts;
        state->SetAnimation(0, "swing", false);  // replaces the entry that is notifying
    });
    state->Update(2.5f);
    EXPECT_EQ(restarts, 2);  // both passes were reported before the replacement took effect
    EXPECT_EQ(state->GetCurrent(0)->animation().name, "swing");
}

TEST_F(AnimationStateTest, UnknownAnimationChangesNothing) {
    TrackEntry* e = state->SetAnimation(0, "walk", true);
    EXPECT_EQ(state->SetAnimation(0, "nope", true), nullptr);
    EXPECT_EQ(state->AddAnimation(0, "nope", true, 0), nullptr);
    // The same pointer comes back, so the failed calls neither replaced nor restarted walk.
    EXPECT_EQ(state->GetCurrent(0), e);
}

TEST_F(AnimationStateTest, MoreTracksLayOverTrackZero) {
    Skeleton sk(data);
    state->SetAnimation(0, "swing", false);
    state->SetAnimation(1, "still", true);
    state->Update(0.5f);
    state->Apply(sk);
    // still keys only upper's rotation. On track 1 it wins over the 45 that swing has there at
    // 0.5, while lower, which still does not touch, keeps what track 0 gave it.
    EXPECT_NEAR(sk.FindBone("upper")->rotation, 0, 1e-4);  // still's -90 over the set-up 90
    EXPECT_NEAR(sk.FindBone("lower")->x, 5 + 4, 1e-4);     // swing's translate shows through
    EXPECT_EQ(state->trackCount(), 2);
}

}  // namespace
}  // namespace platform
