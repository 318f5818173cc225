#include "app/ui/editor/captions/CaptionGenerationStage.h"
#include "app/ui/editor/captions/tests/CaptionsTestSupport.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace kestrovane::test {
namespace {

using namespace captions;


const std::string recommendedID = "ggml-recommended";
const std::string builtInID = "pocketsphinx-en-us";

// Sources loaded with audio, the first check done, nothing running and no model: the plain start.
CaptionGenerationInputs settled()
{
    CaptionGenerationInputs inputs;
    inputs.sourcesLoaded = true;
    inputs.hasAudioTracks = true;
    inputs.hasCheckedAvailability = true;
    inputs.recommendedModelID = recommendedID;
    return inputs;
}

TEST(CaptionGenerationStageTest, EachRuleAndTieBreakDecidesTheStageInOrder)
{
    struct Case {
        const char* name;
        std::function<void(CaptionGenerationInputs&)> change;
        Stage stage;
    };
    const auto available = [](const std::string& id) { return [id](CaptionGenerationInputs& in) { in.entries = { modelEntry(id, Status::available) }; }; };
    const std::vector<Case> cases {
        { "loaded without an audio track, no model", [](auto& in) { in.hasAudioTracks = false; }, Stage::noAudio },
        { "loaded without audio while generating", [](auto& in) { in.hasAudioTracks = false; in.phase = Phase::recognizing; }, Stage::noAudio },
        { "not loaded and no tracks yet is not noAudio", [](auto& in) { in.sourcesLoaded = false; in.hasAudioTracks = false; }, Stage::needsModel },
        { "audio read error", [](auto& in) { in.sourcesLoaded = false; in.hasAudioReadError = true; in.entries = { modelEntry(builtInID, Status::available) }; },
            Stage::audioUnavailable },
        { "before the first check, quiet store", [](auto& in) { in.hasCheckedAvailability = false; }, Stage::checkingModel },
        { "before the first check, store checking", [](auto& in) { in.hasCheckedAvailability = false; in.modelState = State::checking; in.isModelOperationRunning = true; },
            Stage::checkingModel },
        { "before the first check, store cancelling", [](auto& in) { in.hasCheckedAvailability = false; in.modelState = State::cancelling; }, Stage::checkingModel },
        { "before the first check with a model error", [](auto& in) { in.hasCheckedAvailability = false; in.hasModelError = true; }, Stage::needsModel },
        { "before the first check while downloading", [](auto& in) { in.hasCheckedAvailability = false; in.modelState = State::downloading; in.isModelOperationRunning = true; },
            Stage::preparingModel },
        { "the built-in model available", available(builtInID), Stage::ready },
        { "a model of another id available, recommended missing",
            [](auto& in) { in.entries = { modelEntry(recommendedID, Status::missing), modelEntry("mine", Status::available) }; }, Stage::ready },
        { "available while another downloads", [](auto& in) {
             in.entries = { modelEntry("mine", Status::available), modelEntry(recommendedID, Status::downloading) };
             in.modelState = State::downloading;
             in.isModelOperationRunning = true;
         }, Stage::ready },
        { "available while loading audio", [](auto& in) { in.entries = { modelEntry(builtInID, Status::available) }; in.phase = Phase::loadingAudio; }, Stage::ready },
        { "an operation without an available model", [](auto& in) {
             in.entries = { modelEntry(recommendedID, Status::verifying) };
             in.modelState = State::verifying;
             in.isModelOperationRunning = true;
         }, Stage::preparingModel },
        { "recommended entry failed", [](auto& in) { in.entries = { modelEntry(recommendedID, Status::failed) }; }, Stage::modelUnavailable },
        { "recommended entry needs validation", [](auto& in) { in.entries = { modelEntry(recommendedID, Status::needsValidation) }; }, Stage::modelUnavailable },
        { "recommended entry checking", [](auto& in) { in.entries = { modelEntry(recommendedID, Status::checking) }; }, Stage::modelUnavailable },
        { "recommended entry not downloaded", [](auto& in) { in.entries = { modelEntry(recommendedID, Status::notDownloaded) }; }, Stage::needsModel },
        { "the built-in check failed, nothing runs", [](auto& in) { in.entries = { modelEntry(builtInID, Status::failed) }; }, Stage::needsModel },
        { "no entries at all", [](auto& in) { in.entries.clear(); }, Stage::needsModel },
        { "generating", [](auto& in) { in.entries = { modelEntry(builtInID, Status::available) }; in.phase = Phase::preparing; }, Stage::generating },
        { "generating during a model re-check", [](auto& in) {
             in.entries = { modelEntry(builtInID, Status::checking) };
             in.modelState = State::checking;
             in.isModelOperationRunning = true;
             in.phase = Phase::recognizing;
         }, Stage::generating },
        { "cancelling after the model was removed", [](auto& in) { in.entries.clear(); in.phase = Phase::cancelling; }, Stage::generating },
        { "generating before the first check", [](auto& in) { in.hasCheckedAvailability = false; in.phase = Phase::recognizing; }, Stage::generating },
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        auto inputs = settled();
        testCase.change(inputs);
        EXPECT_EQ(captionGenerationStage(inputs), testCase.stage);
    }
}

TEST(CaptionGenerationStageTest, TheAudioReadErrorHoldsOnlyWhileIdleAndNotLoaded)
{
    struct Case {
        const char* name;
        bool message;
        bool loaded;
        Phase phase;
        bool expected;
    };
    const std::vector<Case> cases {
        { "message, not loaded, idle", true, false, Phase::idle, true },
        { "no message", false, false, Phase::idle, false },
        { "loaded", true, true, Phase::idle, false },
        { "loading again", true, false, Phase::loadingAudio, false },
        { "generating", true, false, Phase::recognizing, false },
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        TranscriptEditorSession session;
        if (testCase.message)
            session.errorMessage.set("The file is damaged.");
        session.sourcesLoaded.set(testCase.loaded);
        session.phase.set(testCase.phase);
        EXPECT_EQ(session.hasAudioReadError(), testCase.expected);
    }
}

TEST(CaptionGenerationStageTest, GenerationMayStartOnlyWhenAllFiveConditionsHold)
{
    struct Case {
        const char* name;
        std::function<void(CaptionGenerationInputs&)> change;
        bool expected;
    };
    const std::vector<Case> cases {
        { "all hold", [](auto&) {}, true },
        { "generating", [](auto& in) { in.phase = Phase::recognizing; }, false },
        { "loading audio", [](auto& in) { in.phase = Phase::loadingAudio; }, false },
        { "downloading", [](auto& in) { in.modelState = State::downloading; }, false },
        { "importing", [](auto& in) { in.modelState = State::importing; }, false },
        { "removing", [](auto& in) { in.modelState = State::removing; }, false },
        { "checking", [](auto& in) { in.modelState = State::checking; }, true },
        { "verifying", [](auto& in) { in.modelState = State::verifying; }, true },
        { "cancelling a model operation", [](auto& in) { in.modelState = State::cancelling; }, true },
        { "sources not loaded", [](auto& in) { in.sourcesLoaded = false; }, false },
        { "no audio track", [](auto& in) { in.hasAudioTracks = false; }, false },
        { "no available model", [](auto& in) { in.entries = { modelEntry(builtInID, Status::failed) }; }, false },
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        auto inputs = settled();
        inputs.entries = { modelEntry(builtInID, Status::available) };
        testCase.change(inputs);
        EXPECT_EQ(canGenerateCaptions(inputs), testCase.expected);
    }
}

TEST(CaptionGenerationStageTest, TheGenerationLabelFollowsThePhase)
{
    const std::vector<std::pair<Phase, std::string>> cases {
        { Phase::idle, "Preparing audio\u2026" },
        { Phase::loadingAudio, "Preparing audio\u2026" },
        { Phase::preparing, "Preparing audio\u2026" },
        { Phase::recognizing, "Generating captions\u2026" },
        { Phase::cancelling, "Cancelling\u2026" },
    };
    for (const auto& [phase, label] : cases) {
        SCOPED_TRACE(label);
        EXPECT_EQ(captionGenerationLabel(phase), label);
    }
}

}
}
