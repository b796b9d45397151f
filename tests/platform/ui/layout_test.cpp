// Layout groups, elements and the fitter, rebuilt once per frame when marked.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "platform/core/rect_transform.h"
#include "platform/core/scene_object.h"
#include "platform/core/world.h"
#include "platform/ui/layout_element.h"
#include "platform/ui/layout_group.h"

namespace platform {
namespace {

// The cast is unchecked, so pass only objects created with a rect transform, which the last
// argument of CreateObject asks for.
RectTransform* Rect(SceneObject* o) {
    return static_cast<RectTransform*>(&o->transform());
}

// Three rows of 50, 60 and 70 are stacked in a column whose height follows its content. Adding the
// components and children marks the layout many times, yet the first frame must rebuild it only
// once.
TEST(LayoutTest, AColumnSizesItsChildrenAndTheFitterItsContent) {
    World world;
    world.SetClock(ClockMode::Virtual);
    SceneObject* list = SceneObject::CreateObject("List", nullptr, true);
    // A height of 10 is far too small for the rows, so the fitter has to replace it. The width of
    // 200 stays.
    Rect(list)->SetSizeDelta({200, 10});
    auto* column = list->AddComponent<VerticalLayoutGroup>();
    // The order is left, right, top, bottom: 5 on each side leaves 190 for the rows, and the first
    // one starts 10 below the top.
    column->SetPadding({5, 5, 10, 20});
    column->SetSpacing(4);
    column->SetChildForceExpandHeight(false);
    list->AddComponent<ContentSizeFitter>()->SetVerticalFit(ContentSizeFitter::FitMode::PreferredSize);
    SceneObject* rows[3];
    for (int i = 0; i < 3; ++i) {
        rows[i] = SceneObject::CreateObject("Row", &list->transform(), true);
        rows[i]->AddComponent<LayoutElement>()->SetPreferredHeight(50.0f + 10.0f * i);
    }
    SceneObject* skipped = SceneObject::CreateObject("Ignored", &list->transform(), true);
    // This child must add neither height nor spacing. The expected total therefore has two gaps
    // for three rows, not three.
    skipped->AddComponent<LayoutElement>()->SetIgnoreLayout(true);
    // The counter does not start at zero for each test, so only the difference is compared.
    const int before = LayoutRebuilder::rebuildCount();
    world.RunFrames(1);
    EXPECT_EQ(LayoutRebuilder::rebuildCount(), before + 1) << "every change of the frame, one rebuild";
    EXPECT_FLOAT_EQ(Rect(list)->rect().height, 10 + 50 + 60 + 70 + 2 * 4 + 20);
    struct Case {
        int row;
        // Each top is the previous one plus that row's height and the spacing: 10, then 10 + 50 +
        // 4 = 64, then 64 + 60 + 4 = 128.
        float top, height;
    } cases[] = {{0, 10, 50}, {1, 64, 60}, {2, 128, 70}};
    for (const Case& c : cases) {
        // Corner 0 is bottom left, 1 top left and 2 top right. With y pointing up, distances from
        // the list's top are taken as top minus corner.
        const auto corners = Rect(rows[c.row])->GetWorldCorners();
        const float listTop = Rect(list)->GetWorldCorners()[1].y;
        EXPECT_NEAR(listTop - corners[1].y, c.top, 1e-3f) << c.row;
        EXPECT_NEAR(corners[1].y - corners[0].y, c.height, 1e-3f) << c.row;
        EXPECT_NEAR(corners[2].x - corners[1].x, 190.0f, 1e-3f) << "width expanded inside the padding";
    }
    world.RunFrames(1);
    EXPECT_EQ(LayoutRebuilder::rebuildCount(), before + 1) << "nothing marked, nothing rebuilt";
}

// No change here marks the layout by hand; the column has to notice it by itself. The cases run on
// the same list and build on one another, so their order matters.
TEST(LayoutTest, AColumnNoticesChildrenComingGoingAndSwitchedWithoutBeingMarked) {
    World world;
    world.SetClock(ClockMode::Virtual);
    SceneObject* list = SceneObject::CreateObject("List", nullptr, true);
    Rect(list)->SetSizeDelta({200, 10});
    auto* column = list->AddComponent<VerticalLayoutGroup>();
    column->SetPadding({0, 0, 10, 20});
    column->SetSpacing(4);
    column->SetChildForceExpandHeight(false);
    list->AddComponent<ContentSizeFitter>()->SetVerticalFit(ContentSizeFitter::FitMode::PreferredSize);
    auto row = [&](const char* name, float height) {
        SceneObject* o = SceneObject::CreateObject(name, &list->transform(), true);
        o->AddComponent<LayoutElement>()->SetPreferredHeight(height);
        return o;
    };
    SceneObject* a = row("A", 50);
    SceneObject* b = row("B", 60);
    // Lays out A and B first, so that each later change is made to a settled list.
    world.RunFrames(1);
    // Has no layout group, so a child moved here simply leaves the column.
    SceneObject* elsewhere = SceneObject::CreateObject("Elsewhere", nullptr, true);
    // Filled by the first case and used by later ones, which is why the lambdas capture it by
    // reference.
    SceneObject* c = nullptr;
    struct Case {
        const char* name;
        std::function<void()> change;
        float height;     // of the list, fitted
        const char* top;  // the child placed first
    } cases[] = {
        {"a child added", [&] { c = row("C", 70); }, 10 + 50 + 60 + 70 + 2 * 4 + 20, "A"},
        {"a child deactivated", [&] { a->SetActive(false); }, 10 + 60 + 70 + 4 + 20, "B"},
        {"a child activated again", [&] { a->SetActive(true); }, 10 + 50 + 60 + 70 + 2 * 4 + 20, "A"},
        {"a child moved first", [&] { c->transform().SetAsFirstSibling(); }, 10 + 50 + 60 + 70 + 2 * 4 + 20,
         "C"},
        {"a child moved to another parent", [&] { c->transform().SetParent(&elsewhere->transform()); },
         10 + 50 + 60 + 4 + 20, "A"},
        {"a child destroyed", [&] { Object::DestroyImmediate(a); }, 10 + 60 + 20, "B"},
        {"the last one destroyed", [&] { Object::Destroy(b); }, 10 + 20, ""},
    };
    for (const Case& k : cases) {
        k.change();
        world.RunFrames(2);  // a delayed destroy lands at the end of its frame
        EXPECT_FLOAT_EQ(Rect(list)->rect().height, k.height) << k.name;
        // Finds the highest active child by its top edge, which shows the order on screen rather
        // than in the hierarchy. With no children left the name stays empty, matching the last
        // case, and the padding check is skipped.
        std::string first;
        float best = -1e9f;
        for (Transform* t : list->transform().children()) {
            const float y = static_cast<RectTransform*>(t)->GetWorldCorners()[1].y;
            if (t->sceneObject().activeSelf() && y > best) best = y, first = t->sceneObject().name();
        }
        EXPECT_EQ(first, k.top) << k.name;
        if (!first.empty()) {
            EXPECT_NEAR(Rect(list)->GetWorldCorners()[1].y - best, 10.0f, 1e-3f)
                << k.name << ": below the padding";
        }
    }
    // Everything has settled by now, so three idle frames must leave the counter alone.
    const int before = LayoutRebuilder::rebuildCount();
    world.RunFrames(3);
    EXPECT_EQ(LayoutRebuilder::rebuildCount(), before) << "unchanged children cost no rebuild";
}

TEST(LayoutTest, ARowSharesFreeRoomByFlexibleWeight) {
    World world;
    SceneObject* bar = SceneObject::CreateObject("Bar", nullptr, true);
    Rect(bar)->SetSizeDelta({300, 40});
    auto* row = bar->AddComponent<HorizontalLayoutGroup>();
    // With forced expansion off, the flexible weights alone decide who gets the free room.
    row->SetChildForceExpandWidth(false);
    SceneObject* a = SceneObject::CreateObject("A", &bar->transform(), true);
    SceneObject* b = SceneObject::CreateObject("B", &bar->transform(), true);
    auto* ea = a->AddComponent<LayoutElement>();
    ea->SetPreferredWidth(100);
    ea->SetFlexibleWidth(1);
    auto* eb = b->AddComponent<LayoutElement>();
    eb->SetPreferredWidth(50);
    eb->SetFlexibleWidth(3);
    // Rebuilds at once, so this test needs no frame.
    LayoutRebuilder::ForceRebuildLayoutImmediate(Rect(bar));
    // The preferred widths take 150 of 300, leaving 150 to share in the ratio 1 to 3. A gets 100 +
    // 37.5 and B gets 50 + 112.5, which fills the bar exactly.
    EXPECT_FLOAT_EQ(Rect(a)->rect().width, 100 + 150 * 0.25f);
    EXPECT_FLOAT_EQ(Rect(b)->rect().width, 50 + 150 * 0.75f);
    EXPECT_FLOAT_EQ(Rect(b)->rect().height, 40) << "the cross axis fills the row";
}

TEST(LayoutTest, AGridFillsRowsLeftToRight) {
    World world;
    SceneObject* grid = SceneObject::CreateObject("Grid", nullptr, true);
    Rect(grid)->SetSizeDelta({350, 100});
    auto* g = grid->AddComponent<GridLayoutGroup>();
    // Three cells and two gaps need 320 of the 350 available, while a fourth column would need
    // 430. Seven cells therefore fill rows of 3, 3 and 1.
    g->SetCellSize({100, 50});
    g->SetSpacing({10, 5});
    grid->AddComponent<ContentSizeFitter>()->SetVerticalFit(ContentSizeFitter::FitMode::PreferredSize);
    for (int i = 0; i < 7; ++i) SceneObject::CreateObject("Cell", &grid->transform(), true);
    LayoutRebuilder::ForceRebuildLayoutImmediate(Rect(grid));
    // The fitter raises the height from 100 to 160. The spacing counts only between rows, not
    // after the last one.
    EXPECT_FLOAT_EQ(Rect(grid)->rect().height, 3 * 50 + 2 * 5) << "3 columns fit, so 3 rows";
    // Children count from 0, so index 4 is the second cell of the second row: 100 + 10 to the
    // right and 50 + 5 down.
    const auto c4 = Rect(&grid->transform().GetChild(4)->sceneObject())->GetWorldCorners();
    const auto g0 = Rect(grid)->GetWorldCorners();
    EXPECT_NEAR(c4[1].x - g0[1].x, 110.0f, 1e-3f) << "cell 4: second column";
    EXPECT_NEAR(g0[1].y - c4[1].y, 55.0f, 1e-3f) << "second row";
}

}  // namespace
}  // namespace platform
