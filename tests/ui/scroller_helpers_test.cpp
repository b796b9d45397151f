// The scroller's easing set and growable list.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ui/scroller/better_list.h"
#include "ui/scroller/tween_helper.h"

namespace {

using T = TweenHelper::Type;

// Walks the numeric values 1 to 32 of the enum from 10 to 20 and checks both ends. The value
// immediate is tested apart because it gives the end value at any time, here 20 at t = 0.3.
TEST(TweenHelperTest, EveryTypeRunsFromStartToEnd) {
    for (int i = 1; i <= 32; ++i) {
        const auto type = static_cast<T>(i);
        SCOPED_TRACE(i);
        // The expo types have no special case at the ends: off by up to c x 2^-10 there.
        const bool expo = type == T::easeInExpo || type == T::easeOutExpo || type == T::easeInOutExpo;
        // The change here is 10, so an expo curve may miss an end by 10 / 1024, about 0.0098,
        // which just fits in 0.01.
        const float tolerance = expo ? 0.01f : 1e-4f;
        EXPECT_NEAR(TweenHelper::Ease(type, 10.0f, 20.0f, 0.0f), 10.0f, tolerance);
        EXPECT_NEAR(TweenHelper::Ease(type, 10.0f, 20.0f, 1.0f), 20.0f, expo ? 0.01f : 1e-3f);
    }
    EXPECT_EQ(TweenHelper::Ease(T::immediate, 10.0f, 20.0f, 0.3f), 20.0f);
}

// With start 0 and end 1 the result is the bare curve value. Out quart at 0.5 is 1 - 0.5^4 =
// 0.9375; in-out expo at 0 is half of 2^-10. In bounce mirrors out bounce: 1 - 0.765625 =
// 0.234375.
TEST(TweenHelperTest, MidpointsAndTheQuirksKept) {
    struct Case {
        const char* name;
        T type;
        float t;
        float expected;
    } cases[] = {
        {"in quad", T::easeInQuad, 0.5f, 0.25f},
        {"out quad", T::easeOutQuad, 0.5f, 0.75f},
        {"in-out quad", T::easeInOutQuad, 0.25f, 0.125f},
        {"in cubic", T::easeInCubic, 0.5f, 0.125f},
        {"out quart", T::easeOutQuart, 0.5f, 0.9375f},
        {"in-out quint", T::easeInOutQuint, 0.75f, 0.984375f},
        {"in sine", T::easeInSine, 0.5f, 0.29289322f},
        {"in-out circ", T::easeInOutCirc, 0.5f, 0.5f},
        {"out bounce", T::easeOutBounce, 0.5f, 0.765625f},
        {"in bounce", T::easeInBounce, 0.5f, 0.234375f},
        {"in back overshoots below the start", T::easeInBack, 0.5f, -0.0876975f},
        {"in-out back", T::easeInOutBack, 0.25f, -0.0996818f},
        {"expo has no special case at 0", T::easeInExpo, 0.0f, 0.0009765625f},
        {"in-out expo at 0", T::easeInOutExpo, 0.0f, 0.00048828125f},
        {"out elastic with period 0.3", T::easeOutElastic, 0.5f, 1.015625f},
        {"in-out elastic keeps the 0.3 period", T::easeInOutElastic, 0.5f, 0.5f},
        {"spring overshoots", T::spring, 0.5f, 1.0510158f},
        {"linear clamps", T::linear, 1.5f, 1.0f},
    };
    for (const Case& c : cases)
        EXPECT_NEAR(TweenHelper::Ease(c.type, 0.0f, 1.0f, c.t), c.expected, 1e-5f) << c.name;
}

TEST(BetterListTest, GrowthInsertRemoveAndPop) {
    BetterList<int> list;
    EXPECT_EQ(list.buffer, nullptr);
    EXPECT_EQ(list.Pop(), 0) << "pop on empty gives the default";
    // 32 adds fill the first block exactly; the 33rd doubles it to 64.
    for (int i = 0; i < 32; ++i) list.Add(i);
    EXPECT_EQ(list.capacity(), 32);
    list.Add(32);
    EXPECT_EQ(list.capacity(), 64);
    list.Insert(1000, 99);
    EXPECT_EQ(list.Last(), 99) << "insert past the end appends";
    list.Insert(0, -1);
    EXPECT_EQ(list.First(), -1);
    EXPECT_EQ(list[1], 0);
    // Remove takes a value, not an index: the 0 sits at index 1 behind the -1, and 1 moves into
    // its place.
    EXPECT_TRUE(list.Remove(0));
    EXPECT_EQ(list[1], 1);
    // Indexing is checked against the capacity, not size, so the slot just past the last item can
    // be read; index 64 of 64 throws further down.
    EXPECT_EQ(list[list.size], 0) << "the freed slot is reset";
    EXPECT_EQ(list.RemoveAt(500), 0);
    EXPECT_EQ(list.IndexOf(12345), -1);
    const int before = list.size;
    EXPECT_EQ(list.Pop(), 99);
    EXPECT_EQ(list.size, before - 1);
    list.Clear();
    EXPECT_EQ(list.size, 0);
    EXPECT_EQ(list.capacity(), 64) << "clear keeps the storage";
    EXPECT_THROW(list[64], std::out_of_range);
    list.Add(7);
    // ToArray trims the storage to the item count and returns the list's own buffer, so the caller
    // must not free it.
    int* array = list.ToArray();
    EXPECT_EQ(array, list.buffer.get());
    EXPECT_EQ(list.capacity(), 1);
    list.Release();
    EXPECT_EQ(list.buffer, nullptr);
    EXPECT_EQ(list.ToArray(), nullptr);
}

TEST(BetterListTest, SortIsStableAndEnumerationFollowsSize) {
    BetterList<std::pair<int, char>> list;
    const std::vector<std::pair<int, char>> items{{3, 'a'}, {1, 'b'}, {2, 'c'}, {1, 'd'}, {3, 'e'}, {0, 'f'}};
    for (const auto& p : items) list.Add(p);
    // The comparer returns a negative, zero or positive int. Equal keys keep their order of
    // adding: b before d for 1, a before e for 3.
    list.Sort([](const auto& l, const auto& r) { return l.first - r.first; });
    std::string order;
    for (const auto& p : list) order += p.second;
    EXPECT_EQ(order, "fbdcae");
    BetterList<int> shrinking;
    for (int i = 0; i < 5; ++i) shrinking.Add(i);
    int seen = 0;
    for (int v : shrinking) {
        ++seen;
        // The loop reads size again at each step: after 0 and 1 it still visits 2, then stops at
        // the new size of 3.
        if (v == 1) shrinking.size = 3;
    }
    EXPECT_EQ(seen, 3);
}

}  // namespace
