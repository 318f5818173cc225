#pragma once

#include "app/ui/kit/Utilities/NextTurnRefresh.h"
#include "platform/fs/Url.h"
#include "platform/signal/Connection.h"

#include <QPointer>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

class QVBoxLayout;

namespace kestrovane {

class TranscriptionModelStore;

// Where the captions tab leads to a first speech model: the help text with the download's size, the
// store's last failure, "Download Model" and "Choose Model File…". In a build whose engine brings its
// own model it offers only "Check again" for that model, and no download or model file.
class CaptionModelSetupView final : public QWidget {
public:
    // Asks for a model file, window-modal on the window when there is one, else application-modal; calls
    // back with the file, or none when cancelled.
    using ModelFilePanel = std::function<void(QWidget* window, std::function<void(std::optional<Url>)> chosen)>;

    explicit CaptionModelSetupView(std::shared_ptr<TranscriptionModelStore>, ModelFilePanel = whisperModelFilePanel(), QWidget* parent = nullptr);

    static ModelFilePanel whisperModelFilePanel();

    QString helpText() const;
    // Lets the user pick a model file and registers it where it lies.
    void chooseModel();

protected:
    void showEvent(QShowEvent*) override;

private:
    void rebuild();

    std::shared_ptr<TranscriptionModelStore> m_models;
    ModelFilePanel m_panel;
    QVBoxLayout* m_column;
    // The hosting window, once the view has been shown in it.
    QPointer<QWidget> m_window;
    NextTurnRefresh m_refresh;
    Connection m_connection;
};

}
