#pragma once

#include "app/ui/export/ExportSavePanel.h"

#include <QPointer>
#include <QWidget>

namespace kestrovane {

// The export save panel as a Qt file dialog, modal to the whole application while it is open (hang
// tracking paused meanwhile). It offers one file type, lets the user make folders and asks before an
// existing file is replaced; a name typed without one of the format's extensions gets the format's own.
class QtExportSavePanel final : public ExportSavePanel {
public:
    explicit QtExportSavePanel(QWidget* window = nullptr);

    std::optional<std::filesystem::path> run(const ExportSavePanelRequest&) override;

private:
    QPointer<QWidget> m_window;
};

}
