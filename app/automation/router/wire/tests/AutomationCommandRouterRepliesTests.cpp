#include "app/automation/ledgers/AutomationPreviewRenderer.h"
#include "app/automation/router/wire/AutomationCommandRouterWire.h"
#include "app/editor/export/automation/AutomationExportError.h"
#include "app/model/captions/TranscriptError.h"
#include "app/state/automation/AutomationExportJobLedgerError.h"
#include "app/storage/durable/SharedRecoveryProcessLease.h"

#include <gtest/gtest.h>
#include <limits>
#include <nlohmann/json.hpp>

namespace kestrovane::automationCommandRouterRepliesTests {
namespace {

using namespace AutomationCommandRouter;
using nlohmann::json;

const Uuid projectID = *Uuid::fromString("7C3C8F9A-1B2D-4E5F-8A9B-0C1D2E3F4A5B");

template<typename Thrown>
std::string failureOf(Thrown error)
{
    return failure(std::make_exception_ptr(std::move(error)));
}

AutomationProjectInfo snapshot(std::string name = "Demo")
{
    AutomationProjectInfo info;
    info.projectID = projectID;
    info.name = std::move(name);
    info.mediaKind = "video";
    return info;
}

TEST(AutomationCommandRouterReplies, JSONWritesCompactObjectsAndOtherwiseTheFixedText)
{
    EXPECT_EQ(AutomationCommandRouter::json(json { { "ok", true } }), R"({"ok":true})");
    EXPECT_EQ(AutomationCommandRouter::json(json::array({ 1 })), R"({"ok":false,"code":"encoding_failed","error":"encode failed"})");
    EXPECT_EQ(AutomationCommandRouter::json(json { { "ok", true }, { "name", "bad \xff byte" } }),
        R"({"ok":false,"code":"encoding_failed","error":"encode failed"})");
}

TEST(AutomationCommandRouterReplies, EveryFailureCarriesACodeAndAnAutomationErrorItsReasonCodeToo)
{
    struct Case {
        const char* name;
        std::string reply;
        nlohmann::json expected;
    };
    const Case cases[] = {
        { "edit failed", failureOf(AutomationCommandError::editFailed("\"x\" must be a number")),
            { { "ok", false }, { "code", "edit_failed" }, { "error", "\"x\" must be a number" }, { "reasonCode", "edit_failed" } } },
        { "no editor", failureOf(AutomationCommandError::noEditor()), { { "ok", false }, { "code", "no_editor" }, { "error", "no editor is open" }, { "reasonCode", "no_editor" } } },
        { "not recording", failureOf(AutomationCommandError::notRecording()),
            { { "ok", false }, { "code", "not_recording" }, { "error", "not recording" }, { "reasonCode", "not_recording" } } },
        { "recorder", failureOf(AutomationCommandError::recorder("the display went away")),
            { { "ok", false }, { "code", "recorder_failed" }, { "error", "the display went away" }, { "reasonCode", "recorder_failed" } } },
        { "typed error of another kind", failureOf(TranscriptError(TranscriptError::Kind::invalidTimeRange)),
            { { "ok", false }, { "code", "command_failed" }, { "error", "invalidTimeRange" } } },
        { "transcript error with a description", failureOf(TranscriptError(TranscriptError::Kind::invalidRecognition, "Finish the caption edit.")),
            { { "ok", false }, { "code", "command_failed" }, { "error", "Finish the caption edit." } } },
        { "lease refusal", failureOf(SharedRecoveryProcessLease::LeaseError(SharedRecoveryProcessLease::LeaseError::Kind::startupInProgress)),
            { { "ok", false }, { "code", "command_failed" }, { "error", "Kestrovane is still starting up. Try again in a moment." } } },
        { "job ledger refusal", failureOf(AutomationExportJobLedgerError(AutomationExportJobLedgerError::Kind::capacityReached)),
            { { "ok", false }, { "code", "command_failed" },
                { "error", "the automation export history reached its 1024-job safety limit; restart Kestrovane before starting another export" } } },
        { "typed error without a message", failureOf(Error("CaptureStreamError.streamStopped", "")), { { "ok", false }, { "code", "command_failed" }, { "error", "streamStopped" } } },
        { "export refusal", failureOf(AutomationExportError::alreadyExporting()), { { "ok", false }, { "code", "command_failed" }, { "error", "an export is already in progress" } } },
        { "plain exception", failureOf(std::runtime_error("disk on fire")), { { "ok", false }, { "code", "command_failed" }, { "error", "disk on fire" } } },
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        EXPECT_EQ(json::parse(testCase.reply), testCase.expected);
    }
}

TEST(AutomationCommandRouterReplies, SaveOutcomeUnknownCarriesItsRecoveryFields)
{
    const auto destination = Url::fileUrl("/home/user/Demo.kestrovane");
    const auto recovery = Url::fileUrl("/home/user/.Demo-displaced.kestrovane");
    const auto withRecovery = json::parse(failureOf(AutomationCommandError::projectSaveOutcomeUnknown(projectID, destination, recovery)));
    EXPECT_EQ(withRecovery["ok"], false);
    EXPECT_EQ(withRecovery["code"], "outcome_unknown");
    EXPECT_EQ(withRecovery["reasonCode"], "project_save_outcome_unknown");
    EXPECT_EQ(withRecovery["details"],
        "Do not retry project.save. Inspect the exact destination and recovery paths in your file manager before making another change.");
    EXPECT_EQ(withRecovery["projectId"], "7C3C8F9A-1B2D-4E5F-8A9B-0C1D2E3F4A5B");
    EXPECT_EQ(withRecovery["destinationPath"], "/home/user/Demo.kestrovane");
    EXPECT_EQ(withRecovery["recoveryPath"], "/home/user/.Demo-displaced.kestrovane");
    EXPECT_NE(withRecovery["error"].get<std::string>().find("/home/user/Demo.kestrovane"), std::string::npos);

    const auto without = json::parse(failureOf(AutomationCommandError::projectSaveOutcomeUnknown(projectID, destination, std::nullopt)));
    EXPECT_FALSE(without.contains("recoveryPath"));
    EXPECT_TRUE(without["error"].get<std::string>().ends_with("before saving again."));
}

TEST(AutomationCommandRouterReplies, ProjectResponseAddsExtrasButKeepsItsOwnKeys)
{
    const auto reply = json::parse(projectResponse(snapshot(),
        { { "spanId", "S" }, { "ok", false }, { "projectId", "other" }, { "project", 1 } }, true));
    EXPECT_EQ(reply, (json { { "ok", true }, { "projectId", "7C3C8F9A-1B2D-4E5F-8A9B-0C1D2E3F4A5B" }, { "project", AutomationProjectInfo::encode(snapshot()) },
                         { "spanId", "S" } }));
    EXPECT_EQ(reply["project"]["projectID"], "7C3C8F9A-1B2D-4E5F-8A9B-0C1D2E3F4A5B");
}

TEST(AutomationCommandRouterReplies, ProjectResponseFailuresDependOnWhetherTheEditHappened)
{
    const json outcomeUnknownSnapshot { { "ok", false }, { "code", "outcome_unknown" },
        { "error", "the operation completed, but Kestrovane could not encode the updated project snapshot" },
        { "details", "Do not retry this operation. Inspect this exact project before making another change." },
        { "projectId", "7C3C8F9A-1B2D-4E5F-8A9B-0C1D2E3F4A5B" } };
    // A stored number JSON cannot carry, and a timed annotation list over its budget.
    auto notANumber = snapshot();
    notANumber.timelineDuration = std::numeric_limits<double>::quiet_NaN();
    auto failing = snapshot();
    failing.encodingFailure = "video annotation snapshot exceeds the response limit";

    for (const auto& broken : { notANumber, failing }) {
        EXPECT_EQ(json::parse(projectResponse(broken, json::object(), true)), outcomeUnknownSnapshot);
        EXPECT_EQ(json::parse(projectResponse(broken, { { "op", "split" } }, false)),
            (json { { "ok", false }, { "code", "encoding_failed" }, { "error", "could not encode the project snapshot" } }));
    }
    EXPECT_EQ(json::parse(projectResponse(snapshot(), { { "note", "\xc3" } }, false)),
        (json { { "ok", false }, { "code", "encoding_failed" }, { "error", "could not encode the project response" } }));
}

TEST(AutomationCommandRouterReplies, ProjectResponseStopsOneByteBelowSixteenMebibytes)
{
    const std::string empty = projectResponse(snapshot(""), json::object(), false);
    const auto padding = maximumProjectResponseBytes - empty.size();
    const auto sent = projectResponse(snapshot(std::string(padding, 'a')), json::object(), true);
    EXPECT_EQ(sent.size(), maximumProjectResponseBytes);
    const auto refused = json::parse(projectResponse(snapshot(std::string(padding + 1, 'a')), json::object(), true));
    EXPECT_EQ(refused["code"], "outcome_unknown");
    EXPECT_EQ(refused["error"], "the operation completed, but Kestrovane could not encode the updated project response");
}

TEST(AutomationCommandRouterReplies, RecordingRepliesSendOnlyWhatIsKnown)
{
    AutomationRecordingStatus idle;
    EXPECT_EQ(json::parse(recordingStatusResponse(idle)),
        (json { { "ok", true }, { "recording", false }, { "paused", false }, { "editorOpen", false }, { "openProjectIds", json::array() } }));

    AutomationRecordingStatus recording;
    recording.isRecording = true;
    recording.startedAt = Iso8601::Instant(std::chrono::seconds(1'738'314'307));
    recording.recordedSeconds = 4.5;
    recording.markers = std::vector<ProjectMarker> {};
    recording.target = RecordingTargetInfo { RecordingTargetInfo::Kind::window, 42, "", "", std::nullopt, AutomationRectInfo { 0, 0, 10, 20 }, std::nullopt };
    recording.source = AutomationRecordingStatus::Source::screen;
    recording.keystrokes = true;
    recording.projectID = "P";
    recording.isProjectPending = true;
    EXPECT_EQ(json::parse(recordingStatusResponse(recording)),
        (json { { "ok", true }, { "recording", true }, { "paused", false }, { "editorOpen", false }, { "openProjectIds", json::array() },
            { "recordingStartedAt", "2025-01-31T09:05:07.000Z" }, { "recordingElapsed", 4.5 }, { "recordingMarkers", json::array() },
            { "recordingTarget", { { "kind", "window" }, { "windowId", 42 }, { "app", "" }, { "windowArea", { { "x", 0 }, { "y", 0 }, { "width", 10 }, { "height", 20 } } } } },
            { "source", "screen" }, { "keystrokes", true }, { "projectId", "P" }, { "projectPending", true } }));

    const ProjectMarker marker { 1.5, "intro", std::nullopt };
    EXPECT_EQ(json::parse(recordStopResponse({ recording, 9.25, {} })),
        (json { { "ok", true }, { "stopping", true }, { "recording", true }, { "editorOpen", false }, { "projectId", "P" }, { "projectPending", true },
            { "duration", 9.25 } }));
    EXPECT_EQ(json::parse(recordStopResponse({ idle, std::nullopt, { marker } }))["markers"], (json::array({ { { "at", 1.5 }, { "label", "intro" } } })));

    const auto mark = json::parse(recordMarkResponse({ marker, { marker } }, idle));
    EXPECT_EQ(mark["marker"], (json { { "at", 1.5 }, { "label", "intro" } }));
    EXPECT_EQ(mark["markers"].size(), 1u);
    EXPECT_EQ(mark["recording"], false);
}

TEST(AutomationCommandRouterReplies, EncodedRecordsMergeBesideTheirOwnKeys)
{
    AutomationRecordingStatus idle;
    const auto status = json::parse(statusResponse(idle, { "1.2", {} }));
    EXPECT_EQ(status["version"], "1.2");
    EXPECT_EQ(status["recording"], false);
    EXPECT_EQ(status["permissions"], (json { { "screenRecording", "unknown" }, { "accessibility", false }, { "microphone", "unknown" } }));

    EXPECT_EQ(json::parse(targetsResponse({})), (json { { "ok", true }, { "displays", json::array() }, { "windows", json::array() }, { "windowsOmitted", 0 },
                                                    { "windowsOmittedBy", { { "minSize", 0 }, { "onScreenOnly", 0 }, { "app", 0 } } } }));
    AutomationRecordingTargets unencodableTargets;
    unencodableTargets.displays.push_back({ 1, "Main Screen", true, { 0, 0, std::numeric_limits<double>::infinity(), 900 } });
    EXPECT_EQ(json::parse(targetsResponse(unencodableTargets)), (json { { "ok", false }, { "code", "encoding_failed" }, { "error", "could not encode the recording targets" } }));

    AutomationStyleOptions options;
    options.borderPresets = { "None", "Bold" };
    options.recommendedMeshCount = 2;
    EXPECT_EQ(json::parse(styleOptionsResponse(options, std::nullopt)),
        (json { { "ok", true }, { "builtInStylePresets", json::array() }, { "savedStylePresets", json::array() }, { "borderPresets", { "None", "Bold" } },
            { "recommendedMeshCount", 2 } }));
    EXPECT_EQ(json::parse(styleOptionsResponse(options, "P"))["projectId"], "P");
    const json refused { { "ok", false }, { "code", "encoding_failed" }, { "error", "could not encode the style options" } };
    auto unencodable = options;
    unencodable.savedStylePresets.push_back({ "0A1B2C3D-4E5F-4061-8293-A4B5C6D7E8F9", "Saved", "auto",
        AutomationStyleOptions::StylePreset::Settings { { "color", "#000000" }, "None", std::numeric_limits<double>::infinity(), {}, 0 } });
    EXPECT_EQ(json::parse(styleOptionsResponse(unencodable, "P")), refused);
    auto unwritableName = options;
    unwritableName.builtInStylePresets.push_back({ "clean", "\xFF", std::nullopt, std::nullopt });
    EXPECT_EQ(json::parse(styleOptionsResponse(unwritableName, "P")), refused);
}

TEST(AutomationCommandRouterReplies, PreviewFailuresSayTheCallIsSafeToRepeat)
{
    const std::string details = "project.preview is read-only: nothing changed, so this call is safe to make again.";
    struct Case {
        const char* name;
        std::exception_ptr error;
        const char* code;
        const char* message;
    };
    const Case cases[] = {
        { "renderer failure", std::make_exception_ptr(AutomationPreviewRenderer::Failure("preview_time_unavailable", "no frame at that time")),
            "preview_time_unavailable", "no frame at that time" },
        { "argument", std::make_exception_ptr(AutomationCommandError::editFailed("\"at\" must be a number")), "preview_invalid_argument",
            "\"at\" must be a number" },
        { "no editor", std::make_exception_ptr(AutomationCommandError::noEditor()), "project_not_open", "no editor is open" },
        { "other", std::make_exception_ptr(std::runtime_error("decoder crashed")), "preview_failed", "decoder crashed" },
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        EXPECT_EQ(json::parse(previewFailure(testCase.error)),
            (json { { "ok", false }, { "code", testCase.code }, { "error", testCase.message }, { "details", details } }));
    }
}


// Which keys a reply has, and the values of those the case cares about.
struct ReplyShape {
    const char* name;
    std::string reply;
    json values;
    std::vector<const char*> absent;
};

TEST(AutomationCommandRouterReplies, StatusStopMarkAndStartRepliesFollowTheirPresenceRules)
{
    const AutomationStatusDetails details { "2.0", {} };
    // A version that is no UTF-8 cannot be written as JSON text.
    const AutomationStatusDetails unencodable { "2.\xff", {} };

    AutomationRecordingStatus idle;
    idle.openProjectIDs = { "A1" };
    AutomationRecordingStatus device;
    device.isRecording = true;
    device.source = AutomationRecordingStatus::Source::device;
    device.recordedSeconds = 3;
    AutomationRecordingStatus unmarked;
    unmarked.isRecording = true;
    unmarked.source = AutomationRecordingStatus::Source::screen;
    unmarked.keystrokes = false;
    unmarked.markers = std::vector<ProjectMarker> {};
    unmarked.target = RecordingTargetInfo { RecordingTargetInfo::Kind::window, 7, "", "", std::nullopt, std::nullopt, std::nullopt };
    AutomationRecordingStatus area = unmarked;
    area.target = RecordingTargetInfo { RecordingTargetInfo::Kind::area, std::nullopt, std::nullopt, "Desk", 2u, std::nullopt,
        AutomationRectInfo { -5, 10, 300, 200 } };
    area.startedAt = Iso8601::Instant(std::chrono::seconds(1'738'314'307));
    area.projectID = "P";
    const ProjectMarker marker { 1.5, "", Iso8601::Instant(std::chrono::seconds(1'738'314'307)) };
    const Iso8601::Instant fallback(std::chrono::seconds(1'700'000'000));

    const std::vector<const char*> recordingKeys { "recordingStartedAt", "recordingElapsed", "recordingMarkers", "recordingTarget", "source", "keystrokes" };
    const ReplyShape cases[] = {
        { "idle status", statusResponse(idle, details),
            { { "ok", true }, { "recording", false }, { "paused", false }, { "editorOpen", false }, { "openProjectIds", { "A1" } }, { "version", "2.0" },
                { "permissions", { { "screenRecording", "unknown" }, { "accessibility", false }, { "microphone", "unknown" } } } },
            { "recordingStartedAt", "recordingElapsed", "recordingMarkers", "recordingTarget", "source", "keystrokes", "projectPending", "rescuePending",
                "projectId" } },
        { "details that cannot be encoded leave the status alone", statusResponse(idle, unencodable),
            { { "ok", true }, { "recording", false }, { "openProjectIds", { "A1" } } }, { "version", "permissions" } },
        { "a device recording", recordingStatusResponse(device), { { "source", "device" }, { "recordingElapsed", 3 } }, { "keystrokes", "recordingTarget" } },
        { "a recording without markers yet", recordingStatusResponse(unmarked),
            { { "recordingMarkers", json::array() }, { "keystrokes", false },
                { "recordingTarget", { { "kind", "window" }, { "windowId", 7 }, { "app", "" } } } },
            { "projectPending", "rescuePending" } },
        { "an area target and its start", recordingStatusResponse(area),
            { { "recordingStartedAt", "2025-01-31T09:05:07.000Z" }, { "projectId", "P" },
                { "recordingTarget",
                    { { "kind", "area" }, { "title", "Desk" }, { "displayId", 2 },
                        { "area", { { "x", -5 }, { "y", 10 }, { "width", 300 }, { "height", 200 } } } } } },
            {} },
        { "the stop of a recording without markers", recordStopResponse({ unmarked, std::nullopt, {} }),
            { { "ok", true }, { "stopping", true }, { "recording", true }, { "editorOpen", false } },
            { "markers", "duration", "paused", "openProjectIds", "recordingTarget", "recordingMarkers", "source", "keystrokes", "projectPending",
                "rescuePending", "projectId" } },
        { "a stop with pending flags", recordStopResponse({ { .isProjectPending = true, .rescuePending = true }, 0, {} }),
            { { "projectPending", true }, { "rescuePending", true }, { "duration", 0 } }, { "markers", "paused" } },
        { "a mark always lists the markers", recordMarkResponse({ marker, { marker } }, unmarked),
            { { "marker", { { "at", 1.5 }, { "label", "" }, { "wallClock", "2025-01-31T09:05:07.000Z" } } },
                { "markers", json::array({ { { "at", 1.5 }, { "label", "" }, { "wallClock", "2025-01-31T09:05:07.000Z" } } }) },
                { "recordingMarkers", json::array() } },
            {} },
        { "a mark with no markers", recordMarkResponse({ { 2, std::nullopt, std::nullopt }, {} }, idle),
            { { "marker", { { "at", 2 } } }, { "markers", json::array() } }, {} },
        { "a start without a start time", recordStartResponse(unmarked, fallback),
            json { { "ok", true }, { "recording", true }, { "keystrokes", false }, { "startedAt", "2023-11-14T22:13:20.000Z" } }, {} },
        { "a start with its own time", recordStartResponse(area, fallback), json { { "startedAt", "2025-01-31T09:05:07.000Z" } }, {} },
        { "a device start has no keystrokes", recordStartResponse(device, fallback),
            json { { "ok", true }, { "recording", true }, { "startedAt", "2023-11-14T22:13:20.000Z" } }, {} },
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        const auto reply = json::parse(testCase.reply);
        for (const auto& [key, value] : testCase.values.items())
            EXPECT_EQ(reply.value(key, json()), value) << key;
        for (const auto* key : testCase.absent)
            EXPECT_FALSE(reply.contains(key)) << key;
    }
    // A start reply is exactly its four keys at most.
    EXPECT_EQ(json::parse(recordStartResponse(device, fallback)).size(), 3u);
    EXPECT_EQ(json::parse(recordStartResponse(unmarked, fallback)).size(), 4u);
    // The details left out are the only difference.
    EXPECT_EQ(json::parse(statusResponse(idle, unencodable)), json::parse(recordingStatusResponse(idle)));
}

}
}
