#pragma once

#include "app/ui/editor/captions/InspectorCaptionAction.h"
#include "app/ui/editor/captions/InspectorCaptionExternalActions.h"
#include "app/ui/kit/Utilities/NextTurnRefresh.h"
#include "platform/fs/Url.h"
#include "platform/signal/Connection.h"
#include "platform/uuid/Uuid.h"

#include <QScrollArea>

#include <memory>
#include <optional>
#include <vector>

namespace kestrovane {

class EditorViewModel;
class InspectorCaptionGenerationSetup;
class SettingsOpener;
class TranscriptionModelStore;

// The inspector's captions tab, which scrolls on its own: the caption generation panel at the top, fed
// from the editor's caption session and the speech-model store and refreshed once per turn of the event
// loop after either announces a change; its buttons reach the world through the tab's external actions.
// While it shows, it has the caption sources of the project's media prepared, once per project and
// source, which also starts the store's first model check.
class InspectorCaptionsTab final : public QScrollArea {
public:
    static constexpr int stackSpacing = 22;

    // What the caption sources are prepared for.
    struct SourceKey {
        Uuid projectID;
        Url sourceURL;
        bool operator==(const SourceKey&) const = default;
    };

    explicit InspectorCaptionsTab(std::shared_ptr<EditorViewModel>, QWidget* parent = nullptr);
    InspectorCaptionsTab(std::shared_ptr<EditorViewModel>, std::shared_ptr<TranscriptionModelStore>, SettingsOpener&, QWidget* parent = nullptr);
    ~InspectorCaptionsTab() override;

    const InspectorCaptionExternalActions& externalActions() const { return m_externalActions; }
    InspectorCaptionGenerationSetup& generationSetup() const { return *m_generation; }
    // The commands on one caption, named "inspectorCaptions_row_" + its id + "_" + the command: for a
    // draft being typed only Cancel; else split at the cursor or the playhead, merge with the next one
    // and delete, each enabled only while it can be done now.
    std::vector<InspectorCaptionAction> captionActions(const Uuid& id, bool isDraft) const;
    // Reads the session and the store into the panel now.
    void refresh();
    // The sources last prepared since the tab showed; none while hidden.
    const std::optional<SourceKey>& preparedSource() const { return m_preparedSource; }

protected:
    void showEvent(QShowEvent*) override;
    void hideEvent(QHideEvent*) override;

private:
    SourceKey currentSource() const;
    // Starts the preparation for the current sources unless one for them has run since the tab showed.
    void prepareSourcesIfNeeded();

    std::shared_ptr<EditorViewModel> m_viewModel;
    std::shared_ptr<TranscriptionModelStore> m_models;
    InspectorCaptionExternalActions m_externalActions;
    InspectorCaptionGenerationSetup* m_generation;
    NextTurnRefresh m_refresh;
    std::optional<SourceKey> m_preparedSource;
    std::vector<Connection> m_connections;
};

}
