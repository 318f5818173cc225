#pragma once

#include "app/ui/editor/captions/InspectorCaptionAction.h"
#include "app/ui/editor/captions/InspectorCaptionExternalActions.h"
#include "app/ui/kit/Utilities/NextTurnRefresh.h"
#include "platform/signal/Connection.h"
#include "platform/uuid/Uuid.h"

#include <QScrollArea>

#include <memory>
#include <vector>

namespace kestrovane {

class EditorViewModel;
class InspectorCaptionGenerationSetup;
class SettingsOpener;
class TranscriptionModelStore;

// The inspector's captions tab, which scrolls on its own: the caption generation panel at the top, fed
// from the editor's caption session and the speech-model store and refreshed once per turn of the event
// loop after either announces a change; its buttons reach the world through the tab's external actions.
class InspectorCaptionsTab final : public QScrollArea {
public:
    static constexpr int stackSpacing = 22;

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

private:
    std::shared_ptr<EditorViewModel> m_viewModel;
    std::shared_ptr<TranscriptionModelStore> m_models;
    InspectorCaptionExternalActions m_externalActions;
    InspectorCaptionGenerationSetup* m_generation;
    NextTurnRefresh m_refresh;
    std::vector<Connection> m_connections;
};

}
