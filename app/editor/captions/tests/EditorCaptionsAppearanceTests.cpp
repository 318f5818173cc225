#include "app/editor/captions/EditorCaptions.h"
#include "app/editor/tests/CaptionEditorTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace editorCaptionsAppearanceTests {

using namespace kestrovane;
using namespace kestrovane::test;
using Style = CaptionAppearance::Style;

namespace {

const RGBAColor red { 1, 0, 0, 1 };
const RGBAColor blue { 0, 0, 1, 1 };

// An appearance read from a newer release: a custom colour and a style this one did not know.
CaptionAppearance customAppearance()
{
    CaptionAppearance appearance(Style::outline, 1.2, red);
    appearance.unknownRawValues["style"] = PersistedEnumRawValue { "neon", "outline", std::nullopt };
    return appearance;
}

void setAppearance(CaptionEditor& captions, const CaptionAppearance& appearance)
{
    captions.editor->updateProject([&](Project& changed) { changed.captionAppearance = appearance; });
}

const CaptionAppearance& appearanceOf(const CaptionEditor& captions) { return captions.editor->project->captionAppearance; }

}

TEST(EditorViewModelCaptionAppearance, TheScaleIsClampedIntoItsRange)
{
    const std::pair<double, double> cases[] = {
        { 2.0, 1.6 },
        { 0.1, 0.65 },
        { std::nan(""), 1.0 },
        { 1.3, 1.3 },
    };
    for (const auto& [given, stored] : cases) {
        SCOPED_TRACE(given);
        CaptionEditor captions;
        setAppearance(captions, CaptionAppearance(Style::darkBackground, 0.8, std::nullopt));
        captions.editor->captions().setCaptionScale(given);
        EXPECT_DOUBLE_EQ(appearanceOf(captions).scale(), stored);
        EXPECT_EQ(captions.undoAll(), std::vector<std::string> { "Caption Appearance" });
        EXPECT_DOUBLE_EQ(appearanceOf(captions).scale(), 0.8);
    }
}

TEST(EditorViewModelCaptionAppearance, ASliderDragIsOneStepAndADragBackToTheStartNone)
{
    CaptionEditor captions;
    auto& editor = *captions.editor;
    editor.captions().setCaptionAppearanceEditing(true);
    for (int step = 1; step <= 10; ++step)
        editor.captions().setCaptionScale(1 + step * 0.05);
    EXPECT_FALSE(editor.undoManager().canUndo());
    EXPECT_DOUBLE_EQ(appearanceOf(captions).scale(), 1.5);
    editor.captions().setCaptionAppearanceEditing(false);
    EXPECT_EQ(captions.undoAll(), std::vector<std::string> { "Caption Appearance" });
    EXPECT_DOUBLE_EQ(appearanceOf(captions).scale(), 1.0);

    editor.captions().setCaptionAppearanceEditing(true);
    editor.captions().setCaptionScale(1.3);
    editor.captions().setCaptionScale(1.0);
    editor.captions().setCaptionAppearanceEditing(false);
    EXPECT_FALSE(editor.undoManager().canUndo());
}

TEST(EditorViewModelCaptionAppearance, AContinuousColourJoinsTheOpenDragAndAFinalPickIsItsOwnStep)
{
    CaptionEditor captions;
    auto& editor = *captions.editor;
    editor.captions().setCaptionAppearanceEditing(true);
    editor.captions().setCaptionScale(1.4);
    editor.captions().setCaptionTextColor(red, true);
    editor.captions().setCaptionTextColor(blue, true);
    EXPECT_FALSE(editor.undoManager().canUndo());
    editor.captions().setCaptionAppearanceEditing(false);
    EXPECT_EQ(appearanceOf(captions), CaptionAppearance(Style::darkBackground, 1.4, blue));

    // A continuous pick opens a live edit of its own; the final pick closes it first.
    editor.captions().setCaptionTextColor(red, true);
    editor.captions().setCaptionTextColor(std::nullopt, false);
    EXPECT_EQ(captions.undoAll(), (std::vector<std::string> { "Caption Appearance", "Caption Appearance", "Caption Appearance" }));
    EXPECT_EQ(appearanceOf(captions), CaptionAppearance());
}

TEST(EditorViewModelCaptionAppearance, AStyleResetsTheColourAndOnlyAnotherStyleDropsUnknownValues)
{
    const auto custom = customAppearance();
    struct Case {
        const char* name;
        std::function<void(EditorViewModel&)> change;
        CaptionAppearance expected;
        bool keepsUnknownValues;
    };
    const Case cases[] = {
        { "the current style again", [](auto& e) { e.captions().setCaptionStyle(Style::outline); }, CaptionAppearance(Style::outline, 1.2, std::nullopt), true },
        { "another style", [](auto& e) { e.captions().setCaptionStyle(Style::lightBackground); },
            CaptionAppearance(Style::lightBackground, 1.2, std::nullopt), false },
        { "a size", [](auto& e) { e.captions().setCaptionScale(1.4); }, CaptionAppearance(Style::outline, 1.4, red), true },
        { "a colour", [](auto& e) { e.captions().setCaptionTextColor(blue, false); }, CaptionAppearance(Style::outline, 1.2, blue), true },
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        CaptionEditor captions;
        setAppearance(captions, custom);
        testCase.change(*captions.editor);
        auto expected = testCase.expected;
        if (testCase.keepsUnknownValues)
            expected.unknownRawValues = custom.unknownRawValues;
        EXPECT_EQ(appearanceOf(captions), expected);
        EXPECT_EQ(captions.undoAll(), std::vector<std::string> { "Caption Appearance" });
        EXPECT_EQ(appearanceOf(captions), custom);
    }
}

TEST(EditorViewModelCaptionAppearance, AFailingGateCancelsTheChangeThatNeedsIt)
{
    struct Case {
        const char* name;
        std::function<void(EditorViewModel&)> change;
    };
    const Case cases[] = {
        { "a style", [](auto& e) { e.captions().setCaptionStyle(Style::outline); } },
        { "a size", [](auto& e) { e.captions().setCaptionScale(1.4); } },
        { "a final colour", [](auto& e) { e.captions().setCaptionTextColor(blue, false); } },
        { "a continuous colour", [](auto& e) { e.captions().setCaptionTextColor(blue, true); } },
        { "the start of a drag", [](auto& e) { e.captions().setCaptionAppearanceEditing(true); } },
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        CaptionEditor captions;
        captions.editor->captions().setCaptionCompositionHandler(captions.captionID(0), [] { return false; }, true);
        testCase.change(*captions.editor);
        EXPECT_EQ(appearanceOf(captions), CaptionAppearance());
        EXPECT_FALSE(captions.session.captionAppearanceBeforeEdit);
        EXPECT_FALSE(captions.editor->undoManager().canUndo());
    }
}

TEST(EditorViewModelCaptionAppearance, AcceptingTheWaitingRecognitionReplacesTheEditedCaptionsUndoably)
{
    const auto edited = withPendingRecognition(withCaptionText(helloWorldDocument(), 0, "Edited"));
    CaptionEditor captions(edited);

    captions.editor->captions().acceptReplacementTranscript();

    EXPECT_EQ(captions.texts(), std::vector<std::string> { "Newer" });
    EXPECT_FALSE(captions.transcript().pendingRecognition());
    EXPECT_EQ(captions.transcript().recognition(), edited.pendingRecognition()->recognition());
    EXPECT_EQ(captions.undoAll(), std::vector<std::string> { "Captions" });
    EXPECT_EQ(captions.transcript(), edited);
}

TEST(EditorViewModelCaptionAppearance, AcceptingWithoutAWaitingRecognitionOnlySaysSo)
{
    CaptionEditor captions;
    const auto before = captions.transcript();
    captions.editor->captions().acceptReplacementTranscript();
    EXPECT_EQ(*captions.session.errorMessage, std::optional<std::string>("Captions couldn't be generated."));
    EXPECT_EQ(captions.transcript(), before);
    EXPECT_FALSE(captions.editor->undoManager().canUndo());

    CaptionEditor held(withPendingRecognition(helloWorldDocument()));
    held.editor->captions().setCaptionCompositionHandler(held.captionID(0), [] { return false; }, true);
    held.editor->captions().acceptReplacementTranscript();
    EXPECT_TRUE(held.transcript().pendingRecognition());
    EXPECT_EQ(*held.session.errorMessage, std::nullopt);
}

}
