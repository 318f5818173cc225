#include "app/automation/AppStateAutomation.h"

#include "app/automation/ledgers/AutomationCaptureDiscardPlan.h"
#include "app/automation/ledgers/AutomationCaptureOwnershipLedger.h"
#include "app/automation/ledgers/AutomationPreviewRenderer.h"
#include "app/automation/projects/AutomationCloseEnvironment.h"
#include "app/editor/EditorViewModel.h"
#include "app/editor/export/EditorExports.h"
#include "app/state/windows/EditorWindowStoring.h"
#include "app/storage/durable/RecordingStorageNamespace.h"
#include "platform/log/Log.h"

namespace kestrovane {

namespace {

using Plan = AutomationCaptureDiscardPlan;

const Log& lifecycleLogger()
{
    static const Log log("AutomationProjectLifecycle");
    return log;
}

}

AutomationProjectCloseResult AppStateAutomation::automationCloseProject(const Uuid& projectID, bool discardCapture)
{
    const auto& services = environment();
    return automationCloseProject(projectID, discardCapture,
        AutomationCloseEnvironment::live(*services.captureOwnershipLedger, services.editorWindows, services.screenshotHistory, services.lease));
}

AutomationProjectCloseResult AppStateAutomation::automationCloseProject(const Uuid& projectID, bool discardCapture,
    const AutomationCloseEnvironment& closeEnvironment)
{
    auto& editorWindows = environment().editorWindows;
    if (!editorWindows.hasSession(projectID))
        return automationCloseCaptureOfGoneEditor(projectID, discardCapture, closeEnvironment);
    // A window whose model is not registered yet has not finished opening: it counts as never saved,
    // with a capture source nobody can vouch for.
    const auto editor = editorWindows.editorViewModel(projectID);
    if (editor && automationEditorIsExporting(*editor))
        throw AutomationProjectCloseRefusal::exportInProgress();
    const bool savedToFile = editor && editor->projectFileURL->has_value();
    const auto source = editor ? automationCaptureSourceURL(*editor) : std::nullopt;
    auto plan = Plan::choose(discardCapture, closeEnvironment.ledger.entry(projectID), savedToFile, source);
    const bool closed = editorWindows.closeEditor(projectID);
    if (closed && automationBinding().projectID() == projectID)
        automationBinding().restoreProjectSelection(std::nullopt);
    return finishProjectClose(projectID, std::move(plan), closed, false, closeEnvironment);
}

AutomationProjectCloseResult AppStateAutomation::automationCloseCaptureOfGoneEditor(const Uuid& projectID, bool discardCapture,
    const AutomationCloseEnvironment& closeEnvironment)
{
    const auto entry = closeEnvironment.ledger.entry(projectID);
    if (!entry)
        throw AutomationProjectCloseRefusal::projectNotFound();
    // A retired editor still exporting reads the capture until its export winds down.
    if (const auto retired = environment().editorWindows.exportJobViewModel(projectID); retired && automationEditorIsExporting(*retired))
        throw AutomationProjectCloseRefusal::exportInProgress();
    auto plan = Plan::chooseAfterClose(discardCapture, entry);
    if (automationBinding().projectID() == projectID)
        automationBinding().restoreProjectSelection(std::nullopt);
    return finishProjectClose(projectID, std::move(plan), false, true, closeEnvironment);
}

// The discard runs only after the window is gone, so the editor no longer holds the capture, and the
// entry stays unless the capture really moved, so that a later close can still act on it.
AutomationProjectCloseResult AppStateAutomation::finishProjectClose(const Uuid& projectID, AutomationCaptureDiscardPlan plan, bool closed,
    bool alreadyClosed, const AutomationCloseEnvironment& closeEnvironment)
{
    const auto capture = [&]() -> std::optional<Url> {
        if (const auto* screenshot = std::get_if<Plan::Screenshot>(&plan.value))
            return screenshot->url;
        if (const auto* recording = std::get_if<Plan::Recording>(&plan.value))
            return recording->url;
        return std::nullopt;
    }();
    if (capture && closeEnvironment.isCaptureOpenInAnotherEditor(*capture, projectID))
        plan = { Plan::Refused { "the capture is open in another editor, so it was left in place" } };
    const auto outcome = automationPerformCaptureDiscard(plan, closed || alreadyClosed, closeEnvironment);
    if (outcome.discarded)
        closeEnvironment.ledger.forget(projectID);
    AutomationPreviewRenderer::removePreviewFolder(
        AutomationPreviewRenderer::previewFolder(RecordingStorageNamespace::currentApplicationSupportDirectoryURL(), projectID));
    if (alreadyClosed)
        lifecycleLogger().info("[auto] project.close (editor already gone)", { publicField("discarded", outcome.discarded) });
    else
        lifecycleLogger().info("[auto] project.close", { publicField("closed", closed), publicField("discarded", outcome.discarded) });
    return { projectID, closed, alreadyClosed, outcome.discarded, outcome.trashedPath, outcome.reason };
}

void AppStateAutomation::automationFreezeCaptureOwnershipFacts(const Uuid& projectID, const EditorViewModel* editor,
    AutomationCaptureOwnershipLedger& ledger)
{
    const auto entry = ledger.entry(projectID);
    if (!entry)
        return;
    const bool savedToFile = editor && editor->projectFileURL->has_value();
    const auto source = editor ? automationCaptureSourceURL(*editor) : std::nullopt;
    const bool sourceMatched = source && source->standardizedFileUrl() == entry->url.standardizedFileUrl();
    ledger.setCloseFacts(projectID, savedToFile, sourceMatched);
}

bool AppStateAutomation::automationEditorIsExporting(const EditorViewModel& editor)
{
    return editor.exports().isExportBusy() || editor.exports().automationExportPhase().isExporting();
}

std::optional<Url> AppStateAutomation::automationCaptureSourceURL(const EditorViewModel& editor)
{
    if (editor.project->mediaKind == MediaKind::screenshot)
        return editor.project->sourceImageURL;
    return editor.project->sourceVideoURL;
}

AppStateAutomation::CaptureDiscardOutcome AppStateAutomation::automationPerformCaptureDiscard(const AutomationCaptureDiscardPlan& plan,
    bool editorClosed, const AutomationCloseEnvironment& closeEnvironment)
{
    if (std::holds_alternative<Plan::NotRequested>(plan.value))
        return {};
    if (const auto* refused = std::get_if<Plan::Refused>(&plan.value))
        return { false, std::nullopt, refused->reason };
    if (!editorClosed)
        return { false, std::nullopt, "the editor did not close, so its capture was left alone" };
    if (const auto* screenshot = std::get_if<Plan::Screenshot>(&plan.value)) {
        return automationTrashedResult("the capture is no longer in Kestrovane's screenshot History",
            [&] { return closeEnvironment.trashScreenshot(screenshot->url); });
    }
    const auto& recording = std::get<Plan::Recording>(plan.value);
    return automationTrashedResult("the recording is protected by Kestrovane's recovery ledger or still in use",
        [&] { return closeEnvironment.trashRecording(recording.url); });
}

AppStateAutomation::CaptureDiscardOutcome AppStateAutomation::automationTrashedResult(std::string_view notMovedReason,
    const std::function<std::optional<std::filesystem::path>()>& trash)
{
    std::optional<std::filesystem::path> trashed;
    try {
        trashed = trash();
    } catch (const std::exception& error) {
        const std::string description = dynamic_cast<const Error*>(&error) ? static_cast<const Error&>(error).message() : error.what();
        lifecycleLogger().error("[auto] project.close could not discard the capture:", { privateField("error", description) });
        return { false, std::nullopt, "the capture could not be moved to the Trash: " + description };
    }
    if (!trashed)
        return { false, std::nullopt, std::string(notMovedReason) };
    return { true, trashed->string(), std::nullopt };
}

}
