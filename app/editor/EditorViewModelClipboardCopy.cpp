#include "app/editor/EditorViewModel.h"

#include "app/editor/look/EditorLook.h"
#include "app/editor/EditorClipboardPayload.h"
#include "app/editor/EditorLogs.h"
#include "app/editor/TemporaryClipboardCleanup.h"
#include "app/editor/screenshot/ScreenshotTextRecognition.h"
#include "app/editor/screenshot/TextClipboard.h"
#include "app/model/project/ScreenshotFilenameFactory.h"
#include "app/storage/durable/SharedRecoveryProcessLease.h"
#include "platform/error/ErrorDescription.h"
#include "platform/fs/FileSystem.h"
#include "platform/fs/TemporaryClipboardFolder.h"
#include "platform/log/Log.h"
#include "platform/paths/Paths.h"

#include <chrono>
#include <fcntl.h>
#include <utility>

namespace kestrovane {

namespace {

// The lease error's text when a lease is given and not ready for a new operation.
std::optional<std::string> leaseRefusal(SharedRecoveryProcessLease* lease)
{
    if (!lease)
        return std::nullopt;
    try {
        lease->requireReadyForNewOperation();
        return std::nullopt;
    } catch (const std::exception& error) {
        return errorDescription(error);
    }
}

void logCopyFailure(std::string_view step, const std::exception& error)
{
    EditorLogs::editor().error("Copy to clipboard failed", { publicField("step", step), publicField("error", errorDescription(error)) });
}

std::optional<FileStatus> statusOf(const std::filesystem::path& file)
{
    try {
        return FileSystem::real().statusAtIfPresent(AT_FDCWD, file.string());
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

// The clipboard folder is shared with the screenshot preview's copies, whose files may still be on
// the clipboard: only the very file this copy committed may go, never whatever now has its name.
void removeCommittedFile(const std::filesystem::path& file, const std::optional<FileStatus>& committed)
{
    const auto current = statusOf(file);
    if (!committed || !current || !current->sameIdentity(*committed))
        return;
    try {
        FileSystem::real().unlinkAt(AT_FDCWD, file.string());
    } catch (const std::exception&) {
    }
}

// What the copy's later steps need of its surroundings once the editor may be gone.
struct ClipboardWrite {
    std::weak_ptr<EditorViewModel> editor;
    std::shared_ptr<TextClipboard> clipboard;
    SharedRecoveryProcessLease* lease = nullptr;
    MainExecutor* main = nullptr;
};

// On the main thread. The clipboard is written even when the editor has closed meanwhile: the user
// asked for the copy, and only the feedback has nowhere to go.
void writePayload(const ClipboardWrite& write, const EditorClipboardPayload& payload, const std::optional<ExportRecoveryWarning>& warning)
{
    auto editor = write.editor.lock();
    if (auto refusal = leaseRefusal(write.lease)) {
        if (editor)
            editor->showCopyFeedback(*refusal);
    } else {
        write.clipboard->replaceImage(payload);
        if (editor)
            editor->showCopyFeedback(warning ? warning->message : EditorViewModel::copiedFeedback);
    }
    if (editor)
        editor->isCopyingToClipboard.set(false);
}

void finishUnreadablePayload(const ClipboardWrite& write, const std::filesystem::path& file, const std::optional<FileStatus>& committed)
{
    auto editor = write.editor.lock();
    if (editor)
        editor->isCopyingToClipboard.set(false);
    removeCommittedFile(file, committed);
    if (editor)
        editor->showCopyFeedback(EditorViewModel::copyFailedFeedback);
}

}

bool EditorViewModel::copyToClipboard(SharedRecoveryProcessLease* sharedRecoveryProcessLease)
{
    if (auto refusal = leaseRefusal(sharedRecoveryProcessLease)) {
        showCopyFeedback(*refusal);
        return false;
    }
    if (project->mediaKind != MediaKind::screenshot || *isCopyingToClipboard)
        return false;
    if (m_textRecognition->copyRecognizedTextFragments(m_textRecognition->selectedRecognizedTextFragments(), sharedRecoveryProcessLease)) {
        showCopyFeedback(copiedFeedback);
        return true;
    }
    if (!*sourceImage || !m_services.textClipboard) {
        showCopyFeedback(copyFailedFeedback);
        return false;
    }
    auto file = prepareClipboardFile(sharedRecoveryProcessLease);
    if (!file)
        return false;
    // The copy takes the sheet's aspect preset, but always PNG at scale 1.
    const ExportPreset preset = *m_look->exportPreset();
    if (!startClipboardRender(*file, preset, sharedRecoveryProcessLease)) {
        // Nothing was committed at the file's location, so there is nothing to remove.
        showCopyFeedback(copyFailedFeedback);
        return false;
    }
    isCopyingToClipboard.set(true);
    return true;
}

bool EditorViewModel::copySelectedRecognizedText(SharedRecoveryProcessLease* sharedRecoveryProcessLease)
{
    if (auto refusal = leaseRefusal(sharedRecoveryProcessLease)) {
        showCopyFeedback(*refusal);
        return true;
    }
    const auto fragments = m_textRecognition->selectedRecognizedTextFragments();
    if (project->mediaKind != MediaKind::screenshot || fragments.empty())
        return false;
    if (!m_textRecognition->copyRecognizedTextFragments(fragments, sharedRecoveryProcessLease))
        return false;
    showCopyFeedback(copiedFeedback);
    return true;
}

bool EditorViewModel::finishClipboardImageExportFailure(const std::exception_ptr& error, const ExportRecoveryReviewSink& review)
{
    try {
        std::rethrow_exception(error);
    } catch (const std::exception& failure) {
        return review.includeFailure && review.includeFailure(failure);
    } catch (...) {
        return false;
    }
}

ExportRecoveryReviewSink EditorViewModel::recoveryReviewSink() const
{
    return m_services.recoveryReview.includeFailure ? m_services.recoveryReview : ExportRecoveryReviewSink::applicationStore();
}

std::optional<std::filesystem::path> EditorViewModel::prepareClipboardFile(SharedRecoveryProcessLease* sharedRecoveryProcessLease)
{
    const std::string base = resolvedExportFilenameBase();
    const Iso8601::Instant now = m_services.now ? m_services.now() : Iso8601::now();
    const std::filesystem::path root = m_services.temporaryDirectory.empty() ? Paths::temporaryDirectory() : m_services.temporaryDirectory;
    try {
        if (sharedRecoveryProcessLease)
            sharedRecoveryProcessLease->requireReadyForNewOperation();
        FileSystem& fileSystem = FileSystem::real();
        auto folder = TemporaryClipboardFolder::open(fileSystem, root);
        // Pruning removes files, which is recovery-relevant work: the lease must still be ready.
        cleanupTemporaryClipboardFiles(fileSystem, folder.descriptor.get(), now, clipboardFileMaxAge, clipboardFileMaxCount, sharedRecoveryProcessLease);
        const std::string name = ScreenshotFilenameFactory::sanitizedCandidate(base).value_or(ScreenshotFilenameFactory::standardDefaultBase(now));
        return ScreenshotFilenameFactory::uniqueURL(folder.path / (name + ".png"), fileSystem);
    } catch (const std::exception& error) {
        logCopyFailure("folder", error);
        showCopyFeedback(copyFailedFeedback);
        return std::nullopt;
    }
}

bool EditorViewModel::startClipboardRender(const std::filesystem::path& file, ExportPreset preset, SharedRecoveryProcessLease* sharedRecoveryProcessLease)
{
    // A file export or an automation export of this editor runs: the copy leaves it alone.
    if (imageExportOwnership.activeLease)
        return false;
    try {
        requirePendingEdits(EditorPendingEditRegistry::Reason::export_);
    } catch (const std::exception& error) {
        logCopyFailure("pendingEdits", error);
        return false;
    }
    const ImageExportRunSnapshot snapshot(*this);
    auto lease = imageExportOwnership.begin(ImageExportOwner::clipboard());
    if (!lease)
        return false;
    const ClipboardWrite write { weak_from_this(), m_services.textClipboard, sharedRecoveryProcessLease, m_services.mainExecutor };
    auto completion = [write](std::optional<ExportedFile> exported, std::exception_ptr error) {
        finishClipboardRender(write.editor, write.lease, std::move(exported), std::move(error));
    };
    return startImageExport(*lease, snapshot, preset, ExportFormat::png, 1, Url::fileUrl(file.string()), std::nullopt, {}, std::move(completion));
}

void EditorViewModel::finishClipboardRender(const std::weak_ptr<EditorViewModel>& weakEditor, SharedRecoveryProcessLease* sharedRecoveryProcessLease,
    std::optional<ExportedFile> exported, std::exception_ptr error)
{
    auto editor = weakEditor.lock();
    if (!editor)
        return;
    const ExportRecoveryReviewSink review = editor->recoveryReviewSink();
    if (error || !exported) {
        if (error)
            finishClipboardImageExportFailure(error, review);
        editor->isCopyingToClipboard.set(false);
        editor->showCopyFeedback(copyFailedFeedback);
        return;
    }
    if (const auto& warning = exported->recoveryWarning; warning && review.includeCurrentExportRecovery)
        review.includeCurrentExportRecovery(exported->outputURL, warning->recoveryPaths, warning->journalPath);

    // Taken now, right after the commit, so that a failed read-back removes only this very file.
    const auto committed = statusOf(exported->outputURL);
    const ClipboardWrite write { weakEditor, editor->m_services.textClipboard, sharedRecoveryProcessLease, editor->m_services.mainExecutor };
    auto buildPayload = [write, exported = std::move(*exported), committed] {
        try {
            auto payload = EditorClipboardPayloadBuilder::makePayload(exported.outputURL);
            write.main->post([write, payload = std::move(payload), warning = exported.recoveryWarning] { writePayload(write, payload, warning); });
        } catch (const std::exception& failure) {
            logCopyFailure("readBack", failure);
            write.main->post([write, file = exported.outputURL, committed] { finishUnreadablePayload(write, file, committed); });
        }
    };
    if (editor->m_services.runInBackground)
        editor->m_services.runInBackground(std::move(buildPayload));
    else
        buildPayload();
}

}
