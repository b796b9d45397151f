// The shell's text and widget components: punctuation line starts, the fan layout, the radio group, the
// edge pointer, the follower, activation and child helpers, and the effect switches as drawn.
#include <gtest/gtest.h>

#include <cmath>

#include "platform/core/rect_transform.h"
#include "platform/graphics/material.h"
#include "platform/render/camera.h"
#include "platform/render/render_texture.h"
#include "platform/render/shader.h"
#include "platform/render/shader_library.h"
#include "platform/render/sprite_renderer.h"
#include "platform/text/text_generator.h"
#include "platform/text/text_layout.h"
#include "platform/ui/button.h"
#include "platform/ui/image.h"
#include "platform/ui/pointer_event_data.h"
#include "platform/ui/raw_image.h"
#include "platform/ui/text.h"
#include "render_fixture.h"
#include "shell/fps_show.h"
#include "ui/camera_gaussian_blur.h"
#include "ui/mrv_tools.h"
#include "ui/scene_object_extention.h"
#include "ui/transform_extention.h"
#include "ui/ui_follow_target.h"
#include "ui/ui_image_solid_color.h"
#include "ui/ui_module.h"
#include "ui/ui_screen_blur_texture.h"
#include "ui/ui_sector_layout.h"
#include "ui/ui_text_extend.h"
#include "ui/ui_text_punctuation_extention.h"
#include "ui/ui_text_url.h"
#include "ui/ui_toggle_group.h"
#include "ui/ui_toggle_item.h"
#include "ui/ui_track_target.h"

namespace platform::testing {
namespace {

// Scene building, frame stepping and pixel reads come from the base fixture; this class adds the
// module registration and two text helpers. A test that relies on start-up or drawing must call
// Frame() after adding its components and before checking, while layout and text processing can be
// checked straight after the call.
class Widgets : public RenderFixture {
protected:
    // The comma operator runs the registration while the fixture object is being built, so it is
    // done before a test body adds its first component. GoogleTest builds a new fixture for each
    // test, so the call is repeated within one process.
    bool registered = (RegisterUiModule(), true);
    // Each call adds a new Text element, so a case does not inherit content from the one before.
    // The width decides where lines wrap; the height stays at 200.
    Text* Paragraph(float width, int size = 16) {
        SceneObject* canvas = &OverlayCanvas()->sceneObject();
        auto* t = Element("text", canvas, {0, 0, width, 200})->AddComponent<Text>();
        t->SetFontSize(size);
        return t;
    }
    // Splits a string into the lines the layout would give it under this Text's own settings,
    // without changing the Text. A break character stays at the end of its line: "ab\ncd" in a
    // wide box gives "ab\n" and "cd".
    static std::vector<std::string> LinesOf(Text& t, const std::string& s) {
        TextGenerator gen;
        gen.Populate(s, TextLayout::GetGenerationSettings(t));
        // Line starts are counted in characters, not bytes, so the string is decoded before
        // slicing. Slicing the UTF-8 bytes would cut ideographs apart.
        const auto cps = TextGenerator::Decode(s);
        std::vector<std::string> out;
        for (std::size_t k = 0; k < gen.lines().size(); ++k) {
            const std::size_t a = gen.lines()[k].startCharIdx;
            // A line ends where the next one starts; the last has no successor and runs to the end
            // of the text.
            const std::size_t b = k + 1 < gen.lines().size() ? gen.lines()[k + 1].startCharIdx : cps.size();
            out.push_back(TextGenerator::Encode({cps.begin() + a, cps.begin() + b}));
        }
        return out;
    }
};

// Checks two things for each case: no laid-out line starts with a mark, and removing the line
// breaks gives the input back. In the first case the full stop is the sixth character, so a break
// before 五 leaves four characters above and puts 五。 together on the second line.
TEST_F(Widgets, PunctuationNeverStartsALine) {
    struct Case {
        const char* name;
        float width;
        const char* text;
    };
    // 16-pixel ideographs: 5 fit in 80 pixels, so the sixth character starts the second line.
    const Case cases[] = {
        {"full stop would start line 2", 80, "一二三四五。六七"},
        {"comma would start line 2", 80, "一二三四五，六七"},
        {"two marks in a row", 80, "一二三四五！？六"},
        {"no mark at a line start", 80, "一二三四五六七八"},
        {"latin text", 40, "abcdefgh, ijk"},
    };
    for (const Case& c : cases) {
        Text* t = Paragraph(c.width);
        const std::string out = UITextPunctuationExtention::ProcessText(c.text, *t);
        for (const auto& line : LinesOf(*t, out)) {
            const auto cps = TextGenerator::Decode(line);
            // The empty check comes first because cps[0] needs at least one character.
            ASSERT_FALSE(!cps.empty() && UITextPunctuationExtention::IsPunctuation(cps[0]))
                << c.name << ": line \"" << line << "\" of \"" << out << "\"";
        }
        std::string stripped;
        // Removing bytes one at a time is sound here: in UTF-8 the newline byte never occurs
        // inside a longer character.
        for (char ch : out)
            if (ch != '\n') stripped += ch;
        EXPECT_EQ(stripped, c.text) << c.name << ": only line breaks are added";
    }
    // Line breaking already keeps a mark with the character before it; only a word broken by force can put
    // one at a line start. Find a width where that happens, then the character before moves down with it.
    const std::string word = "abcdefghijklmnop.qrstuvwxyz";
    bool found = false;
    // Tries widths from 30 to 199 and stops at the first where the unprocessed word has a line
    // starting with the full stop.
    for (float w = 30; w < 200 && !found; w += 1) {
        Text* t = Paragraph(w);
        const auto before = LinesOf(*t, word);
        // The search starts at the second line because the check needs a line above the mark to
        // take a character from.
        std::size_t k = 1;
        while (k < before.size() && before[k][0] != '.') ++k;
        if (k >= before.size()) continue;
        found = true;
        const std::string out = UITextPunctuationExtention::ProcessText(word, *t);
        const auto after = LinesOf(*t, out);
        // Stops the test before after[k] is read if the processed text has too few lines. The
        // index k still fits, because the added break only moves a character from line k - 1 to
        // line k: "ijklmnop" and ".qrst" become "ijklmno\n" and "p.qrst".
        ASSERT_GT(after.size(), k) << w;
        const char moved = before[k - 1].back();
        EXPECT_EQ(after[k - 1].back(), '\n') << "an explicit break where the character was";
        EXPECT_EQ(after[k][0], moved) << "the character starts the next line, before the mark";
        EXPECT_EQ(after[k][1], '.');
        // The setter must store the same string on the component that ProcessText returned for
        // this width.
        UITextPunctuationExtention::SetPunctuationText(*t, word);
        EXPECT_EQ(t->text(), out);
    }
    // Without this, the loop could finish with no width matching and the test would pass having
    // checked none of the above.
    EXPECT_TRUE(found) << "no width broke the word before its full stop";
}

// Compares the layout on real children with the angle calculation. The fan is centred on zero, so
// the first angle is half the span: four children at 50 degrees span 150 and start at 75. Five
// would need 200, so the spacing drops to 180 / 4 = 45 and they start at 90. A single child sits
// at 0 and the spacing stays 50.
TEST_F(Widgets, SectorLayoutAngles) {
    struct Case {
        int n;
        float spacing;
        std::vector<float> angles;
    };
    const Case cases[] = {
        {5, 45, {90, 45, 0, -45, -90}},  // 50 * 4 = 200 > 180: reduced
        {4, 50, {75, 25, -25, -75}},     // kept: span 150
        {3, 50, {50, 0, -50}},
        {1, 50, {0}},
    };
    for (const Case& c : cases) {
        SceneObject* fan = Make("fan");
        auto* layout = fan->AddComponent<UISectorLayout>();
        for (int i = 0; i < c.n; ++i) Make("child", fan);
        // Called with no arguments, so the component's own defaults must agree with the spacing of
        // 50, limit of 180 and radius of 100 used in the checks.
        layout->RefreshLayout();
        float spacing = 0, first = 0;
        UISectorLayout::Angles(c.n, 50, 180, &spacing, &first);
        EXPECT_FLOAT_EQ(spacing, c.spacing) << c.n;
        for (int i = 0; i < c.n; ++i) {
            Transform* child = fan->transform().GetChild(i);
            // Angles are measured from straight up, with positive ones to the left. On a radius of
            // 100, 90 degrees gives (-100, 0), 0 gives (0, 100) and 25 gives about (-42.3, 90.6).
            const float theta = c.angles[i] * 3.14159265f / 180.0f;
            EXPECT_NEAR(child->localPosition().x, -std::sin(theta) * 100, 1e-3) << c.n << " child " << i;
            EXPECT_NEAR(child->localPosition().y, std::fabs(std::cos(theta)) * 100, 1e-3)
                << c.n << " child " << i;
            float z = child->eulerAngles().z;
            // Brings a reading from the 0 to 360 range back to a signed angle, so 315 compares
            // equal to the expected -45.
            if (z > 180) z -= 360;
            EXPECT_NEAR(z, c.angles[i], 1e-2) << c.n << " child " << i;
        }
    }
    // The counted form keeps one grandchild upright.
    SceneObject* fan = Make("fan");
    auto* layout = fan->AddComponent<UISectorLayout>();
    for (int i = 0; i < 3; ++i) Make("label", Make("child", fan));
    layout->RefreshLayout(2, false, 0);
    EXPECT_NEAR(fan->transform().GetChild(0)->GetChild(0)->eulerAngles().z, 0, 1e-3);
    // Had the third child been laid out in a fan of three, it would sit at -50 degrees with y near
    // 64, so a y of 0 shows it was skipped.
    EXPECT_NEAR(fan->transform().GetChild(2)->localPosition().y, 0, 1e-6) << "beyond the count: untouched";
}

// Each item controls a child object and raises an event when selected. The expected table has one
// row for the state after Start and one after each click, and a shared counter records the events
// of all three items.
TEST_F(Widgets, ToggleGroupShowsExactlyTheClickedItem) {
    SceneObject* groupObj = Make("group");
    auto* group = groupObj->AddComponent<UIToggleGroup>();
    std::vector<UIToggleItem*> items;
    std::vector<SceneObject*> shows;
    int events = 0;
    for (int i = 0; i < 3; ++i) {
        SceneObject* o = Make("item", groupObj, true);
        auto* item = o->AddComponent<UIToggleItem>();
        shows.push_back(Make("show", o));
        item->objShow = Ref<SceneObject>(shows.back());
        item->group = Ref<UIToggleGroup>(group);
        item->startOn = i == 1;
        item->showEvent.AddListener([&events] { ++events; });
        items.push_back(item);
    }
    Frame();  // Start: buttons added, items registered, the start-on item selected
    EXPECT_EQ(group->items.size(), 3u);
    EXPECT_EQ(events, 1);
    // The third item was not registered yet when the second started on, so it stays as it was.
    const bool expected[][3] = {
        {false, true, true}, {true, false, false}, {false, false, true}, {false, false, true}};
    // -1 means no click, so step 0 checks what Start left behind. The repeated 2 checks that
    // clicking the selected item leaves it shown.
    const int clicks[] = {-1, 0, 2, 2};
    for (int step = 0; step < 4; ++step) {
        // The click goes through the Button that Start added, so this also proves the item is
        // wired to it. The Button is not there before the first Frame().
        if (clicks[step] >= 0) items[clicks[step]]->GetComponent<Button>()->onClick().Invoke();
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(shows[i]->activeSelf(), expected[step][i]) << "step " << step << " item " << i;
    }
    items[0]->SetEvent({});  // absent: ignored
    items[0]->OnClickSelf();
    // One event from the start-on item, three from the clicks and one from OnClickSelf. The second
    // click on item 2 counts too, so selecting an item that is already shown still raises its
    // event.
    EXPECT_EQ(events, 5);
}

// The pointer is placed in the target's direction on an ellipse whose half axes are half the
// parent's size, 200 and 100. For the diagonal, x equals y, which gives 200 * 100 / sqrt(200² +
// 100²) = 89.4427 on both axes.
TEST_F(Widgets, TrackTargetAtTheScreenEdges) {
    SceneObject* parent = Element("area", &OverlayCanvas()->sceneObject(), {0, 0, 400, 200});
    SceneObject* pointer = Make("pointer", parent, true);
    auto* track = pointer->AddComponent<UITrackTarget>();
    // The object being switched is a child, so hiding it leaves the pointer, which carries the
    // component, active.
    SceneObject* shown = Make("shown", pointer);
    track->enableObj = Ref<SceneObject>(shown);
    SceneObject* target = Make("target");
    SceneObject* player = Make("player");
    track->OnInit(&target->transform(), &player->transform(), "");
    // This call adds the size of the free area. The first case, at (3, 4), lies within 5 on both
    // axes and must hide the pointer; the others lie outside it.
    track->OnInit(&target->transform(), &player->transform(), "", {5, 5});
    Frame();  // Start: half the parent's size
    EXPECT_FLOAT_EQ(track->uiWidth, 200);
    EXPECT_FLOAT_EQ(track->uiHeight, 100);
    struct Case {
        const char* name;
        Vector3 target;
        bool visible;
        Vector2 at;
    };
    const Case cases[] = {
        {"inside the free area", {3, 4, 0}, false, {}},
        {"far right", {50, 0, 0}, true, {200, 0}},
        {"far left", {-50, 0, 0}, true, {-200, 0}},
        {"straight up", {0, 50, 0}, true, {0, 100}},
        {"straight down", {0, -50, 0}, true, {0, -100}},
        {"diagonal", {10, 10, 0}, true, {89.4427f, 89.4427f}},
    };
    for (const Case& c : cases) {
        target->transform().SetPosition(c.target);
        Frame();
        EXPECT_EQ(shown->activeSelf(), c.visible) << c.name;
        // A hidden pointer has no required position, so only its visibility is checked.
        if (!c.visible) continue;
        EXPECT_NEAR(pointer->transform().localPosition().x, c.at.x, 1e-2) << c.name;
        EXPECT_NEAR(pointer->transform().localPosition().y, c.at.y, 1e-2) << c.name;
    }
    track->Clear();
    EXPECT_EQ(track->target.Get(), nullptr);
}

// The label's position on the overlay canvas is compared with the hero's position projected to the
// screen by the same camera. The offset is in screen pixels and has only a y part, so x must match
// exactly as projected and y must be 10 higher.
TEST_F(Widgets, FollowTargetPlacesTheElementOverTheObject) {
    Camera* cam = OrthoCamera(0.6f);
    // The follower is not handed a camera, so the tag is what marks this one as the main camera.
    cam->sceneObject().SetTag("MainCamera");
    SceneObject* canvas = &OverlayCanvas()->sceneObject();
    Frame();  // the canvas is placed on the screen
    SceneObject* label = Make("label", canvas, true);
    auto* follow = label->AddComponent<UIFollowTarget>();
    SceneObject* hero = Make("hero");
    hero->transform().SetPosition({0.3f, -0.2f, 0});
    follow->target = Ref<Transform>(&hero->transform());
    follow->uiRelativeOffset = {0, 10, 0};
    Frame();
    Frame();
    const Vector3 screen = cam->WorldToScreenPoint(hero->transform().position());
    EXPECT_NEAR(label->transform().position().x, screen.x, 1e-2);
    EXPECT_NEAR(label->transform().position().y, screen.y + 10, 1e-2);
}

TEST_F(Widgets, ChildrenLayersAndActivation) {
    SceneObject* parent = Make("parent");
    parent->SetLayer(5);
    struct Case {
        int layer;
        int expected;
    };
    // -1 takes the parent's layer, here 5. Values from 0 to 31 are valid layers, shown by both
    // ends of the range, and other values such as 40 and -7 fall back to 0.
    for (const Case c : {Case{-1, 5}, Case{0, 0}, Case{31, 31}, Case{40, 0}, Case{-7, 0}}) {
        SceneObject* child = SceneObjectExtention::AddChild(parent, c.layer);
        EXPECT_EQ(child->layer(), c.expected) << c.layer;
        EXPECT_EQ(child->transform().parent(), &parent->transform());
    }
    SceneObject* templ = Make("Cell");
    templ->SetActive(false);
    // The template is inactive and on layer 0, yet its copy must come out active and on the
    // parent's layer, because -1 is passed.
    SceneObject* copy = SceneObjectExtention::AddChild(parent, templ, -1);
    EXPECT_EQ(copy->name(), "Cell") << "no clone suffix";
    EXPECT_TRUE(copy->activeSelf());
    EXPECT_EQ(copy->layer(), 5);
    EXPECT_EQ(SceneObjectExtention::FindChild(parent, "Cell"), copy);
    // The name matches but the type does not exist, so the result is null and the log names the
    // path and the type.
    EXPECT_EQ(SceneObjectExtention::FindChild(parent, "Cell", "NoSuchType"), nullptr);
    EXPECT_TRUE(LoggedContaining("FindChild<NoSuchType> parent/Cell type is invalid!"));
    SceneObjectExtention::SetLayer(parent, 9, false);
    EXPECT_EQ(copy->layer(), 9);
    EXPECT_EQ(templ->layer(), 0) << "not a descendant";
    TransformExtention::DestroyAllChild(&parent->transform());
    // The count must be zero straight after the call, with no Frame() in between.
    EXPECT_EQ(parent->transform().childCount(), 0);

    // Compatibility activation wakes the children when none is active.
    SceneObject* root = Make("root");
    SceneObject* a = Make("a", root);
    SceneObject* b = Make("b", root);
    a->SetActive(false), b->SetActive(false), root->SetActive(false);
    MRVTools::SetActive(root, true);
    EXPECT_TRUE(root->activeSelf() && a->activeSelf() && b->activeSelf());
    // With a still active, the children are no longer all off. Switching the root off and on must
    // therefore leave b off, unlike the first activation.
    b->SetActive(false);
    MRVTools::SetActive(root, false);
    MRVTools::SetActive(root, true);
    EXPECT_FALSE(b->activeSelf()) << "a child was active: the others stay as they are";
    MRVTools::SetActive(nullptr, true);
    EXPECT_TRUE(MRVTools::GetActive(root));
    EXPECT_FALSE(MRVTools::GetActive(static_cast<SceneObject*>(nullptr)));
}

TEST_F(Widgets, SolidColourAndBlurChangeWhatIsDrawn) {
    SceneObject* canvas = &OverlayCanvas()->sceneObject();
    Texture2D* tex = SolidTexture(8, 8, {255, 255, 255, 255});
    // The left four of eight columns are black. The image spans x 20 to 100, so pixel 30 falls in
    // texture column 1, on the dark half, where a normal tint still gives 0.
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 4; ++x) tex->SetPixel32(x, y, {0, 0, 0, 255});
    SceneObject* o = Element("image", canvas, {20, 20, 80, 80});
    auto* img = o->AddComponent<Image>();
    img->SetSprite(MakeSprite(tex, Rect(0, 0, 8, 8)));
    img->SetColor({1, 0.5f, 0, 1});
    auto* solid = o->AddComponent<UIImageSolidColor>();
    Frame();
    EXPECT_EQ(Pixel(30, 60).r, 0) << "the picture's dark half";
    solid->SetIsSolidColor(true);
    Frame();
    EXPECT_EQ(Pixel(30, 60).r, 255) << "solid mode paints the whole shape in the colour";
    // A green of 0.5 is 127.5 out of 255, so the tolerance of 1 accepts either rounding.
    EXPECT_NEAR(Pixel(30, 60).g, 128, 1);
    ExpectGolden("effect_solid_colour");

    // A camera blur softens a hard edge once switched on.
    solid->SetIsSolidColor(false);
    Camera* cam = OrthoCamera(0.6f, {0, 0, 0, 1});
    auto* blur = cam->sceneObject().AddComponent<CameraGaussianBlur>();
    blur->blurVolume = 3.0f;
    SceneObject* s = Make("edge");
    auto* sr = s->AddComponent<SpriteRenderer>();
    sr->SetSprite(MakeSprite(SolidTexture(4, 4, {255, 255, 255, 255}), Rect(0, 0, 4, 4), 4.0f));
    s->transform().SetPosition({0.2f, 0, 0});
    // The switch is static, not per camera, so it is set off explicitly before the sharp reference
    // sample is taken.
    CameraGaussianBlur::SetIsFullScreenBlur(false);
    Frame();
    // This pixel lies just outside the white sprite's edge and clear of the overlay image, which
    // ends at x 100. It is black without blur, so any brightness later comes from the sprite
    // spreading.
    const int sharp = Pixel(155, 60).r;
    CameraGaussianBlur::SetIsFullScreenBlur(true);
    Frame();  // the material is made; this image passes through
    Frame();
    const int soft = Pixel(155, 60).r;
    EXPECT_EQ(sharp, 0);
    EXPECT_GT(soft, 10) << "light spilled over the edge";
    ASSERT_NE(blur->mDynamicMat(), nullptr);
    EXPECT_EQ(blur->mDynamicMat()->name(), "MV Hidden/GaussianBlur");
    // The switch outlives this camera, so it is turned off again to keep later drawing unblurred.
    CameraGaussianBlur::SetIsFullScreenBlur(false);

    // The screen snapshot shows on the raw image beside it.
    SceneObject* snap = Element("snapshot", canvas, {100, 100, 40, 40});
    auto* raw = snap->AddComponent<RawImage>();
    auto* grab = snap->AddComponent<UIScreenBlurTexture>();
    Frame();
    Frame();
    // The component must hand its own texture to the RawImage on the same object; the test never
    // assigns one.
    EXPECT_EQ(raw->texture(), grab->texture());
    EXPECT_FALSE(grab->isPerformingScreenGrab) << "once per enable";
}

// The link name stays in the paragraph inside a colour tag, so it still takes part in line
// breaking, while a separate child label is laid over it. The cases check that the label lands on
// the right line, and that a missing address or name hides it and leaves the text unchanged.
TEST_F(Widgets, LinkLabelSitsOverTheLinkNameAndOpensOnClick) {
    Text* paragraph = Paragraph(120);
    SceneObject* urlObj = Make("txtUrl", &paragraph->sceneObject(), true);
    auto* label = urlObj->AddComponent<Text>();
    auto* link = paragraph->sceneObject().AddComponent<UITextUrl>();
    link->txtContent = Ref<Text>(paragraph);
    link->txtUrlName = Ref<Text>(label);
    std::vector<std::string> opened;
    // Replaces the static opener with a recorder, so a click adds to a list instead of opening an
    // address.
    UITextUrl::SetUrlOpener([&opened](const std::string& url) { opened.push_back(url); });
    struct Case {
        const char* name;
        std::string text, url, urlName;
        bool shown;
        int line;  // of the link name
    };
    const Case cases[] = {
        {"first line", "see terms here", "https://example.test/t", "terms", true, 0},
        {"wrapped to the second line", "please read the privacy notice", "https://example.test/p", "notice",
         true, 1},
        {"no address", "plain text", "", "x", false, -1},
        {"no name", "plain text", "https://example.test", "", false, -1},
    };
    for (const Case& c : cases) {
        link->SetTextAndUrl(c.text, c.url, c.urlName);
        Frame();
        EXPECT_EQ(urlObj->activeSelf(), c.shown) << c.name;
        if (!c.shown) {
            EXPECT_EQ(link->m_url, "") << c.name;
            EXPECT_EQ(paragraph->text(), c.text) << c.name;
            continue;
        }
        EXPECT_EQ(label->text(), c.urlName) << c.name;
        EXPECT_NE(paragraph->text().find("<color=#0000000>" + c.urlName + "</color>"), std::string::npos)
            << c.name;
        const auto* rt = label->rectTransform();
        TextGenerator gen;
        // Lays out the tagged text again with the paragraph's own settings to find the line's top
        // independently of the component. The line index counts from zero.
        gen.Populate(paragraph->text(), TextLayout::GetGenerationSettings(*paragraph));
        const float lineTop = gen.lines()[c.line].topY;
        EXPECT_NEAR(rt->anchoredPosition().y, lineTop, 0.5f) << c.name << ": y is the top of the link's line";
        EXPECT_GT(rt->sizeDelta().x, 0.0f) << c.name;
        EXPECT_NEAR(rt->sizeDelta().y, 16.0f, 0.5f) << c.name << ": one line of the font size";
    }
    // The last case left no link behind, so one is set again before the clicks.
    link->SetTextAndUrl("see terms here", "https://example.test/t", "terms");
    PointerEventData click;
    click.pointerCurrentRaycast.gameObject = Ref<SceneObject>(&paragraph->sceneObject());
    link->OnPointerClick(click);
    EXPECT_TRUE(opened.empty()) << "only a click on the object named txtUrl opens the link";
    click.pointerCurrentRaycast.gameObject = Ref<SceneObject>(urlObj);
    link->OnPointerClick(click);
    EXPECT_EQ(opened, std::vector<std::string>{"https://example.test/t"});
    // The recorder refers to a local list, so it must be removed before that list goes out of
    // scope.
    UITextUrl::SetUrlOpener({});
}

TEST_F(Widgets, SingleLineTextsTakeTheirOwnAlignment) {
    SceneObject* canvas = &OverlayCanvas()->sceneObject();
    // Counts the bright pixels in a box. The upper bounds are excluded and y runs upwards from the
    // bottom of the screen.
    auto lit = [&](int x0, int x1, int y0, int y1) {
        int n = 0;
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x) n += Pixel(x, y).r > 100;
        return n;
    };
    Text* one = Element("one", canvas, {0, 60, 160, 60})->AddComponent<Text>();
    one->SetText("ab");
    one->SetFontSize(16);
    Frame();
    EXPECT_GT(lit(0, 40, 90, 120), 0) << "upper left without the component";
    one->sceneObject().AddComponent<UITextExtend>();
    Frame();
    // The text must leave the corner as well as appear in the centre. The element spans x 0 to 160
    // and y 60 to 120, so its centre is (80, 90), inside the second box and clear of the first.
    EXPECT_EQ(lit(0, 40, 90, 120), 0);
    EXPECT_GT(lit(60, 100, 75, 105), 0) << "middle centre with it";
    // At font size 16 the text does not fit on one line in a width of 30, so it wraps. The
    // element's top is y 60, and rows 44 to 59 hold the first line.
    Text* two = Element("two", canvas, {0, 0, 30, 60})->AddComponent<Text>();
    two->SetText("ab cd ef");
    two->SetFontSize(16);
    two->sceneObject().AddComponent<UITextExtend>();
    Frame();
    EXPECT_GT(lit(0, 30, 44, 60), 0) << "several lines keep the component's upper-left alignment";
    Make("plain")->AddComponent<UITextExtend>();
    // The message is checked without a Frame(), so it must be logged while the component is being
    // added.
    EXPECT_TRUE(LoggedContaining("UITextExtend not found UI.Text Component, object=plain"));
}

TEST_F(Widgets, FpsShowDrawsItsLabel) {
    auto* fps = Make("fps")->AddComponent<FPSShow>();
    fps->rect = Rect(4, 4, 150, 40);  // from the top-left
    Frame();
    int lit = 0;
    // The label's rectangle is measured from the top, while pixel rows count from the bottom. Rows
    // kHeight - 40 to kHeight - 5 therefore cover the area from 4 to 40 pixels below the top edge.
    for (int y = kHeight - 40; y < kHeight - 4; ++y)
        for (int x = 4; x < 100; ++x) lit += Pixel(x, y).r > 128;
    EXPECT_EQ(lit, 0) << "nothing while display is off";
    fps->display = true;
    Frame();
    // Searching backwards from position 0 can only match at the start, so this is a prefix test
    // that leaves the changing number out.
    EXPECT_EQ(fps->label.rfind("FPS:", 0), 0u);
    for (int y = kHeight - 40; y < kHeight - 4; ++y)
        for (int x = 4; x < 100; ++x) lit += Pixel(x, y).r > 128 && Pixel(x, y).g < 80;
    EXPECT_GT(lit, 20) << "red label pixels in the top-left corner";
}

}  // namespace
}  // namespace platform::testing
