#include "app/ui/editor/captions/CaptionStatusSlots.h"
#include "app/ui/editor/captions/CaptionStatusStack.h"
#include "app/ui/kit/DesignSystem/Components/CaptionProgressRow.h"
#include "app/ui/kit/tests/KitTestApplication.h"

#include <QLabel>
#include <QLayout>

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace kestrovane::test {
namespace captionStatusSlotsTests {

using Phase = TranscriptEditorSession::Phase;
using Slot = CaptionStatusSlot;

// Inputs that fill as many slots as can show together.
static void fillEverySlot(CaptionStatusInputs& in)
{
    in.phase = Phase::preparing;
    in.errorMessage = "Failed.";
    in.hasPendingRecognition = true;
    in.hasUncaptionedKeptAudio = true;
    in.estimatedCueCount = 1;
    in.subtitleExportMessage = "Saved.";
    in.hasCaptions = false;
}

TEST(CaptionStatusSlots, EachStateShowsItsSlotsInTheFixedOrder)
{
    struct Case {
        const char* name;
        std::function<void(CaptionStatusInputs&)> change;
        std::vector<Slot> slots;
        bool hasStatus;
    };
    const std::vector<Case> cases {
        { "nothing to say", [](CaptionStatusInputs&) {}, {}, false },
        { "loading audio alone", [](CaptionStatusInputs& in) { in.phase = Phase::loadingAudio; }, {}, false },
        { "recognizing", [](CaptionStatusInputs& in) { in.phase = Phase::recognizing; }, { Slot::progress }, true },
        { "cancelling", [](CaptionStatusInputs& in) { in.phase = Phase::cancelling; }, { Slot::progress }, true },
        { "an error", [](CaptionStatusInputs& in) { in.errorMessage = "Failed."; }, { Slot::error }, true },
        { "an audio read error shows the retry, not the notice", [](CaptionStatusInputs& in) {
             in.errorMessage = "Unreadable.";
             in.hasAudioReadError = true;
         }, { Slot::audioRetry }, true },
        { "a failed mapping hides the estimated notice", [](CaptionStatusInputs& in) {
             in.mappingFailed = true;
             in.estimatedCueCount = 2;
         }, { Slot::timingUnmatched }, true },
        { "estimated cues", [](CaptionStatusInputs& in) { in.estimatedCueCount = 2; }, { Slot::estimated }, true },
        { "no captions", [](CaptionStatusInputs& in) { in.hasCaptions = false; }, { Slot::noCaptions }, true },
        { "no captions while one is typed: no notice, still a card", [](CaptionStatusInputs& in) {
             in.hasCaptions = false;
             in.hasCaptionDraft = true;
         }, {}, true },
        { "uncaptioned kept audio", [](CaptionStatusInputs& in) { in.hasUncaptionedKeptAudio = true; }, { Slot::uncovered }, true },
        { "everything at once", fillEverySlot, { Slot::progress, Slot::error, Slot::pendingResult, Slot::uncovered, Slot::estimated, Slot::exportFeedback, Slot::noCaptions }, true },
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        CaptionStatusInputs inputs;
        testCase.change(inputs);
        EXPECT_EQ(captionStatusSlots(inputs), testCase.slots);
        EXPECT_EQ(hasTranscriptStatus(inputs), testCase.hasStatus);
    }
    EXPECT_EQ(cutWarningMessage(3), "Check caption timing at edit points (3).");
}

struct StatusStackFixture : KitTest {};

TEST_F(StatusStackFixture, TheCardShowsTheNoticesWithTheirTextsAndNames)
{
    int cancels = 0;
    CaptionStatusStack stack({ .onCancelGeneration = [&cancels] { ++cancels; }, .onRetryAudio = [] {} });
    CaptionStatusInputs inputs;
    inputs.phase = Phase::cancelling;
    inputs.estimatedCueCount = 2;
    inputs.subtitleExportMessage = "<b>Saved</b> captions.srt";
    stack.setInputs(inputs);
    auto* progress = stack.findChild<CaptionProgressRow*>("inspectorCaptions_progress");
    ASSERT_TRUE(progress);
    EXPECT_EQ(progress->label()->text().toStdString(), "Cancelling…");
    ASSERT_TRUE(progress->cancelButton());
    EXPECT_FALSE(progress->cancelButton()->isEnabled()) << "cancelling already";
    const auto texts = [&stack](const char* name) {
        std::vector<std::string> found;
        if (auto* box = stack.findChild<QWidget*>(name)) {
            for (auto* label : box->findChildren<QLabel*>()) {
                if (!label->text().isEmpty())
                    found.push_back(label->text().toStdString());
            }
        }
        return found;
    };
    EXPECT_EQ(texts("inspectorCaptions_estimated"), std::vector<std::string> { "Check caption timing at edit points (2)." });
    EXPECT_EQ(texts("inspectorCaptions_exportFeedback"), std::vector<std::string> { "<b>Saved</b> captions.srt" });
    for (auto* label : stack.findChildren<QLabel*>())
        EXPECT_EQ(label->textFormat(), Qt::PlainText) << label->text().toStdString();

    const auto* before = progress;
    stack.setInputs(inputs);
    EXPECT_EQ(stack.findChild<CaptionProgressRow*>("inspectorCaptions_progress"), before) << "equal inputs keep the widgets";
}

// With every slot filled, the card lays its notices out top to bottom in the slots' order.
TEST_F(StatusStackFixture, SeveralSlotsAtOnceStackInTheirOrder)
{
    CaptionStatusStack stack({ .onCancelGeneration = [] {}, .onRetryAudio = [] {} });
    CaptionStatusInputs inputs;
    fillEverySlot(inputs);
    stack.setInputs(inputs);
    // A notice without a name of its own is told by its text.
    std::vector<std::string> shown;
    for (int index = 0; index < stack.layout()->count(); ++index) {
        QWidget* widget = stack.layout()->itemAt(index)->widget();
        ASSERT_TRUE(widget);
        std::string name = widget->objectName().toStdString();
        if (name.empty()) {
            for (auto* label : widget->findChildren<QLabel*>()) {
                if (!label->text().isEmpty()) {
                    name = label->text().toStdString();
                    break;
                }
            }
        }
        shown.push_back(name);
    }
    EXPECT_EQ(shown, (std::vector<std::string> { "inspectorCaptions_progress", "inspectorCaptions_error", "inspectorCaptions_pending",
                         "inspectorCaptions_uncovered", "inspectorCaptions_estimated", "inspectorCaptions_exportFeedback",
                         "No captions yet. Add a caption at the playhead." }));
}

}
}
