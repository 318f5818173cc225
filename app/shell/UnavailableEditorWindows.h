#pragma once

#include "app/state/windows/EditorWindowStoring.h"

namespace kestrovane {

// The editor windows of a build that has no editor window yet: no project is open in one, and every
// request to open one answers that none opened, with a line in the log saying why.
class UnavailableEditorWindows final : public EditorWindowStoring {
public:
    std::optional<Uuid> sessionID(const Url& forProjectFileURL) const override;
    void deduplicateTrackedWindows() override;
    bool prepareRetiredEditorsForReopen(const EditorWindowMatching::Request&) override;
    std::optional<OpenEditor> existingController(const EditorWindowMatching::Request&) override;
    std::optional<Uuid> openEditor(const ProjectDocument&, const Url& fileURL, const EditorWindowMatching::Request&, AppState&) override;
    ShowOutcome show(const Project&, AppState&) override;
    bool isSourceVideoURLInUse(const Url&) const override;
    std::optional<Uuid> sessionIDForSourceVideoURL(const Url&) const override;
    bool hasVisibleEditorWindow() const override;
    // No editor is open, so none objects to quitting.
    bool requestApplicationTerminationReview() override;
    bool hasSession(const Uuid&) const override;
    std::shared_ptr<EditorViewModel> editorViewModel(const Uuid& forSessionID) const override;
    std::optional<Url> automationOpenedFileURL(const Uuid& forSessionID) const override;
    std::vector<Uuid> registeredSessionIDs() const override;
    bool closeEditor(const Uuid& forSessionID) override;
    bool holdsEditor(const Url& readingSourceURL, const Uuid& excludingSessionID) const override;
    std::shared_ptr<EditorViewModel> editorViewModel(const Url& forSourceVideoURL) const override;
    std::shared_ptr<EditorViewModel> frontmostEditorViewModel() const override;
    std::shared_ptr<EditorViewModel> exportJobViewModel(const Uuid& forSessionID) const override;
    void releaseRetiredEditorAfterTerminalStatus(const Uuid& sessionID, std::uint64_t automationRunID) override;
    std::optional<Uuid> show(const ProjectDocument& restoring, const std::optional<Url>& fileURL, const EditDraftEnvelope& draft,
        EditDraftRestoredNotice, AppState&) override;
};

}
