// Transform hierarchy and placement; RectTransform anchoring.
#include <gtest/gtest.h>

#include "probe.h"
#include "platform/core/rect_transform.h"
#include "platform/core/scene_manager.h"
#include "platform/core/scene_object.h"

using namespace platform;
using namespace coretest;

namespace {

// Compares within a tolerance, since placement through rotations and scales in float seldom lands
// on exact values.
void ExpectNear(const Vector3& a, const Vector3& b) {
    EXPECT_NEAR(a.x, b.x, 1e-4f);
    EXPECT_NEAR(a.y, b.y, 1e-4f);
    EXPECT_NEAR(a.z, b.z, 1e-4f);
}

TEST(Transform, WorldPlacementThroughParents) {
    VirtualWorld vw;
    Transform& p = SceneObject::CreateObject("p")->transform();
    Transform& c = SceneObject::CreateObject("c", &p)->transform();
    p.SetPosition({10, 0, 0});
    p.SetLocalRotation(Quaternion::Euler(0, 90, 0));
    p.SetLocalScale({2, 2, 2});
    // The parent applies scale, then rotation, then its position: (0, 0, 1) becomes (0, 0, 2),
    // then (2, 0, 0), then (12, 0, 0).
    c.SetLocalPosition({0, 0, 1});
    // Left-handed, y up: +90 about y turns +z into +x.
    ExpectNear(c.position(), {12, 0, 0});
    ExpectNear(p.TransformPoint({0, 0, 1}), {12, 0, 0});
    ExpectNear(p.InverseTransformPoint({12, 0, 0}), {0, 0, 1});
    ExpectNear(c.forward(), {1, 0, 0});
    // Setting a world position runs the parent's placement backwards: (10, 5, 0) less (10, 0, 0)
    // is (0, 5, 0), the turn about y leaves it alone, and halving for the scale gives 2.5.
    c.SetPosition({10, 5, 0});
    ExpectNear(c.localPosition(), {0, 2.5f, 0});
    ExpectNear(c.lossyScale(), {2, 2, 2});
}

TEST(Transform, SetParentKeepsWorldPlacementOnlyWhenAsked) {
    VirtualWorld vw;
    Transform& p = SceneObject::CreateObject("p")->transform();
    p.SetPosition({5, 0, 0});
    Transform& a = SceneObject::CreateObject("a")->transform();
    Transform& b = SceneObject::CreateObject("b")->transform();
    a.SetPosition({1, 1, 1});
    b.SetPosition({1, 1, 1});
    // With true the local position is recomputed, 1 - 5 = -4 in x, and the object stays where it
    // was. With false the local (1, 1, 1) is kept and the object shifts to 5 + 1 = 6.
    a.SetParent(&p, true);
    b.SetParent(&p, false);
    ExpectNear(a.position(), {1, 1, 1});
    ExpectNear(a.localPosition(), {-4, 1, 1});
    ExpectNear(b.position(), {6, 1, 1});
    EXPECT_EQ(&a.sceneObject().scene(), &p.sceneObject().scene());
    // Three roots were made; the two that gained a parent no longer count as roots.
    EXPECT_EQ(SceneManager::GetActiveScene().rootCount(), 1);
}

TEST(Transform, RefusesCycles) {
    VirtualWorld vw;
    Transform& p = SceneObject::CreateObject("p")->transform();
    Transform& c = SceneObject::CreateObject("c", &p)->transform();
    // A parent that is the object itself or one of its descendants is ignored without an
    // exception, and the existing links stay as they were.
    p.SetParent(&c);
    p.SetParent(&p);
    EXPECT_EQ(p.parent(), nullptr);
    EXPECT_EQ(c.parent(), &p);
}

TEST(Transform, SiblingOrderAndPaths) {
    VirtualWorld vw;
    Transform& p = SceneObject::CreateObject("p")->transform();
    for (const char* n : {"a", "b", "c"}) SceneObject::CreateObject(n, &p);
    Transform* a = p.Find("a");
    // The order goes from abc to bca here, and moving c to index 0 then gives cba.
    a->SetAsLastSibling();
    p.Find("c")->SetSiblingIndex(0);
    std::string order;
    for (int i = 0; i < p.childCount(); ++i) order += p.GetChild(i)->name();
    EXPECT_EQ(order, "cba");
    EXPECT_EQ(a->GetSiblingIndex(), 2);
    SceneObject::CreateObject("deep", a);
    EXPECT_EQ(p.Find("a/deep")->name(), "deep");
    EXPECT_EQ(p.Find("a/none"), nullptr);
    // An index past the last child answers null, as does a path with no match.
    EXPECT_EQ(p.GetChild(7), nullptr);
    // Roots are ordered in their scene too.
    Transform& q = SceneObject::CreateObject("q")->transform();
    q.SetAsFirstSibling();
    EXPECT_EQ(SceneManager::GetActiveScene().GetRootObjects().front()->name(), "q");
}

TEST(RectTransform, AnchorsPivotAndSize) {
    VirtualWorld vw;
    RectTransform* canvas = SceneObject::CreateObject("canvas", nullptr, true)->rectTransform();
    canvas->SetSizeDelta({800, 600});  // no rect parent: the size is the size delta
    // In these rows the size is the anchor span times the parent size plus the size delta, and the
    // rect starts at minus pivot times size. For the stretched row the width is 800 - 20 = 780 and
    // x is -0.5 * 780 = -390. The local position is the anchor reference point, measured from the
    // parent's pivot, plus the anchored position: the bottom-left row gives -400 + 5 = -395 and
    // -300 + 5 = -295.
    struct Case {
        const char* name;
        Vector2 anchorMin, anchorMax, pivot, sizeDelta, anchoredPosition;
        Rect rect;
        Vector3 localPosition;
    };
    const Case cases[] = {
        {"centred fixed size",
         {0.5f, 0.5f},
         {0.5f, 0.5f},
         {0.5f, 0.5f},
         {100, 50},
         {10, 20},
         {-50, -25, 100, 50},
         {10, 20, 0}},
        {"stretched with margins",
         {0, 0},
         {1, 1},
         {0.5f, 0.5f},
         {-20, -40},
         {0, 0},
         {-390, -280, 780, 560},
         {0, 0, 0}},
        {"bottom-left corner, pivot at corner",
         {0, 0},
         {0, 0},
         {0, 0},
         {100, 100},
         {5, 5},
         {0, 0, 100, 100},
         {-395, -295, 0}},
        {"top stretch bar", {0, 1}, {1, 1}, {0.5f, 1}, {0, 80}, {0, 0}, {-400, -80, 800, 80}, {0, 300, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RectTransform* rt = SceneObject::CreateObject("e", canvas, true)->rectTransform();
        rt->SetAnchorMin(c.anchorMin);
        rt->SetAnchorMax(c.anchorMax);
        rt->SetPivot(c.pivot);
        rt->SetSizeDelta(c.sizeDelta);
        rt->SetAnchoredPosition(c.anchoredPosition);
        EXPECT_EQ(rt->rect(), c.rect);
        ExpectNear(rt->localPosition(), c.localPosition);
    }
}

TEST(RectTransform, FollowsTheParentAndReportsCorners) {
    VirtualWorld vw;
    RectTransform* canvas = SceneObject::CreateObject("canvas", nullptr, true)->rectTransform();
    canvas->SetSizeDelta({200, 100});
    canvas->SetPosition({1000, 0, 0});
    RectTransform* bar = SceneObject::CreateObject("bar", canvas, true)->rectTransform();
    bar->SetAnchorMin({0, 0});
    bar->SetAnchorMax({1, 0});
    bar->SetPivot({0, 0});
    bar->SetSizeDelta({0, 10});
    // Corners run from bottom left to top left, top right and bottom right. The canvas is centred
    // on x = 1000 and 200 wide, so the bar spans 900 to 1100; it sits on the lower edge at -50 and
    // is 10 high.
    auto corners = bar->GetWorldCorners();
    ExpectNear(corners[0], {900, -50, 0});
    ExpectNear(corners[1], {900, -40, 0});
    ExpectNear(corners[2], {1100, -40, 0});
    ExpectNear(corners[3], {1100, -50, 0});
    canvas->SetSizeDelta({400, 100});  // the bar stretches with its parent
    EXPECT_FLOAT_EQ(bar->rect().width, 400);
    ExpectNear(bar->localPosition(), {-200, -50, 0});

    // Offsets measure the rect's corners from the anchors: the width is 400 - 10 - 10 = 380 and
    // the height is 20 - 0. With the pivot in the corner the rect itself still starts at (0, 0).
    bar->SetOffsetMin({10, 0});
    bar->SetOffsetMax({-10, 20});
    EXPECT_EQ(bar->rect(), Rect(0, 0, 380, 20));
    // The anchors stay as they are and still span 400, so a width of 100 has to come from a size
    // delta of -300.
    bar->SetSizeWithCurrentAnchors(RectTransform::Axis::Horizontal, 100);
    EXPECT_FLOAT_EQ(bar->rect().width, 100);

    // Setting a local position moves the anchored position.
    bar->SetLocalPosition({0, 0, 3});
    EXPECT_FLOAT_EQ(bar->anchoredPosition().x, 200);  // from the anchor reference point (-200, -50)
    EXPECT_FLOAT_EQ(bar->anchoredPosition().y, 50);
    EXPECT_FLOAT_EQ(bar->localPosition().z, 3);
}

TEST(RectTransform, AddingOneConvertsThePlainTransform) {
    VirtualWorld vw;
    SceneObject* p = SceneObject::CreateObject("p");
    SceneObject* o = SceneObject::CreateObject("o", &p->transform());
    SceneObject* kid = SceneObject::CreateObject("kid", &o->transform());
    o->transform().SetLocalPosition({3, 4, 5});
    Ref<Transform> oldRef(&o->transform());
    // A RectTransform takes the place of the plain Transform instead of joining it. The parent,
    // the slot among its children, the kid's parent link and the local position carry over, but
    // references to the old object go empty, so transform() has to be asked again afterwards.
    RectTransform* rt = o->AddComponent<RectTransform>();
    EXPECT_EQ(&o->transform(), rt);
    EXPECT_FALSE(oldRef);
    EXPECT_EQ(rt->parent(), &p->transform());
    EXPECT_EQ(p->transform().GetChild(0), rt);
    EXPECT_EQ(kid->transform().parent(), rt);
    ExpectNear(rt->localPosition(), {3, 4, 5});
    // Adding a second one hands back the one already there.
    EXPECT_EQ(o->AddComponent<RectTransform>(), rt);
}

}  // namespace
