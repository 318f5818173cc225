#include "app/ui/editor/annotations/VideoAnnotationChipContent.h"

#include "app/editor/annotations/EditorAnnotations.h"
#include "app/editor/tests/VideoAnnotationTestSupport.h"

#include <gtest/gtest.h>

namespace kestrovane {
namespace {

using namespace kestrovane::test;
using Selection = VideoAnnotationChipSelectionState;

Annotation numberAnnotation(std::int64_t value) { return annotationOfKind(Annotation::Number { .value = value, .position = { 0.5, 0.5 }, .size = 0.05 }); }

VideoAnnotationChip chipOf(const std::vector<Annotation>& members)
{
    VideoAnnotationChip chip;
    for (const auto& member : members)
        chip.memberIDs.push_back(member.id);
    chip.displayRange = { 1, 2 };
    return chip;
}

struct ChipContentTest : ::testing::Test {
    VideoEditor video;

    VideoAnnotationChipContent content(const std::vector<Annotation>& project, const VideoAnnotationChip& chip, std::optional<Uuid> picked = std::nullopt) const
    {
        return VideoAnnotationChipContent::make(chip, annotationsByID(project), *video, picked);
    }
    std::string symbolOf(const Annotation& annotation) const { return video->annotations().annotationSymbol(annotation); }
};

TEST_F(ChipContentTest, LabelsAndKindsFollowTheMembers)
{
    const auto one = numberAnnotation(1), two = numberAnnotation(2), three = numberAnnotation(3);
    const auto text = textAnnotation("Look here");
    const auto arrow = arrowAnnotation(), otherArrow = arrowAnnotation();
    struct Case {
        const char* name;
        std::vector<Annotation> members;
        std::optional<Uuid> picked;
        const Annotation* primary;
        std::string label;
        std::string kindNames;
    };
    const std::vector<Case> cases {
        { "numbers only", { one, two, three }, std::nullopt, &one, "1\u30FB2\u30FB3", "Number" },
        { "one number picked on the canvas", { one, two, three }, two.id, &two, "2", "Number" },
        { "a picked id outside the chip is ignored", { one, two }, text.id, &one, "1\u30FB2", "Number" },
        { "text before a number", { text, one }, std::nullopt, &text, "Look here", "Text, Number" },
        { "text after a number", { one, text }, std::nullopt, &text, "Look here", "Number, Text" },
        { "two of one kind name it once", { arrow, otherArrow }, std::nullopt, &arrow, "Arrow", "Arrow" },
    };
    for (const auto& item : cases) {
        SCOPED_TRACE(item.name);
        std::vector<Annotation> project = item.members;
        project.push_back(text);
        const auto made = content(project, chipOf(item.members), item.picked);
        EXPECT_EQ(made.label, item.label);
        EXPECT_EQ(made.kindNames, item.kindNames);
        EXPECT_EQ(made.symbol, symbolOf(*item.primary));
    }
}

TEST_F(ChipContentTest, AMosaicIsNamedByTheCurrentStyle)
{
    const auto mosaic = mosaicAnnotation();
    const auto chip = chipOf({ mosaic });
    video->annotations().mosaicStyle().set(MosaicStyle::pixelate);
    EXPECT_EQ(content({ mosaic }, chip).kindNames, "Pixelate");
    video->annotations().mosaicStyle().set(MosaicStyle::blur);
    const auto blurred = content({ mosaic }, chip);
    EXPECT_EQ(blurred.kindNames, "Blur");
    EXPECT_EQ(blurred.symbol, symbolOf(mosaic));
}

TEST_F(ChipContentTest, MissingMembersAndDuplicateIDs)
{
    const auto arrow = arrowAnnotation();
    const auto gone = content({}, chipOf({ arrow }));
    EXPECT_EQ(gone, VideoAnnotationChipContent {});

    // Of two annotations with one id, the first in project order stands.
    auto first = textAnnotation("First");
    auto second = textAnnotation("Second");
    second.id = first.id;
    EXPECT_EQ(content({ first, second }, chipOf({ first })).label, "First");
    EXPECT_EQ(content({ second, first }, chipOf({ first })).label, "Second");
}

TEST_F(ChipContentTest, LineBreaksBecomeSpacesAndBlankTextReadsText)
{
    const std::vector<std::pair<std::string, std::string>> cases {
        { "one\ntwo", "one two" },
        { "one\r\ntwo", "one two" },
        { "one\rtwo", "one two" },
        { "one\u2028two\u2029three", "one two three" },
        { "a\n\nb", "a  b" },
        { "\n\r\n", "Text" },
        { "", "Text" },
        { "  ", "Text" },
        { "<b>bold</b> & co", "<b>bold</b> & co" },
    };
    for (const auto& [text, label] : cases) {
        SCOPED_TRACE(text);
        const auto annotation = textAnnotation(text);
        EXPECT_EQ(content({ annotation }, chipOf({ annotation })).label, label);
    }
}

TEST(VideoAnnotationChipTexts, AccessibilityTitleJoinsLabelAndKinds)
{
    struct Case {
        const char* label;
        const char* kinds;
        const char* title;
    };
    const std::vector<Case> cases {
        { "", "Arrow", "Arrow" },
        { "Arrow", "Arrow", "Arrow" },
        { "Look here", "Text, Number", "Look here, Text, Number" },
        { "Look here", "", "Look here" },
        { "", "", "" },
    };
    for (const auto& item : cases) {
        SCOPED_TRACE(item.title);
        EXPECT_EQ(accessibilityTitle({ std::nullopt, item.label, item.kinds }), item.title);
    }
}

TEST(VideoAnnotationChipTexts, AccessibilityValueReadsTheRangeAndTheSelection)
{
    const VideoAnnotationTiming::DisplayRange range { 1.2, 3.5 };
    EXPECT_EQ(accessibilityValue(range, Selection::none), "00:01.2 to 00:03.5");
    EXPECT_EQ(accessibilityValue(range, Selection::partial), "00:01.2 to 00:03.5, Selected");
    EXPECT_EQ(accessibilityValue(range, Selection::selected), "00:01.2 to 00:03.5, Selected");
}

TEST(VideoAnnotationChipTexts, SnapAndMotionTitles)
{
    const std::vector<std::pair<VideoAnnotationSnapKind, std::string>> snaps {
        { VideoAnnotationSnapKind::playhead, "Playhead" }, { VideoAnnotationSnapKind::clipEdge, "Clip Edge" },
        { VideoAnnotationSnapKind::zoomEdge, "Zoom" }, { VideoAnnotationSnapKind::click, "Click" },
        { VideoAnnotationSnapKind::annotation, "Annotation" }, { VideoAnnotationSnapKind::caption, "Caption" },
    };
    for (const auto& [kind, title] : snaps)
        EXPECT_EQ(guideTitle(kind), title);
    EXPECT_EQ(motionTitle(VideoAnnotationTiming::Entrance::automatic), "Auto");
    EXPECT_EQ(motionTitle(VideoAnnotationTiming::Entrance::fade), "Fade");
    EXPECT_EQ(motionTitle(VideoAnnotationTiming::Entrance::none), "None");
}

}
}
