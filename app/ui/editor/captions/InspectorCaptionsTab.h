#pragma once

#include "app/model/captions/CaptionCaretSnapshot.h"
#include "app/model/captions/TranscriptCaption.h"
#include "app/ui/editor/captions/CaptionDraftController.h"
#include "app/ui/editor/captions/CaptionFocusController.h"
#include "app/ui/editor/captions/InspectorCaptionAction.h"
#include "app/ui/editor/captions/CaptionRowActions.h"
#include "app/ui/editor/captions/CaptionRowItem.h"
#include "app/ui/editor/captions/InspectorCaptionExternalActions.h"
#include "app/ui/kit/Utilities/NextTurnRefresh.h"
#include "platform/exec/MainExecutor.h"
#include "platform/fs/Url.h"
#include "platform/signal/Connection.h"
#include "platform/uuid/Uuid.h"

#include <QPointer>
#include <QWidget>

#include <memory>
#include <optional>
#include <stop_token>
#include <string>
#include <vector>

class QMessageBox;
class QScrollArea;

namespace kestrovane {

class EditorViewModel;
class InspectorCaptionAppearanceControls;
class InspectorCaptionGenerationSetup;
class CaptionCommands;
class CaptionListView;
class CaptionStatusStack;
class InspectorMoreMenu;
class LiquidGroup;
class LiquidGroupHeader;
class LiquidToggleRow;
class InspectorCaptionRow;
class SettingsOpener;
class TranscriptionModelStore;

// The inspector's captions tab: without a transcript the caption generation panel, with one the
// "Style" group of the caption appearance and a list of one row per caption. It keeps the tab's own state (the selected caption's text draft, the caret, the
// text-focus request, the replacement confirmation) in step with the editor: after any change the
// editor, its caption session or the model store announces, it refreshes once on the next turn of the
// event loop, comparing each observed value with the one it saw last, in a fixed order. While it shows,
// it has the caption sources of the project's media prepared, once per project and source.
class InspectorCaptionsTab final : public QWidget {
public:
    static constexpr int stackSpacing = 22;

    // What the caption sources are prepared for.
    struct SourceKey {
        Uuid projectID;
        Url sourceURL;
        bool operator==(const SourceKey&) const = default;
    };
    // Where the list scrolls to show what needs attention.
    enum class ScrollTarget { status };

    explicit InspectorCaptionsTab(std::shared_ptr<EditorViewModel>, QWidget* parent = nullptr);
    InspectorCaptionsTab(std::shared_ptr<EditorViewModel>, std::shared_ptr<TranscriptionModelStore>, SettingsOpener&, QWidget* parent = nullptr);
    ~InspectorCaptionsTab() override;

    const InspectorCaptionExternalActions& externalActions() const { return m_externalActions; }
    InspectorCaptionGenerationSetup& generationSetup() const { return *m_generation; }
    InspectorCaptionAppearanceControls& appearanceControls() const { return *m_appearance; }
    // The "Style" group around the appearance controls, disabled while captions are generated.
    LiquidGroup& styleGroup() const { return *m_styleGroup; }
    // The "Captions" group above it with the "Show Captions" switch.
    LiquidToggleRow& showCaptions() const { return *m_showCaptions; }
    QScrollArea& scrollArea() const { return *m_scroll; }
    CaptionCommands& commands() const { return *m_commands; }
    // The "Text" group's header above the rows, with the options menu.
    LiquidGroupHeader& textHeader() const { return *m_textHeader; }
    // The notices below it, shown while there is something to say.
    CaptionStatusStack& status() const { return *m_status; }
    // The list below the header: the header's groups, the "Text" group and the caption rows.
    CaptionListView& list() const { return *m_list; }
    // The list's caption rows, top to bottom.
    const std::vector<CaptionRowItem>& rowItems() const;
    CaptionDraftController& drafts() { return m_drafts; }
    CaptionFocusController& focus() { return m_focus; }
    // The row of a caption of the list; none without one.
    InspectorCaptionRow* row(const Uuid& captionID) const;
    bool showsList() const;
    // The commands on one caption, named "inspectorCaptions_row_" + its id + "_" + the command: for a
    // draft being typed only Cancel; else split at the cursor or the playhead, merge with the next one
    // and delete, each enabled only while it can be done now.
    std::vector<InspectorCaptionAction> captionActions(const Uuid& id, bool isDraft) const;
    const std::optional<CaptionCaretSnapshot>& caretSnapshot() const { return m_caret; }
    std::int64_t statusRevealID() const { return m_statusRevealID; }
    // Reads the editor, its session and the store into the tab now.
    void refresh();
    // The sources last prepared since the tab showed; none while hidden.
    const std::optional<SourceKey>& preparedSource() const { return m_preparedSource; }

    // Asks whether the pending recognition may replace the edited captions.
    void confirmReplacement();
    QMessageBox* replacementConfirmation() const;
    bool confirmsReplacement() const;

protected:
    void showEvent(QShowEvent*) override;
    void hideEvent(QHideEvent*) override;

private:
    // What the observers compared against at the last refresh.
    struct Seen {
        bool busy = false;
        std::optional<Uuid> selectedCaptionID;
        std::int64_t textEditingRequestID = 0;
        std::int64_t inspectorRevealRequestID = 0;
        std::optional<Uuid> captionDraftID;
        std::optional<Uuid> recognitionID;
        std::optional<std::vector<TranscriptCaption>> captions;
        std::optional<Uuid> pendingRecognitionID;
        std::optional<std::string> errorMessage;
    };

    SourceKey currentSource() const;
    Seen observe() const;
    void prepareSourcesIfNeeded();
    void runObservers(const Seen&);
    void generationBusyChanged(bool busy);
    void revealStatus();
    void revealSelectedCaption();
    void finishReplacement(bool replace);
    void updateList();
    CaptionRowContext rowContext(const TranscriptDocument&, const std::vector<TranscriptCaptionCue>&, bool mappingFailed) const;
    // While the editor plays and the tab shows, the rows' playing marks follow the playhead on a tick
    // of the editor's main executor.
    void schedulePlayingTick(bool playing);
    void refreshPlayingRows();

    std::shared_ptr<EditorViewModel> m_viewModel;
    std::shared_ptr<TranscriptionModelStore> m_models;
    InspectorCaptionExternalActions m_externalActions;
    CaptionDraftController m_drafts;
    CaptionFocusController m_focus;
    QScrollArea* m_scroll;
    QWidget* m_setupPage;
    InspectorCaptionAppearanceControls* m_appearance;
    LiquidGroup* m_captionsGroup;
    LiquidToggleRow* m_showCaptions;
    LiquidGroup* m_styleGroup;
    LiquidGroupHeader* m_textHeader;
    InspectorMoreMenu* m_textOptions;
    std::unique_ptr<CaptionCommands> m_commands;
    CaptionStatusStack* m_status;
    InspectorCaptionGenerationSetup* m_generation;
    std::optional<CaptionCaretSnapshot> m_caret;
    CaptionRowActions m_rowActions;
    CaptionListView* m_list = nullptr;
    std::int64_t m_statusRevealID = 0;
    std::optional<Seen> m_seen;
    std::optional<SourceKey> m_preparedSource;
    // Stops the reveal waiting for its layout turn when a newer one starts or the tab hides.
    std::stop_source m_revealTask;
    QPointer<QMessageBox> m_confirmation;
    NextTurnRefresh m_refresh;
    MainExecutor::Scheduled m_playingTick;
    std::vector<Connection> m_connections;
};

}
