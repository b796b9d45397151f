// The lock-free command queue between the main thread and the mixer, under real concurrency (run with
// TSan in CI).
#include <gtest/gtest.h>

#include <thread>

#include "platform/audio/audio_fixture.h"
#include "platform/audio/spsc_queue.h"

namespace {

TEST(CommandQueueTest, EveryValueArrivesOnceInOrderAcrossThreads) {
    // At 64 slots, 200000 values go round the ring 3125 times. The shared_ptr elements own memory,
    // so a slot read too early or handed over twice shows up as a null pointer, a wrong number or
    // a data race under TSan.
    platform::SpscQueue<std::shared_ptr<int>> q(64);
    constexpr int kCount = 200000;
    std::thread consumer([&] {
        int expect = 0;
        std::shared_ptr<int> v;
        while (expect < kCount) {
            // An empty queue is no error here: the consumer yields and retries, and expect moves
            // on only after a successful pop.
            if (!q.TryPop(v)) {
                std::this_thread::yield();
                continue;
            }
            ASSERT_TRUE(v);
            ASSERT_EQ(*v, expect);
            ++expect;
        }
    });
    // i advances only when the push is accepted, so a refused number is offered again and the
    // sequence has no holes.
    for (int i = 0; i < kCount;) {
        auto v = std::make_shared<int>(i);
        if (q.TryPush(v))
            ++i;
        else
            std::this_thread::yield();
    }
    // Joining first means that no other thread touches the queue when Empty is called. The
    // consumer stops after kCount values, so anything left over would be a duplicate.
    consumer.join();
    EXPECT_TRUE(q.Empty());
}

TEST(CommandQueueTest, AFullQueueRefusesWithoutLosingTheValue) {
    platform::SpscQueue<int> q(4);
    for (int i = 0; i < 4; ++i) {
        int v = i;
        ASSERT_TRUE(q.TryPush(v));
    }
    // The refused value must stay in the caller's variable, because the same variable is pushed
    // again once a pop has freed a slot.
    int extra = 99;
    EXPECT_FALSE(q.TryPush(extra));
    EXPECT_EQ(extra, 99);
    int out = -1;
    ASSERT_TRUE(q.TryPop(out));
    EXPECT_EQ(out, 0);
    EXPECT_TRUE(q.TryPush(extra));
}

// Sources played, stopped and destroyed every frame while the mixer renders on its thread, through a
// queue small enough to fill: nothing is lost, and the file holds every frame of the run.
TEST(CommandQueueTest, TheMainThreadKeepsPushingWhileTheMixerRenders) {
    audio_test::TempFolder tmp;
    platform::World world;
    world.SetClock(platform::ClockMode::Virtual);
    world.SetVirtualStep(0.01);
    platform::AudioEngineOptions o;
    o.output = platform::AudioOutput::WavFile;
    o.wavPath = (tmp.path() / "busy.wav").string();
    o.queueCapacity = 16;
    auto created = platform::AudioEngine::Create(o);
    ASSERT_TRUE(created) << created.message();
    auto& engine = *created;
    platform::AudioEngine::SetCurrent(engine.get());
    engine->AttachTo(world);
    {
        auto parsed = platform::AudioMixer::Parse(audio_test::kMixerJson, "AudioMixer");
        ASSERT_TRUE(parsed) << parsed.message();
        auto& mixer = *parsed;
        // The sources hold pointers to this clip and to the mixer's group, so world.Shutdown()
        // runs inside this scope, while both are still alive.
        platform::AudioClip clip("tone", 1, 44100, audio_test::Sine(44100, 1, 0.05, 440, 0.1));
        auto* effect = mixer->FindMatchingGroups("Master/Effect").front();
        for (int frame = 0; frame < 300; ++frame) {
            auto* obj = platform::SceneObject::CreateObject("s");
            auto* s = obj->AddComponent<platform::AudioSource>();
            s->SetOutputAudioMixerGroup(effect);
            for (int k = 0; k < 8; ++k) s->PlayOneShot(&clip, 0.5f);
            s->SetClip(&clip);
            s->Play();
            mixer->SetFloat("Effect", static_cast<float>(-(frame % 40)));
            if (frame % 3 == 0) s->Stop();
            platform::Object::Destroy(obj, 0.02f);
            world.Step();
        }
        world.Shutdown();
    }
    ASSERT_TRUE(engine->WaitIdle(30.0)) << "the mixer did not drain the queue within 30 s";
    const auto rendered = engine->renderedFrames();
    // The frame count follows the virtual clock: 300 steps of 0.01 s make 3 s, or 144000 frames.
    // Rounding absorbs the error of adding 0.01 repeatedly.
    EXPECT_EQ(rendered, std::llround(world.state().time.unscaledTime * 48000));
    platform::AudioEngine::SetCurrent(nullptr);
    // The engine is destroyed before the file is read, so nothing is still writing to it.
    engine.reset();
    auto wav = audio_test::ReadWav(tmp.path() / "busy.wav");
    EXPECT_EQ(wav.frames(), rendered);
    EXPECT_GT(wav.RmsDb(0, wav.seconds()), -40.0);
}

}  // namespace
