// Text: layout (alignment, wrap, truncation, best fit, rich text, line and character information) and its
// pictures, Chinese included; missing fonts and glyphs are reported, never dropped silently.
#include <gtest/gtest.h>

#include "platform/text/font.h"
#include "platform/text/text_generator.h"
#include "platform/text/text_layout.h"
#include "platform/text/text_module.h"
#include "platform/ui/image.h"
#include "platform/ui/text.h"
#include "render_fixture.h"
#include "support/registration.h"

// The script face of what this program tests, registered before its first test.
const auto* const kTypes =
    ::testing::AddGlobalTestEnvironment(new testsupport::Registration(&platform::RegisterPlatformTextModule));

namespace platform::testing {
namespace {

// Layout settings for a box of w by h pixels. With the pivot at the top-left corner, x runs right
// from 0 and y falls below 0 going down. The overflow modes stay at their defaults, and the tests
// below count on those being wrap across and cut at the bottom.
TextGenerationSettings Box(float w, float h, int size = 16) {
    TextGenerationSettings s;
    s.fontSize = size;
    s.generationExtents = {w, h};
    s.pivot = {0, 1};  // origin at the top-left corner
    return s;
}

TEST(TextLayoutTest, WrapsAtBreakOpportunitiesAndReportsLines) {
    ASSERT_NE(Font::Default(), nullptr) << "the built-in font is packaged by the build";
    TextGenerator gen;
    TextGenerationSettings s = Box(100, 200);
    ASSERT_TRUE(gen.Populate("alpha beta gamma delta", s));
    ASSERT_GE(gen.lineCount(), 2);
    // Lines start at word starts.
    for (const auto& line : gen.lines()) {
        // The first line has no character before it, so the look-back below would read index -1.
        if (line.startCharIdx == 0) continue;
        // The text is ASCII, so the code-point index of a line start can index the bytes of the
        // literal. A line starting at beta has index 6, and index 5 holds the space.
        EXPECT_EQ("alpha beta gamma delta"[line.startCharIdx - 1], ' ') << line.startCharIdx;
    }
    for (int i = 0; i + 1 < gen.lineCount(); ++i)
        EXPECT_LT(gen.lines()[i + 1].topY, gen.lines()[i].topY) << "lines go down";
    EXPECT_EQ(gen.characterCount(), 22 + 1) << "one entry per code point and one for the end";
    s.horizontalOverflow = HorizontalWrapMode::Overflow;
    // Populate replaces the previous result, so one generator serves several layouts in a row.
    gen.Populate("alpha beta gamma delta", s);
    EXPECT_EQ(gen.lineCount(), 1);
    EXPECT_GT(gen.preferredWidth(), 100.0f);
    // Chinese breaks between any two ideographs.
    s.horizontalOverflow = HorizontalWrapMode::Wrap;
    gen.Populate("一二三四五六七八九十", s);
    EXPECT_GE(gen.lineCount(), 2);
    // The start is counted in code points. The seventh ideograph is index 6, although it begins at
    // byte 18 in UTF-8.
    EXPECT_EQ(gen.lines()[1].startCharIdx, static_cast<int>(100 / 16)) << "16-pixel ideographs, 6 fit in 100";
}

// The line-break library stops the process on the letters of flags; a wrapped text with flags is laid out,
// never cut inside a flag.
TEST(TextLayoutTest, FlagsWrapAndStayWhole) {
    TextGenerator gen;
    // One flag is two code points, a pair of regional indicator letters that must stay on the same
    // line.
    const std::string flag = "\U0001F1E8\U0001F1F3";
    ASSERT_TRUE(gen.Populate("国旗" + flag + flag + flag + flag + flag + flag + "国旗", Box(40, 200)));
    EXPECT_GE(gen.lineCount(), 2);
    for (const auto& line : gen.lines()) {
        // The two leading ideographs take indices 0 and 1 and the six flags take 2 to 13, so each
        // flag begins at an even index. An odd line start in this range would separate the two
        // halves of a flag.
        if (line.startCharIdx >= 2 && line.startCharIdx < 14) {
            EXPECT_EQ(line.startCharIdx % 2, 0) << "a line starts inside a flag at " << line.startCharIdx;
        }
    }
}

TEST(TextLayoutTest, TruncationBestFitAndRichText) {
    TextGenerator gen;
    TextGenerationSettings s = Box(60, 40);
    gen.Populate("one two three four five six", s);
    EXPECT_LT(gen.characterCountVisible(), 27) << "lines below the box are cut";
    s.verticalOverflow = VerticalWrapMode::Overflow;
    gen.Populate("one two three four five six", s);
    // The text has 27 characters. This count leaves out the end entry that characterCount
    // includes.
    EXPECT_EQ(gen.characterCountVisible(), 27);

    s = Box(120, 30);
    s.resizeTextForBestFit = true;
    s.resizeTextMinSize = 6;
    s.resizeTextMaxSize = 60;
    gen.Populate("best fit", s);
    // Kept in a local because the next Populate overwrites the size that was found.
    const int one = gen.fontSizeUsedForBestFit();
    gen.Populate("best fit with many more words", s);
    EXPECT_LT(gen.fontSizeUsedForBestFit(), one) << "longer text, smaller size";
    EXPECT_GE(gen.fontSizeUsedForBestFit(), 6);

    // A fresh box drops the best-fit settings, which would otherwise choose the base size here
    // too.
    s = Box(300, 40);
    gen.Populate("a<color=#ff0000>b</color><b>c</b><size=30>d</size>", s);
    // Tag characters take no room: b starts where a ends.
    const auto& ch = gen.characters();
    // The opening colour tag is 15 characters long and fills indices 1 to 15, which puts b at 16.
    // Tags keep their entries in the character list but have zero width.
    EXPECT_FLOAT_EQ(ch[1].charWidth, 0.0f);
    EXPECT_NEAR(ch[16].cursorPos.x, ch[0].cursorPos.x + ch[0].charWidth, 1e-3);
    // Tags make no quads, so quads 0 to 3 are a, b, c and d. The assertion guards the indexing
    // that follows.
    ASSERT_GE(gen.quads().size(), 4u);
    EXPECT_EQ(gen.quads()[1].color.r, 255);
    EXPECT_EQ(gen.quads()[1].color.g, 0);
    EXPECT_GT(gen.quads()[3].y1 - gen.quads()[3].y0, gen.quads()[0].y1 - gen.quads()[0].y0)
        << "size 30 is taller";
    s.richText = false;
    gen.Populate("<b>x</b>", s);
    // Three characters of opening tag, the x and four of closing tag make 8 quads.
    EXPECT_EQ(gen.quads().size(), 8u) << "without rich text the tags are text";
}

TEST(TextLayoutTest, MissingFontAndGlyphAreReported) {
    auto missing = Font::LoadFile("/nonexistent/font.ttf", 0);
    EXPECT_FALSE(missing);
    EXPECT_NE(missing.message().find("/nonexistent/font.ttf"), std::string::npos);
    // The font comes from memory and has no path, so the name passed in is what can identify it in
    // the message.
    auto broken = Font::Load({'n', 'o', 't', ' ', 'a', ' ', 'f', 'o', 'n', 't'}, "broken.ttf", 0);
    EXPECT_FALSE(broken);
    EXPECT_NE(broken.message().find("broken.ttf"), std::string::npos) << broken.message();
    // The literal below is split before b because b is a hex digit and would be read as part of
    // the last escape.
    TextGenerator gen;
    // A private-use character no font has still takes a box.
    gen.Populate(
        "a\xEE\x80\x80"
        "b",
        Box(200, 40));
    EXPECT_EQ(gen.quads().size(), 3u);
}

class TextRender : public RenderFixture {
protected:
    // The comma expression runs the registration while the fixture is being constructed, ahead of
    // the constructor body and of SetUp.
    bool registered = (RegisterPlatformTextModule(), true);
    // The frame size is set in the constructor so that it is in place before RenderFixture::SetUp
    // runs.
    TextRender() {
        frameWidth = 256;
        frameHeight = 192;
    }
    // Adds a text under the overlay canvas, so it needs the canvasObj that SetUp fills in. The
    // component is returned for settings not covered by the parameters.
    Text* Label(const std::string& s, const Rect& r, TextAnchor a, int size = 14) {
        auto* t = Element("text", canvasObj, r)->AddComponent<Text>();
        t->SetText(s);
        t->SetAlignment(a);
        t->SetFontSize(size);
        return t;
    }
    void SetUp() override {
        RenderFixture::SetUp();
        canvasObj = &OverlayCanvas()->sceneObject();
    }
    SceneObject* canvasObj = nullptr;
};

TEST_F(TextRender, AlignmentWrapTruncationBestFitAndRichText) {
    const TextAnchor anchors[] = {TextAnchor::UpperLeft, TextAnchor::MiddleCenter, TextAnchor::LowerRight};
    // Columns start at x 4, 88 and 172 and are 80 wide, so the last ends at 252 in a 256-pixel
    // frame. Image and label share one rectangle, which lets the picture show the alignment
    // against its edges.
    for (int i = 0; i < 3; ++i) {
        Element("box", canvasObj, {4.0f + i * 84, 132, 80, 56})
            ->AddComponent<Image>()
            ->SetColor({0.2f, 0.2f, 0.3f, 1});
        Label("Ab 中文", {4.0f + i * 84, 132, 80, 56}, anchors[i]);
    }
    Label("wrapped words in a narrow box", {4, 68, 80, 60}, TextAnchor::UpperLeft, 12);
    // Same width and font size as the label to its left but half the height, so the wrapped lines
    // run out of room.
    Label("truncated lines below the box are gone", {88, 68, 80, 30}, TextAnchor::UpperLeft, 12);
    Text* fit = Label("best fit", {172, 68, 80, 60}, TextAnchor::MiddleCenter);
    fit->SetResizeTextForBestFit(true);
    fit->SetResizeTextMaxSize(48);
    Label("<color=#ff4040>red</color> <b>bold</b> <i>italic</i> <size=20>big</size>", {4, 4, 248, 60},
          TextAnchor::MiddleLeft, 14);
    Frame();
    ExpectGolden("text_layout", {8, 0.004});
}

TEST_F(TextRender, ChineseWrapsAndTextsShareAtlasDrawCalls) {
    Label("这是一段用于测试的中文文字，它会自动换行。", {8, 100, 120, 80}, TextAnchor::UpperLeft, 16);
    Label("第二段文字", {136, 100, 112, 80}, TextAnchor::UpperLeft, 16);
    Frame();
    ExpectGolden("text_chinese", {8, 0.004});
    // The count of 1 holds while the glyphs of both labels fit on one atlas page. A second page
    // would mean a second texture and split the batch.
    EXPECT_EQ(renderer->lastFrame().drawCalls, 1) << "glyphs of one atlas page batch across texts";
}

}  // namespace
}  // namespace platform::testing
