#pragma once

#include "app/ui/settings/ModelFilePanel.h"
#include "app/ui/settings/TranscriptionModelRows.h"
#include "platform/signal/Connection.h"

#include <QMessageBox>
#include <QPointer>
#include <QWidget>

#include <memory>
#include <optional>
#include <string>
#include <vector>

class QVBoxLayout;

namespace kestrovane {

class DSButton;
class ExpectedModalAppHangScope;
class Localizer;
class MainExecutor;
class TranscriptionDefaultsSettingsView;
class TranscriptionModelStore;
class TranscriptionPreferences;
struct TranscriptionSetup;

// The Captions pane of the settings: the speech models with their size, place, status and the one
// action that fits each, their removal after a confirmation, a whisper.cpp file of the user's, the
// running model operation with its progress and Cancel, and the store's last failure; below them the
// recognition defaults. It holds only the entry waiting for removal and the window it is shown in;
// every model operation is one call into the store, and it follows the store and the preferences,
// redrawn on the main executor after each change they announce. Main thread only.
class TranscriptionSettingsView final : public QWidget {
public:
    using ModelStatus = TranscriptionModelRows::ModelStatus;

    struct Services {
        std::shared_ptr<TranscriptionModelStore> models;
        std::shared_ptr<TranscriptionPreferences> preferences;
        // Made with the pane, so that the shared store validates through the transcription service
        // before the pane's first check.
        std::shared_ptr<TranscriptionSetup> setup;
        MainExecutor* executor = nullptr;
        ModelFilePanel::Factory panels;
        ExpectedModalAppHangScope* modalScope = nullptr;
        const Localizer* localizer = nullptr;
    };

    static constexpr int stackSpacing = 32;
    static constexpr int contentSpacing = 10;

    // The application's store, preferences and setup, the file dialog and the process's modal scope.
    static Services sharedServices();

    explicit TranscriptionSettingsView(Services = sharedServices(), QWidget* parent = nullptr);
    ~TranscriptionSettingsView() override;

    // The rows as shown now.
    TranscriptionModelRows rows() const;
    // Opens the model file dialog; with an entry's id the chosen file relinks that entry, without it
    // the file is added.
    void chooseModel(const std::optional<std::string>& replacing);
    // The entry whose removal waits for confirmation.
    const std::optional<TranscriptionModelEntry>& modelToRemove() const { return m_modelToRemove; }
    // "Remove <name>?", or "Remove this model?" with no entry.
    QString removalTitle() const;
    // The confirmation while it shows.
    QMessageBox* removalConfirmation() const { return m_confirmation; }
    TranscriptionDefaultsSettingsView* defaults() const { return m_defaults; }

protected:
    void showEvent(QShowEvent*) override;
    void hideEvent(QHideEvent*) override;

private:
    void scheduleUpdate();
    void rebuildModels();
    QWidget* modelRow(const TranscriptionModelRows&, const TranscriptionModelEntry&);
    QWidget* modelAction(const TranscriptionModelRows&, const TranscriptionModelEntry&);
    DSButton* actionButton(const QString& title, std::function<void()> action);
    DSButton* cancelOperationButton();
    QWidget* progressRow(const QString& identifier);
    void confirmRemoval(const TranscriptionModelEntry&);
    void finishRemoval(bool remove);
    void useChosenFile(const std::optional<std::string>& replacing, const std::optional<Url>& file);
    void startAppearTask();

    Services m_services;
    QVBoxLayout* m_stack;
    QWidget* m_modelsGroup = nullptr;
    TranscriptionDefaultsSettingsView* m_defaults;
    QPointer<QWidget> m_window;
    std::optional<TranscriptionModelEntry> m_modelToRemove;
    QPointer<QMessageBox> m_confirmation;
    std::unique_ptr<ModelFilePanel> m_panel;
    bool m_updatePending = false;
    // The appear task's; set once the pane goes away.
    std::shared_ptr<bool> m_appearCancelled;
    std::vector<Connection> m_connections;
};

}
